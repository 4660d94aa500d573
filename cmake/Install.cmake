# Install rules and the Debian package: `vantrel` (and `qmlite` when it is built) to bin,
# the man page to share/man/man1. `cpack -G DEB` in the build folder makes vantrel_*.deb;
# its dependencies come from dpkg-shlibdeps (package dpkg-dev), and it recommends
# ca-certificates, the CA store libcurl verifies HTTPS listeners against.
include(GNUInstallDirs)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET qmlite)
  install(TARGETS qmlite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/man/vantrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Osmarin Software")
set(CPACK_PACKAGE_CONTACT "Osmarin Software <vantrel@osmarin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Moves JSON messages from an IBM MQ queue to an HTTP listener")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel gets JSON messages from an IBM MQ queue under syncpoint, posts them to an HTTP(S) listener as JSON documents or in the Elastic bulk format, commits in batches and moves poison and invalid messages to the backout queue. It can be started by an MQ trigger monitor.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
if(VANTREL_MQ STREQUAL "ibm")
  # IBM MQ's libraries come from IBM's own packages, which dpkg does not know about.
  set(CPACK_DEBIAN_PACKAGE_NAME vantrel-ibmmq)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libcurl4, libssl3")
else()
  # CPack's dependency step needs dpkg-shlibdeps and `file` (which picks the binaries for
  # it). Found here so that the build's record of the tools it uses names them; cpack
  # itself refuses to build the package without them (DebPackageChecks.cmake).
  find_program(VANTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(VANTREL_FILE file)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebPackageChecks.cmake)
endif()
include(CPack)
