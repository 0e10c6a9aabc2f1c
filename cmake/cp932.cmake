# The system's texts are Shift-JIS bytes in the binary: its sources are UTF-8
# and their literals are compiled into CP932.
#
# tov_cp932_sources(VAR files...) sets VAR to the sources to compile for
# files. g++ converts the literals itself (-fexec-charset=CP932). A compiler
# that takes no such option (clang takes only UTF-8) compiles copies made in
# the build directory by cp932_literals, whose literals hold the same CP932
# bytes as escapes. Call it in the folder that builds the target.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fexec-charset=CP932 TOV_EXEC_CHARSET_CP932)

if(NOT TOV_EXEC_CHARSET_CP932)
  # The build tool converts with the system's own codec.
  add_executable(cp932_literals ${CMAKE_CURRENT_LIST_DIR}/cp932_literals.cc
    ${PROJECT_SOURCE_DIR}/machine/system/codepage.cc)
  target_include_directories(cp932_literals PRIVATE ${PROJECT_SOURCE_DIR})
endif()

function(tov_cp932_sources var)
  if(TOV_EXEC_CHARSET_CP932)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fexec-charset=CP932)
    set(${var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(copies "")
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    set(copy ${PROJECT_BINARY_DIR}/cp932/${relative})
    get_filename_component(copy_dir ${copy} DIRECTORY)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${copy_dir}
      COMMAND cp932_literals ${source} ${copy}
      DEPENDS ${source} cp932_literals
      COMMENT "CP932 literals of ${relative}" VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  set(${var} ${copies} PARENT_SCOPE)
endfunction()
