# Read by cpack when it makes a package. Without dpkg-shlibdeps the Debian
# package would silently have no dependencies, so that is an error here.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(QUORVALEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT QUORVALEN_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (Debian package dpkg-dev): "
                        "it computes the package's dependencies")
  endif()
endif()
