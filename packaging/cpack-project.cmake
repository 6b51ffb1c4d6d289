# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
# The members of the package take the sources' time (cmake/source-date.cmake),
# which cpack reads from SOURCE_DATE_EPOCH: two builds of one commit, in any
# two folders, make the same bytes. It is looked up each time cpack runs, so
# a package made after a new commit takes that commit's time.
include(${CPACK_VKN_SOURCE_DIR}/cmake/source-date.cmake)
vkn_source_date(${CPACK_VKN_SOURCE_DIR} seconds from)
set(ENV{SOURCE_DATE_EPOCH} ${seconds})
message(STATUS "The package's times: ${seconds} (${from})")
# a cross-built package's Depends, which dpkg-shlibdeps cannot give
if(CPACK_VKN_PROGRAMS)
  include(${CPACK_VKN_SOURCE_DIR}/packaging/cross-depends.cmake)
endif()
# The Debian package's three parts take their modes from the umask cpack
# runs with, which no script of cpack's can set.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT umask MATCHES "^0*22$")
  message(WARNING "cpack runs under umask ${umask}: the parts of the .deb take modes from it, "
                  "so only a package made under the same umask has the same bytes "
                  "(make it under umask 022)")
endif()
