// A one-line summary per case of the reliability tests, printed to standard
// output so that tools/reliability-report.sh can build its tables from a
// test run: "RELIABILITY|<test>|<case>|PASS, FAIL or SKIP|<what held>". A case is
// recorded with record_case after its expectations; it is FAIL when any of
// them failed since the case began.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tov::testing {

// Failures recorded so far in the running test.
inline int failures_so_far() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? info->result()->total_part_count() : 0;
}

// Records one case of the running test: its name and what held.
inline void record_case(const std::string& name, const std::string& held, int failures_before) {
  const bool passed = failures_so_far() == failures_before;
  ::testing::Test::RecordProperty("case " + name, std::string(passed ? "PASS|" : "FAIL|") + held);
}

// Prints the recorded cases of each test when it ends; a test that failed
// without recording a case gets a line of its own.
class case_summary_printer : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult& result = *info.result();
    const std::string test = std::string(info.test_suite_name()) + "." + info.name();
    bool printed = false;
    for (int i = 0; i < result.test_property_count(); ++i) {
      const ::testing::TestProperty& p = result.GetTestProperty(i);
      const std::string key = p.key();
      if (key.rfind("case ", 0) != 0) continue;
      std::printf("RELIABILITY|%s|%s|%s\n", test.c_str(), key.substr(5).c_str(), p.value());
      printed = true;
    }
    // A skipped test held nothing: it is SKIP, never PASS.
    const char* verdict = result.Failed() ? "FAIL" : result.Skipped() ? "SKIP" : "PASS";
    if (!printed || result.Failed())
      std::printf("RELIABILITY|%s|(whole test)|%s|\n", test.c_str(), verdict);
    std::fflush(stdout);
  }
};

// Installs the printer once; call from a namespace-scope initialiser.
inline bool install_case_summary() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new case_summary_printer);
  return true;
}

}  // namespace tov::testing
