# Run by cpack before it builds the Debian package (CPACK_PRE_BUILD_SCRIPTS,
# cmake/install.cmake): puts the files that only the package holds into the
# files to be packaged: its changelog, compressed as Debian policy asks
# (gzip -9n: best compression, no name or time in the header, so the same
# build gives the same bytes), and its lintian overrides.
#   CPACK_TOV_CHANGELOG   the changelog written at configure time
#   CPACK_TOV_OVERRIDES   the lintian overrides
#   CPACK_TOV_DOC_DIR     the package's documentation directory under the prefix
#   CPACK_TOV_GZIP        the gzip program
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/${CPACK_TOV_DOC_DIR}")
execute_process(COMMAND "${CPACK_TOV_GZIP}" -9nc "${CPACK_TOV_CHANGELOG}"
  OUTPUT_FILE "${root}/${CPACK_TOV_DOC_DIR}/changelog.Debian.gz" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip of ${CPACK_TOV_CHANGELOG} failed")
endif()
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_TOV_OVERRIDES}" "${root}/share/lintian/overrides/tov")
file(CHMOD "${root}/share/lintian/overrides/tov" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
