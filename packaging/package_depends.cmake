# Read by cpack before it makes the package: refuses a build that must not
# be packaged, and computes the dependencies with dpkg-shlibdeps over every
# binary the package carries, the driver modules inside INKM.RES included.
if(INKM_SANITIZE)
  message(FATAL_ERROR "This build has the sanitizers in (INKM_SANITIZE): package a build without them.")
endif()
if(NOT INKM_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The package installs under /usr: configure the build with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(it is ${INKM_INSTALL_PREFIX}), so that the paths the files name are the package's.")
endif()
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: inkwellington\n\nPackage: inkwellington\nArchitecture: any\n")
set(args)
foreach(f ${INKM_SHLIB_FILES})
  list(APPEND args -e${f})
endforeach()
execute_process(COMMAND dpkg-shlibdeps -O ${args} WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE found ERROR_VARIABLE why RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${why}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${found}")
message(STATUS "Package depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
