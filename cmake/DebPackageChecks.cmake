# Read by cpack before it builds a package. Without dpkg-shlibdeps CPack would quietly make
# a .deb that depends on nothing, which installs on a machine that cannot run it; stop
# instead and say what to install.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(VANTREL_CPACK_SHLIBDEPS dpkg-shlibdeps)
  if(NOT VANTREL_CPACK_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps not found: install dpkg-dev (scripts/install-deps) "
                        "so that the package gets its dependencies")
  endif()
endif()
