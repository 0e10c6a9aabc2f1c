# Small programs that the tests run (tests/tests.cmake: RUNS).
tov_cp932_sources(TOV_TERMINAL_PROBE ${CMAKE_SOURCE_DIR}/tests/tools/terminal_probe.cc)
add_executable(terminal_probe ${TOV_TERMINAL_PROBE})
target_link_libraries(terminal_probe PRIVATE tov_platform tov_machine tov_dos)

add_executable(display_child ${CMAKE_SOURCE_DIR}/tests/tools/display_child.cc)
target_link_libraries(display_child PRIVATE tov_machine tov_pc98)
