#!/usr/bin/env bash
# Builds TOV twice, as released (build-test/) and with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), with every warning an error and
# with the switch that lets TOV_FAULTS arm file faults for a whole run, and
# runs every test in both builds. The test builds have directories of their
# own: a user's build/ never takes the switch from them.
# A failed test is run once more before it counts (--repeat until-pass:2):
# the tests in a real terminal wait on tmux, whose timing a loaded machine
# can upset; the first failure is still printed.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests in tmux read Japanese text back from the pane: a UTF-8 locale.
export LANG="${LANG:-C.UTF-8}"
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_WERROR=ON -DTOV_FAULT_SWITCH=ON >/dev/null
ninja -C build-test
ctest --test-dir build-test --output-on-failure -j "$jobs" --repeat until-pass:2
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOV_SANITIZE=ON -DTOV_WERROR=ON -DTOV_FAULT_SWITCH=ON >/dev/null
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" --repeat until-pass:2
