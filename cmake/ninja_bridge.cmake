# `ninja -C build` builds whatever generator configured the build directory:
# `cmake -B build` on its own picks Makefiles, and for that case a
# build.ninja beside the Makefile hands the default build to
# `cmake --build`, on every processor.
if(CMAKE_GENERATOR MATCHES "Ninja")
  return()
endif()
cmake_host_system_information(RESULT tov_processors QUERY NUMBER_OF_LOGICAL_CORES)
file(WRITE ${CMAKE_BINARY_DIR}/build.ninja
"# Written by cmake/ninja_bridge.cmake: this directory was configured for
# ${CMAKE_GENERATOR}, and ninja hands the build to it.
rule generator_build
  command = \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --parallel ${tov_processors}
  description = ${CMAKE_GENERATOR} build
  pool = console
build generator_build: generator_build
build all: phony generator_build
default all
")
