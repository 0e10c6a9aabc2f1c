# Small programs that the tests run.
tov_cp932_sources(TOV_TERMINAL_PROBE ${CMAKE_SOURCE_DIR}/tests/tools/terminal_probe.cc)
add_executable(terminal_probe ${TOV_TERMINAL_PROBE})
target_link_libraries(terminal_probe PRIVATE tov_platform)
if(TARGET terminal_tmux_test)
  add_dependencies(terminal_tmux_test terminal_probe display_child)
  target_compile_definitions(terminal_tmux_test PRIVATE
    TOV_TERMINAL_PROBE="$<TARGET_FILE:terminal_probe>"
    TOV_DISPLAY_CHILD="$<TARGET_FILE:display_child>")
endif()
if(TARGET terminal_pty_test)
  add_dependencies(terminal_pty_test terminal_probe)
  target_compile_definitions(terminal_pty_test PRIVATE
    TOV_TERMINAL_PROBE="$<TARGET_FILE:terminal_probe>")
endif()

add_executable(display_child ${CMAKE_SOURCE_DIR}/tests/tools/display_child.cc)
target_link_libraries(display_child PRIVATE tov_platform)
if(TARGET display_sharing_test)
  add_dependencies(display_sharing_test display_child)
  target_compile_definitions(display_sharing_test PRIVATE
    TOV_DISPLAY_CHILD="$<TARGET_FILE:display_child>")
endif()
