# Read by cpack before it builds a package. Without dpkg-shlibdeps CPack would quietly make
# a .deb that depends on nothing, which installs on a machine that cannot run it; stop
# instead and say what to install. `file` is the other tool its dependency step needs.
# A package made from a build that is not Release is made, with a warning.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  foreach(tool_and_package dpkg-shlibdeps:dpkg-dev file:file)
    string(REPLACE ":" ";" tool_and_package "${tool_and_package}")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(VANTREL_CPACK_${tool} ${tool})
    if(NOT VANTREL_CPACK_${tool})
      message(FATAL_ERROR "${tool} not found: install ${package} (scripts/install-deps) so "
                          "that the package gets its dependencies")
    endif()
  endforeach()
endif()
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_VANTREL_BUILD_TYPE STREQUAL "Release")
  message(WARNING "this build is ${CPACK_VANTREL_BUILD_TYPE}: a package to ship holds Release "
                  "binaries (cmake -DCMAKE_BUILD_TYPE=Release in a build folder of its own)")
endif()
