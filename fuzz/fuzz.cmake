# The libFuzzer targets: each feeds arbitrary bytes to one reader or
# decoder of the system and checks what must hold for every input. Built
# only with TOV_FUZZ=ON and clang; tools/fuzz.sh configures, builds and runs
# them. The libraries they reach are instrumented for coverage and checked
# by AddressSanitizer and UndefinedBehaviorSanitizer.
if(NOT TOV_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(WARNING "TOV_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++); no fuzz targets")
  return()
endif()

set(TOV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)

get_property(tov_layer_libraries GLOBAL PROPERTY TOV_LAYER_LIBRARIES)
foreach(library ${tov_layer_libraries})
  target_compile_options(${library} PRIVATE ${TOV_FUZZ_FLAGS})
endforeach()

file(GLOB TOV_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cc)
add_custom_target(fuzzers)
foreach(source ${TOV_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cc)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE tov_driver tov_decoders tov_machine tov_test_machine)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${name})
endforeach()
