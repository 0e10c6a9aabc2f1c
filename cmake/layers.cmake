# One library per folder, and the check that keeps the layers apart.
#
# tov_layer(NAME FOLDER DIR [CP932] [DEPENDS libs...] [EXCLUDE files...])
# builds the sources of DIR (not its subfolders) into the static library
# NAME, which links what it DEPENDS on and nothing else. CP932 compiles the
# folder's texts into Shift-JIS bytes (cmake/cp932.cmake).
#
# Beside each library stands its layer check, NAME_layers: the library's
# objects linked as a shared object with only the declared dependencies and
# every symbol resolved. A call from a folder to one above it, or to one it
# does not declare, leaves a symbol unresolved there and fails the build.
option(TOV_LAYER_CHECKS "Check at link time that no library calls against the layers" ON)

set_property(GLOBAL PROPERTY TOV_LAYER_LIBRARIES "")
set(TOV_LAYER_CHECK_SOURCE ${CMAKE_CURRENT_LIST_DIR}/layer_check.cc)

function(tov_layer name)
  cmake_parse_arguments(ARG "CP932" "FOLDER" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/*.cc)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/${excluded})
  endforeach()
  if(ARG_CP932)
    tov_cp932_sources(sources ${sources})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY TOV_LAYER_LIBRARIES ${name})
  if(TOV_LAYER_CHECKS AND NOT TOV_FUZZ)
    add_library(${name}_layers SHARED ${TOV_LAYER_CHECK_SOURCE})
    target_link_libraries(${name}_layers PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    target_link_options(${name}_layers PRIVATE -Wl,--no-undefined)
    set_target_properties(${name}_layers PROPERTIES LIBRARY_OUTPUT_DIRECTORY
      ${CMAKE_BINARY_DIR}/layer_checks)
  endif()
endfunction()
