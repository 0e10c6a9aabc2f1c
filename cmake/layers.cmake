# One library per folder, and the checks that keep the layers apart.
#
# tov_layer(NAME FOLDER DIR [CP932] [HOST] [DEPENDS libs...] [EXCLUDE files...])
# builds the sources of DIR (not its subfolders) into the static library
# NAME, which links what it DEPENDS on, privately: a folder reaches what it
# declares and not what those declare in turn. CP932 compiles the folder's
# texts into Shift-JIS bytes (cmake/cp932.cmake). HOST marks a folder of the
# machine's host part, the only folders that may include POSIX and terminal
# headers.
#
# tov_layer_program(NAME SOURCE DEPENDS libs...) builds the program NAME from
# one source of a layer's folder, under the same rules.
#
# Two checks are part of building every program and test (the target
# tov_layer_checks, which they depend on):
# - the link check NAME_layers of each library: its objects linked as a
#   shared object against only the link checks of the libraries it declares,
#   every symbol resolved. A call to a library it does not declare, or to one
#   above it, stays unresolved there ("undefined reference").
# - the include check (cmake/check_includes.cmake): an #include "folder/..."
#   of a folder the including folder does not declare, or a POSIX or
#   terminal header outside the host part, fails with a line naming the
#   file, the include and the rule.
option(TOV_LAYER_CHECKS "Check at build time that no library calls or includes against the layers" ON)

set_property(GLOBAL PROPERTY TOV_LAYER_LIBRARIES "")
set_property(GLOBAL PROPERTY TOV_LAYER_CHECK_TARGETS "")
set(TOV_LAYER_CHECK_SOURCE ${CMAKE_CURRENT_LIST_DIR}/layer_check.cc)
set(TOV_INCLUDE_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
set_property(GLOBAL PROPERTY TOV_LAYER_MANIFEST_LINES "")
set(TOV_LAYER_MANIFEST ${CMAKE_BINARY_DIR}/layers/manifest.txt)

# The link check needs every symbol resolved within the declared libraries;
# a sanitizer's runtime (clang links it into programs only) or libFuzzer's
# leaves its own symbols open in a shared object, so those builds skip it.
set(TOV_LINK_CHECKS ${TOV_LAYER_CHECKS})
if(TOV_FUZZ OR (TOV_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
  set(TOV_LINK_CHECKS OFF)
endif()

# The folders a list of declared libraries stands for, into VAR.
function(tov_declared_folders var)
  set(folders "")
  foreach(dependency ${ARGN})
    if(TARGET ${dependency})
      get_target_property(folder ${dependency} TOV_FOLDER)
      if(folder)
        list(APPEND folders ${folder})
      endif()
    endif()
  endforeach()
  set(${var} ${folders} PARENT_SCOPE)
endfunction()

# Lines of the include check's manifest, one per file: the file, its
# folder, the folders it may include from, and whether it may include host
# headers.
function(tov_manifest_files folder host files)
  tov_declared_folders(allowed ${ARGN})
  string(REPLACE ";" "," allowed "${allowed}")
  foreach(file ${files})
    set_property(GLOBAL APPEND PROPERTY TOV_LAYER_MANIFEST_LINES "${file}|${folder}|${allowed}|${host}")
  endforeach()
endfunction()

function(tov_layer name)
  cmake_parse_arguments(ARG "CP932;HOST" "FOLDER" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/*.cc)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/${excluded})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/*.h)
  tov_manifest_files(${ARG_FOLDER} "${ARG_HOST}" "${sources};${headers}" ${ARG_DEPENDS})
  if(ARG_CP932)
    tov_cp932_sources(sources ${sources})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON TOV_FOLDER ${ARG_FOLDER})
  set_property(GLOBAL APPEND PROPERTY TOV_LAYER_LIBRARIES ${name})
  if(TOV_LINK_CHECKS)
    # The library's own archive, whole, and the link checks of what it
    # declares: their objects resolve its calls, theirs stay theirs.
    set(checks "")
    set(others "")
    foreach(dependency ${ARG_DEPENDS})
      if(TARGET ${dependency}_layers)
        list(APPEND checks ${dependency}_layers)
      else()
        list(APPEND others ${dependency})
      endif()
    endforeach()
    add_library(${name}_layers SHARED ${TOV_LAYER_CHECK_SOURCE})
    add_dependencies(${name}_layers ${name})
    target_link_libraries(${name}_layers PRIVATE
      -Wl,--whole-archive $<TARGET_FILE:${name}> -Wl,--no-whole-archive ${checks} ${others})
    target_link_options(${name}_layers PRIVATE -Wl,--no-undefined)
    set_target_properties(${name}_layers PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
    set_property(GLOBAL APPEND PROPERTY TOV_LAYER_CHECK_TARGETS ${name}_layers)
  endif()
endfunction()

function(tov_layer_program name source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  tov_manifest_files(${folder} "" ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${ARG_DEPENDS})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(${name} tov_layer_checks)
endfunction()

# The target that runs both checks; called once every layer is declared.
function(tov_layer_checks_target)
  get_property(checks GLOBAL PROPERTY TOV_LAYER_CHECK_TARGETS)
  if(NOT TOV_LAYER_CHECKS)
    add_custom_target(tov_layer_checks)
    return()
  endif()
  get_property(lines GLOBAL PROPERTY TOV_LAYER_MANIFEST_LINES)
  string(REPLACE ";" "\n" content "${lines}")
  # Written only when it changed, so a new configure alone checks nothing anew.
  file(CONFIGURE OUTPUT ${TOV_LAYER_MANIFEST} CONTENT "${content}\n" @ONLY)
  set(checked "")
  foreach(line ${lines})
    string(REGEX REPLACE "\\|.*" "" source "${line}")
    list(APPEND checked ${source})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/layers/includes.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${TOV_LAYER_MANIFEST} -DROOT=${PROJECT_SOURCE_DIR}
      -DSTAMP=${stamp} -P ${TOV_INCLUDE_CHECK_SCRIPT}
    DEPENDS ${checked} ${TOV_LAYER_MANIFEST} ${TOV_INCLUDE_CHECK_SCRIPT}
    COMMENT "Checking the includes against the layers" VERBATIM)
  # The include check stands apart from the link checks, so that it runs
  # (and names its breaches) even when a link check fails.
  add_custom_target(tov_include_check DEPENDS ${stamp})
  add_custom_target(tov_layer_checks)
  add_dependencies(tov_layer_checks tov_include_check ${checks})
endfunction()
