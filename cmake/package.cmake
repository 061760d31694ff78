# The Debian package: cpack -G DEB in the build folder (scripts/package.sh)
# makes sorv_<version>_<arch>.deb of what cmake --install puts below /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "SORV maintainers <maintainers@users.noreply.c-seed-95c80fcf.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console for redo log groups and tablespace backups")
# The long description, its paragraphs apart; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The SORV console administers the redo log groups and member files of a
database instance, showing the exact statement a change would send before
it is sent, and writes tablespace backup scripts through a four-page wizard.

This package holds the command-line console sorvcon, the graphical console
sorvgui when it was built, and an embedded demo instance to try them on.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the libraries the programs link; the private
# library folder is searched for the console's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The libraries bound on first use (platform/lazylibs) are not linked, so
# they are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13, libssl3, libtcl8.6")
# Instances on other hosts are reached with the user's own ssh.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssh-client")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

include(CPack)
