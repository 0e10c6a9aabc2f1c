# Libraries the program opens at their first use instead of linking them, so
# that a process that never needs one does not pay for loading it (and the
# libraries it brings) at every start.
#
# tov_opened_library(PREFIX NAME)
# for a library found by pkg_check_modules(PREFIX ...), NAME the start of its
# file name (libheif): sets PREFIX_SONAME, the soname of the library the
# build is made against, read from its file, for the program to open by; and,
# where dpkg knows the file, adds the dependency on its Debian package (as the
# package's shlibs file declares it for that soname, else the package alone)
# to the global property TOV_OPENED_PACKAGES, which the Debian package
# depends on besides what dpkg-shlibdeps finds in the linked programs.
function(tov_opened_library prefix name)
  set(library "")
  foreach(file ${${prefix}_LINK_LIBRARIES})
    get_filename_component(file_name ${file} NAME)
    if(file_name MATCHES "^${name}\\.so")
      set(library ${file})
    endif()
  endforeach()
  if(NOT library)
    message(FATAL_ERROR "${name}: no ${name}.so among ${${prefix}_LINK_LIBRARIES}")
  endif()
  find_program(TOV_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump REQUIRED)
  execute_process(COMMAND ${TOV_OBJDUMP} -p ${library} OUTPUT_VARIABLE headers RESULT_VARIABLE failed
    ERROR_QUIET)
  if(failed OR NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "${name}: no soname in ${library}")
  endif()
  set(soname ${CMAKE_MATCH_1})
  set(${prefix}_SONAME ${soname} PARENT_SCOPE)

  find_program(TOV_DPKG_QUERY dpkg-query)
  if(NOT TOV_DPKG_QUERY)
    return()  # no Debian system: no Debian package to depend on
  endif()
  file(REAL_PATH ${library} file)
  execute_process(COMMAND ${TOV_DPKG_QUERY} -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT owner MATCHES "^([^:, ]+)")
    message(WARNING "${name}: dpkg knows no package of ${file}; the Debian package will not depend on it")
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  set(dependency ${package})
  # "libheif 1 libheif1 (>= 1.15.1)": the library, its soname's version, the dependency.
  execute_process(COMMAND ${TOV_DPKG_QUERY} --control-show ${package} shlibs OUTPUT_VARIABLE shlibs
    RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND soname MATCHES "^(.+)\\.so\\.(.+)$")
    string(REPLACE "." "\\." library_name ${CMAKE_MATCH_1})
    string(REPLACE "." "\\." library_version ${CMAKE_MATCH_2})
    if(shlibs MATCHES "(^|\n)${library_name} ${library_version} ([^\n]+)")
      string(STRIP "${CMAKE_MATCH_2}" dependency)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY TOV_OPENED_PACKAGES ${dependency})
endfunction()
