# Run by cpack before it makes a package (CPACK_PRE_BUILD_SCRIPTS): every
# staged folder rwxr-xr-x. cpack makes some of them itself, under the umask
# it runs with, and the package keeps their modes: under umask 077 its
# folders were rwx------. The files have the modes install() gives them.
# the staged folder itself too: the ZIP's top folder
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(APPEND folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
