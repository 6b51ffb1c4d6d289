# Included by packaging/cpack-project.cmake for a cross-built package:
# Depends on the C library version that the programs' newest versioned
# symbol needs, as dpkg-shlibdeps finds it for a native build.
if(CPACK_GENERATOR STREQUAL "DEB")
  # CPACK_VKN_BINARIES: the built programs, written by the build
  include(${CPACK_VKN_PROGRAMS})
  set(newest 0)
  foreach(binary IN LISTS CPACK_VKN_BINARIES)
    execute_process(COMMAND readelf --dyn-syms -W "${binary}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot read the symbols of ${binary}")
    endif()
    string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${symbols}")
    foreach(version IN LISTS versions)
      string(REPLACE "GLIBC_" "" version "${version}")
      if(version VERSION_GREATER newest)
        set(newest ${version})
      endif()
    endforeach()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
