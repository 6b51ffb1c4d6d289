# Run by cpack before it makes the Debian package (CPACK_PRE_BUILD_SCRIPTS):
# the staged programs lose the compiler's .comment section, as Debian's own
# packages do, which lintian otherwise names (binary-has-unneeded-section).
# CPACK_VKN_OBJCOPY is the build's objcopy, the cross one for a cross build.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no program staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_VKN_OBJCOPY}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_VKN_OBJCOPY} could not remove .comment from ${program}")
  endif()
endforeach()
