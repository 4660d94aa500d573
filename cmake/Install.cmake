# Install rules and the Debian package: `vantrel` (and `qmlite` when it is built) to bin,
# qmlite's libmqm_r.so and headers to lib/qmlite, their man pages to share/man/man1 and
# the copyright and changelog to share/doc/vantrel, compressed as Debian has them.
# `cpack -G DEB` in the build folder makes vantrel_*.deb with the programs stripped; its
# dependencies come from dpkg-shlibdeps (package dpkg-dev), and it recommends
# ca-certificates, the CA store libcurl verifies HTTPS listeners against.
include(GNUInstallDirs)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(_pages vantrel.1)
if(TARGET qmlite)
  install(TARGETS qmlite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND _pages qmlite.1)
endif()

if(NOT WIN32)
  # gzip -n leaves the time out, so the same sources give the same package.
  find_program(VANTREL_GZIP gzip REQUIRED)
  set(_gz ${PROJECT_BINARY_DIR}/gz)
  set(_compressed)
  foreach(source IN ITEMS ${_pages} changelog)
    if(source STREQUAL "changelog")
      set(path ${PROJECT_SOURCE_DIR}/packaging/changelog)
    else()
      set(path ${PROJECT_SOURCE_DIR}/man/${source})
    endif()
    add_custom_command(OUTPUT ${_gz}/${source}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${path} ${_gz}/${source}
                       COMMAND ${VANTREL_GZIP} -9nf ${_gz}/${source}
                       DEPENDS ${path} VERBATIM)
    list(APPEND _compressed ${_gz}/${source}.gz)
  endforeach()
  add_custom_target(vantrel_compressed_docs ALL DEPENDS ${_compressed})
  list(TRANSFORM _pages PREPEND ${_gz}/)
  list(TRANSFORM _pages APPEND .gz)
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_gz}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# qmlite as IBM MQ's tree for programs written for IBM MQ: MQINC=lib/qmlite/inc,
# MQLIB=lib/qmlite/lib64 (libmqm_r.so, and libmqm.so linked to it).
if(TARGET qmlite_mqm)
  install(TARGETS qmlite_mqm LIBRARY DESTINATION lib/qmlite/lib64)
  install(FILES ${QMLITE_MQM_DIR}/lib64/libmqm.so DESTINATION lib/qmlite/lib64)
  install(DIRECTORY ${QMLITE_MQM_DIR}/inc/ DESTINATION lib/qmlite/inc)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Osmarin Software")
set(CPACK_PACKAGE_CONTACT "Osmarin Software <vantrel@osmarin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Moves JSON messages from an IBM MQ queue to an HTTP listener")
# One string, in lines short enough for Debian (at most 80 characters).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Vantrel gets JSON messages from an IBM MQ queue under syncpoint, posts them\n"
       "to an HTTP(S) listener as JSON documents or in the Elastic bulk format,\n"
       "commits in batches and moves poison and invalid messages to the backout\n"
       "queue. It can be started by an MQ trigger monitor. qmlite, the queue\n"
       "manager it embeds, comes with it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
set(CPACK_STRIP_FILES ON)
# What DebPackageChecks.cmake warns about: a package should hold Release binaries.
set(CPACK_VANTREL_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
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
