# Installing TOV like any Linux program, and its Debian package.
#
#   bin/tov, bin/tovload              the program and its picture loader; tov
#                                     finds tovload through PATH, as the sample
#                                     gload.dat names it without a directory
#   share/man/man1/tov.1.gz,          the manual pages, compressed (gzip -9n)
#     tovload.1.gz
#   share/doc/tov/copyright           the copyright and licence, in Debian's
#                                     machine-readable form (cmake/debian/)
#   share/tov/sample/                 the sample: data/, a data directory, and
#                                     files/, pictures to sort
#
# `cpack -G DEB` in the build directory makes the Debian package, with its
# changelog (share/doc/tov/changelog.Debian.gz) and its lintian overrides
# (share/lintian/overrides/tov) besides; its dependencies
# are the libraries' packages that dpkg-shlibdeps finds, and the packages of
# the libraries the loader opens only when it needs them, which
# dpkg-shlibdeps cannot see (cmake/opened_libraries.cmake). Its maintainer
# is -DCPACK_PACKAGE_CONTACT="Name <address>" when given, else the one that
# Debian's own tools take (the environment's DEBFULLNAME and DEBEMAIL at
# configure time), else the placeholder below.
include(GNUInstallDirs)
find_program(TOV_GZIP gzip REQUIRED)

# The version as the program prints it ("%4.2f"), from its one definition.
file(STRINGS ${PROJECT_SOURCE_DIR}/shared/shared_values.h version_line
  REGEX "version_number = [0-9]+\\.[0-9]+;")
if(NOT version_line MATCHES "version_number = ([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "no version_number in shared/shared_values.h")
endif()
set(TOV_VERSION_MINOR "${CMAKE_MATCH_2}00")
string(SUBSTRING "${TOV_VERSION_MINOR}" 0 2 TOV_VERSION_MINOR)
set(TOV_VERSION "${CMAKE_MATCH_1}.${TOV_VERSION_MINOR}")

# The manual pages: in the build directory (build/man) for reading with
# `man -l` and for their test, and made anew when installed, so that the
# sample's place they name is under the prefix really installed to
# (`cmake --install --prefix`, or /usr in the Debian package).
set(TOV_SAMPLE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tov/sample)
foreach(page tov tovload)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  install(CODE "set(TOV_MAN_TEMPLATE [[${PROJECT_SOURCE_DIR}/man/${page}.1.in]])
    set(TOV_MAN_PAGE [[${CMAKE_INSTALL_MANDIR}/man1/${page}.1]])
    set(TOV_SAMPLE_PLACE [[${CMAKE_INSTALL_DATADIR}/tov/sample]])
    set(TOV_VERSION [[${TOV_VERSION}]])
    set(TOV_GZIP [[${TOV_GZIP}]])
    include([[${CMAKE_CURRENT_LIST_DIR}/install_man_page.cmake]])")
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(TARGETS tov tovload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sample/data ${PROJECT_SOURCE_DIR}/sample/files
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tov/sample PATTERN .gitkeep EXCLUDE)

set(CPACK_PACKAGE_NAME tov)
set(CPACK_PACKAGE_VERSION ${TOV_VERSION})
# The package's own revision: the first package of an upstream version is -1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(TOV_DEBIAN_VERSION ${TOV_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# The form of a maintainer: a name and an address whose host has a domain.
set(TOV_CONTACT_FORM "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ .]+(\\.[^<>@ .]+)+>$")
if(NOT CPACK_PACKAGE_CONTACT)  # the package's maintainer, -DCPACK_PACKAGE_CONTACT=...
  set(debian_contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  if(debian_contact MATCHES "${TOV_CONTACT_FORM}")
    set(CPACK_PACKAGE_CONTACT "${debian_contact}")
  else()
    # A placeholder of the right form (example.org is reserved for such
    # uses) until the project names its maintainer's address.
    set(CPACK_PACKAGE_CONTACT "TOV developers <tov-developers@example.org>")
  endif()
elseif(NOT CPACK_PACKAGE_CONTACT MATCHES "${TOV_CONTACT_FORM}")
  message(FATAL_ERROR "CPACK_PACKAGE_CONTACT \"${CPACK_PACKAGE_CONTACT}\" is no maintainer Debian takes: "
    "\"Name <user@host.domain>\"")
endif()
set(TOV_DEBIAN_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
set(CPACK_TOV_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
set(CPACK_TOV_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides)
set(CPACK_TOV_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TOV_GZIP ${TOV_GZIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/package_files.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "keyboard-driven sorting of picture files into directories")
set(CPACK_PACKAGE_DESCRIPTION
  "TOV shows each picture file of a directory on the terminal, asks for the number
of a destination directory, copies the file there without ever overwriting,
and removes the source when asked to. It comes with tovload, its picture
loader, which also shows a picture on its own.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tov)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_property(opened_packages GLOBAL PROPERTY TOV_OPENED_PACKAGES)
list(JOIN opened_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
