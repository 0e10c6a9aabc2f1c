# The benchmark programs: copy_bench runs the system's file copy on one file
# for bench/copy_bench.sh.
add_executable(copy_bench ${CMAKE_SOURCE_DIR}/bench/copy_bench.cc)
target_link_libraries(copy_bench PRIVATE tov_handling tov_machine)

# picture_draw_bench times the presenter's drawing of a loaded picture for
# bench/picture_draw_bench.sh.
add_executable(picture_draw_bench ${CMAKE_SOURCE_DIR}/bench/picture_draw_bench.cc
  ${CMAKE_SOURCE_DIR}/bench/timing.cc)
target_link_libraries(picture_draw_bench PRIVATE tov_loader tov_platform tov_test_machine)
# loader_stages_bench times each of the loader's stages on one picture.
add_executable(loader_stages_bench ${CMAKE_SOURCE_DIR}/bench/loader_stages_bench.cc
  ${CMAKE_SOURCE_DIR}/bench/timing.cc)
target_link_libraries(loader_stages_bench PRIVATE tov_loader tov_test_machine)
# listing_bench times the directory search, an alias look-up and a small
# copy in a directory of many long names for bench/listing_bench.sh.
add_executable(listing_bench ${CMAKE_SOURCE_DIR}/bench/listing_bench.cc ${CMAKE_SOURCE_DIR}/bench/timing.cc)
target_link_libraries(listing_bench PRIVATE tov_handling tov_machine tov_test_machine)
# terminal_start_bench times a program on a pty that answers like a terminal,
# for bench/terminal_start_bench.sh.
add_executable(terminal_start_bench ${CMAKE_SOURCE_DIR}/bench/terminal_start_bench.cc
  ${CMAKE_SOURCE_DIR}/bench/timing.cc)
target_include_directories(terminal_start_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(terminal_start_bench PRIVATE tov_test_terminal_answers)
# tovload_libjpeg is tovload with the band decoder turned off, for
# bench/time_to_picture.py to compare with the libjpeg-only path.
add_executable(tovload_libjpeg ${CMAKE_SOURCE_DIR}/loader/main.cc ${CMAKE_SOURCE_DIR}/bench/libjpeg_only.cc)
target_link_libraries(tovload_libjpeg PRIVATE tov_loader tov_decoders tov_colours tov_loader_picture tov_machine
  tov_terminal tov_pc98)
# symbols_bench sets the presenter's block symbol encoder beside chafa's
# canvas (error and time) for bench/symbols_bench.sh; it draws the cells
# with the tests' block drawing.
pkg_check_modules(TOV_BENCH_CHAFA REQUIRED IMPORTED_TARGET chafa)
add_executable(symbols_bench ${CMAKE_SOURCE_DIR}/bench/symbols_bench.cc
  ${CMAKE_SOURCE_DIR}/bench/timing.cc)
target_link_libraries(symbols_bench PRIVATE tov_loader tov_platform tov_test_machine tov_test_drawing
  PkgConfig::TOV_BENCH_CHAFA)
# full_colour_bench times the presenter's work on a picture left in full
# colour (the sixel registers, dithering and encoding, kitty's RGB PNG) and
# writes the sixel image as a terminal paints it, for bench/colour_quality.sh.
add_executable(full_colour_bench ${CMAKE_SOURCE_DIR}/bench/full_colour_bench.cc
  ${CMAKE_SOURCE_DIR}/bench/timing.cc)
target_link_libraries(full_colour_bench PRIVATE tov_loader tov_present tov_pc98 tov_test_machine tov_test_drawing)
