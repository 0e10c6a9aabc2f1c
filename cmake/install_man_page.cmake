# Run by `cmake --install` (cmake/install.cmake): writes one manual page from
# its template, with the version and the sample's place under the prefix
# being installed to, compressed as Debian policy asks (gzip -9n: best
# compression, no name or time in the header).
#   TOV_MAN_TEMPLATE   the template, man/NAME.1.in
#   TOV_MAN_PAGE       where the page goes (NAME.1, installed as NAME.1.gz),
#                      relative to the prefix
#   TOV_SAMPLE_PLACE   the sample's directory, relative to the prefix
#   TOV_VERSION        the version as the program prints it
#   TOV_GZIP           the gzip program
if(IS_ABSOLUTE "${TOV_SAMPLE_PLACE}")
  set(TOV_SAMPLE_DIR "${TOV_SAMPLE_PLACE}")
else()
  set(TOV_SAMPLE_DIR "${CMAKE_INSTALL_PREFIX}/${TOV_SAMPLE_PLACE}")
endif()
if(IS_ABSOLUTE "${TOV_MAN_PAGE}")
  set(page "$ENV{DESTDIR}${TOV_MAN_PAGE}")
else()
  set(page "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TOV_MAN_PAGE}")
endif()
message(STATUS "Installing: ${page}.gz")
configure_file("${TOV_MAN_TEMPLATE}" "${page}" @ONLY)
file(REMOVE "${page}.gz")
execute_process(COMMAND "${TOV_GZIP}" -9n "${page}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip of ${page} failed")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${page}.gz")
