# One test program per test source, so that one file's tests can be built
# and run on their own. Every test program is registered with CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB TOV_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cc)
set(TOV_TEST_CP932 ${CMAKE_SOURCE_DIR}/tests/support/sample_literals_cp932.cc)
list(REMOVE_ITEM TOV_TEST_SUPPORT ${TOV_TEST_CP932} ${CMAKE_SOURCE_DIR}/tests/support/test_machine.cc)
tov_cp932_sources(TOV_TEST_CP932 ${TOV_TEST_CP932})
add_library(tov_test_support STATIC ${TOV_TEST_SUPPORT} ${TOV_TEST_CP932})
target_include_directories(tov_test_support PUBLIC ${CMAKE_SOURCE_DIR})
# The test pictures' HEIC/AVIF and TIFF writers call libheif and libtiff,
# which the loader itself only opens when it needs them.
pkg_check_modules(TOV_TEST_WRITERS REQUIRED IMPORTED_TARGET libheif libtiff-4)
target_link_libraries(tov_test_support PUBLIC tov_test_machine tov_driver tov_loader tov_machine GTest::gtest
  PkgConfig::TOV_TEST_WRITERS)
target_compile_definitions(tov_test_support PRIVATE TOV_BINARY="$<TARGET_FILE:tov>")

# g++ 12 at -O3 takes "text" + std::string(...) in the tests for a memcpy
# that may overlap and raises a false -Wrestrict (std::string's operator+
# on a temporary, inlined); the tests build without that warning there.
set(TOV_TEST_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(TOV_TEST_WARNINGS -Wno-restrict)
endif()
target_compile_options(tov_test_support PRIVATE ${TOV_TEST_WARNINGS})

file(GLOB TOV_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cc)
foreach(source ${TOV_TEST_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${TOV_TEST_WARNINGS})
  target_link_libraries(${name} PRIVATE tov_test_support GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TOV_BINARY="$<TARGET_FILE:tov>"
    TOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TOV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} tov tovload tov_layer_checks)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endforeach()
# The install test installs the build, and the layers test builds a small
# project, with the cmake that configured this build.
target_compile_definitions(install_test PRIVATE TOV_CMAKE="${CMAKE_COMMAND}")
target_compile_definitions(layers_test PRIVATE TOV_CMAKE="${CMAKE_COMMAND}")
include(${CMAKE_SOURCE_DIR}/tests/tools/tools.cmake)
