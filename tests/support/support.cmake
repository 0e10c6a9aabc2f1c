# The test support libraries: small libraries of tests/support, each with
# what it links declared. The test machine serves the benchmarks and the
# fuzz targets too, the drawing of cells a benchmark; tests/tests.cmake
# names which test links which.
find_package(GTest REQUIRED)
# The libraries that the test pictures' writers and some tests call
# themselves: the loader opens libheif and libtiff only when it needs them,
# and its own imported targets are its folder's.
pkg_check_modules(TOV_TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TOV_TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TOV_TEST_HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(TOV_TEST_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(TOV_TEST_WEBP REQUIRED IMPORTED_TARGET libwebp)
find_package(GIF REQUIRED)
find_package(ZLIB REQUIRED)

# g++ 12 at -O3 takes "text" + std::string(...) in the tests for a memcpy
# that may overlap and raises a false -Wrestrict (std::string's operator+
# on a temporary, inlined); the tests build without that warning there.
set(TOV_TEST_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(TOV_TEST_WARNINGS -Wno-restrict)
endif()

# tov_test_library(NAME SOURCES files... [CP932] [PUBLIC libs...] [PRIVATE libs...])
# builds the named sources of tests/support into the static library NAME.
# PUBLIC names what its headers include (a user of the library gets it
# too), PRIVATE what only its sources use. CP932 compiles the sources'
# texts as the system's own are (cmake/cp932.cmake).
function(tov_test_library name)
  cmake_parse_arguments(ARG "CP932" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/tests/support/)
  if(ARG_CP932)
    tov_cp932_sources(ARG_SOURCES ${ARG_SOURCES})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TOV_TEST_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# The machine built in memory with keys fed and printed bytes captured.
tov_test_library(tov_test_machine SOURCES test_machine.cc
  PUBLIC tov_machine PRIVATE tov_terminal tov_system)
# What a terminal paints: block element cells, sixel images read back.
tov_test_library(tov_test_drawing SOURCES block_drawing.cc sixel_image.cc PUBLIC tov_present)

# Bytes: CP932 and UTF-8 texts, escaped bytes, whole files, their SHA-256
# and listings, the names of temporary files, the journal's steps.
tov_test_library(tov_test_bytes SOURCES base64.cc cp932.cc escaped.cc file_bytes.cc journal_steps.cc
  temporary_names.cc)
# A few of the system's texts compiled into CP932 as the logic's are.
tov_test_library(tov_test_literals CP932 SOURCES sample_literals_cp932.cc)
# The machine fixture (a test's machine and temporary directory), and what
# a process that exits printed and showed.
tov_test_library(tov_test_fixture SOURCES machine_fixture.cc exit_capture.cc
  PUBLIC tov_test_machine GTest::gtest PRIVATE tov_present tov_shared tov_pc98)
# The data directory fixtures: the temporary directory as the data
# directory, and a destination page with it.
tov_test_library(tov_test_data_dir SOURCES data_dir_fixture.cc page_fixture.cc
  PUBLIC tov_test_fixture tov_shared PRIVATE tov_datafiles tov_dos tov_system)
# The file layer fixtures: DOS paths through the streams, the directory
# search through the DOS calls.
tov_test_library(tov_test_file_layer SOURCES file_layer_fixture.cc dos_search_fixture.cc
  PUBLIC tov_test_fixture tov_platform PRIVATE tov_machine tov_system)
# The presenter's picture layer over a painted graphics screen.
tov_test_library(tov_test_picture_layer SOURCES picture_layer_fixture.cc
  PUBLIC tov_test_fixture tov_present PRIVATE tov_platform tov_machine tov_pc98)
# A picture file taken through the loader's stages onto the machine.
tov_test_library(tov_test_loader SOURCES loader_fixture.cc
  PUBLIC tov_test_fixture tov_decoders tov_loader_picture PRIVATE tov_loader tov_colours tov_pc98)
# Test pictures written as PNG, GIF and JPEG files, and tovload's PNG read back.
tov_test_library(tov_test_pictures SOURCES picture_files.cc jpeg_test_files.cc shown_picture.cc
  PUBLIC tov_loader_picture PRIVATE GTest::gtest PkgConfig::TOV_TEST_PNG GIF::GIF PkgConfig::TOV_TEST_JPEG)
# Test pictures written in the camera formats: HEIC, AVIF, TIFF, WebP.
tov_test_library(tov_test_camera_pictures SOURCES camera_picture_files.cc
  PUBLIC tov_test_pictures PRIVATE tov_test_bytes GTest::gtest PkgConfig::TOV_TEST_HEIF PkgConfig::TOV_TEST_TIFF
    PkgConfig::TOV_TEST_WEBP)
# Test pictures painted straight into the fitter's record.
tov_test_library(tov_test_fitted SOURCES fitted_painter.cc PUBLIC tov_loader_picture)
# A child program run with its input given and its output kept; the path
# of the built tov.
tov_test_library(tov_test_programs SOURCES run_program.cc)
target_compile_definitions(tov_test_programs PRIVATE TOV_BINARY="$<TARGET_FILE:tov>")
# The processors this process may use, and its affinity narrowed.
tov_test_library(tov_test_affinity SOURCES affinity.cc PRIVATE GTest::gtest)
# What real terminals answer to a program's queries, for the pretend
# terminals of the tests and of a benchmark.
tov_test_library(tov_test_terminal_answers SOURCES terminal_answers.cc)
# Programs on a real terminal: a pretend terminal on a pty, tmux sessions,
# tov inside tmux, a pane's cells with their colours.
tov_test_library(tov_test_terminal SOURCES pty_terminal.cc tmux_session.cc tov_in_tmux.cc pane_cells.cc
  PUBLIC GTest::gtest tov_test_terminal_answers PRIVATE tov_test_programs tov_test_bytes)
