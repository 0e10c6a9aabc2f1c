# The benchmark programs: copy_bench runs the system's file copy on one file
# for bench/copy_bench.sh.
add_executable(copy_bench ${CMAKE_SOURCE_DIR}/bench/copy_bench.cc)
target_link_libraries(copy_bench PRIVATE tov_logic)
