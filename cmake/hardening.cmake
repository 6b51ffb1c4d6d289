# Debian's hardening for the Linux builds: the flags dpkg-buildflags gives a
# package with every hardening feature on (DEB_BUILD_MAINT_OPTIONS
# hardening=+all), for the target's architecture (debarch, Debian's name). Where dpkg-buildflags is
# not installed, the same values as Debian 12 gives. The optimisation and
# debugging flags stay the build type's. Sets hardening_compile (for
# optimised builds only: fortify needs the optimiser) and hardening_link.
#
# Run as a script (cmake -DARCH=amd64 -P cmake/hardening.cmake) it prints
# both, from dpkg-buildflags and from the fallback, for the package check to
# compare (packaging/check-deb.sh); lintian's hardening tags check the
# packages (check-deb.sh, check-arm.sh). The Linux builds include it, but
# not with -DVKN_HARDEN=OFF, the sanitizers or the fuzz harnesses.

set(hardening_fallback_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
set(hardening_fallback_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_fallback_LDFLAGS -Wl,-z,relro -Wl,-z,now)

# words of dpkg-buildflags' value of variable for arch, or of the fallback
function(hardening_flags variable arch source result)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS AND source STREQUAL "dpkg")
    set(env DEB_BUILD_MAINT_OPTIONS=hardening=+all)
    if(arch)
      list(APPEND env DEB_HOST_ARCH=${arch})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${DPKG_BUILDFLAGS} --get ${variable}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
    endif()
    separate_arguments(words UNIX_COMMAND "${value}")
    # the build type chooses these; the prefix map names the folder the
    # command ran in, not the source
    list(FILTER words EXCLUDE REGEX "^-g$|^-O|^-ffile-prefix-map=")
  else()
    set(words ${hardening_fallback_${variable}})
  endif()
  set(${result} ${words} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  foreach(source dpkg fallback)
    set(all)
    foreach(variable CPPFLAGS CXXFLAGS LDFLAGS)
      hardening_flags(${variable} "${ARCH}" ${source} words)
      list(APPEND all ${words})
    endforeach()
    list(JOIN all " " all)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${source}: ${all}")
  endforeach()
  return()
endif()

hardening_flags(CPPFLAGS "${debarch}" dpkg cppflags)
hardening_flags(CXXFLAGS "${debarch}" dpkg cxxflags)
hardening_flags(LDFLAGS "${debarch}" dpkg hardening_link)
set(hardening_compile $<$<NOT:$<CONFIG:Debug>>:${cppflags}> ${cxxflags})
