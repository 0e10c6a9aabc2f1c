# The test machine: the machine built in memory with keys fed and printed
# bytes captured, for the tests, the benchmarks and the fuzz targets.
add_library(tov_test_machine STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_machine.cc)
target_include_directories(tov_test_machine PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tov_test_machine PUBLIC tov_machine tov_terminal tov_system)
