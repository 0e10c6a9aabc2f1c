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
# clang warns of constants that gcc lets pass; those are not faults.
set(TOV_FUZZ_WARNINGS -Wno-unused-const-variable)

# clang accepts no execution character set but UTF-8, so in this build the
# logic's texts stay UTF-8; the readers under test do not depend on them.
get_property(tov_layer_libraries GLOBAL PROPERTY TOV_LAYER_LIBRARIES)
foreach(library ${tov_layer_libraries})
  get_target_property(options ${library} COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options -fexec-charset=CP932)
    set_target_properties(${library} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
  target_compile_options(${library} PRIVATE ${TOV_FUZZ_FLAGS} ${TOV_FUZZ_WARNINGS})
endforeach()

file(GLOB TOV_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cc)
add_custom_target(fuzzers)
foreach(source ${TOV_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cc)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE tov_driver tov_decoders tov_machine)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${name})
endforeach()
