# Run by cpack after it made the Windows ZIP (CPACK_POST_BUILD_SCRIPTS):
# the ZIP made again by Info-ZIP's zip, from the same staged folder, with
# its members in the byte order of their names, each of the time
# SOURCE_DATE_EPOCH gives (packaging/cpack-project.cmake) and without the
# owner and the Unix times (zip -X). cpack adds the members in the order
# the file system lists a folder, and keeps each file's owner, so that two
# machines, or two users, would make two ZIPs of the same files.
# CPACK_VKN_ZIP is Debian zip, where the build found it.
if(NOT CPACK_VKN_ZIP)
  message(STATUS "The ZIP is cpack's own: its members in the order the file system "
                 "lists them (Debian zip makes it reproducible)")
  return()
endif()
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(folder "${CPACK_TEMPORARY_DIRECTORY}" NAME)
file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE "${top}" "${top}/${folder}/*")
list(APPEND members "${folder}")
list(SORT members)
# zip takes the time of each file as it is on the disk, in local time
execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${members}
                WORKING_DIRECTORY "${top}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "touch could not give the ZIP's members their time")
endif()
string(REPLACE ";" "\n" list "${members}")
file(WRITE "${top}/members.txt" "${list}\n")
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${zip}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${CPACK_VKN_ZIP} -X -q "${zip}" -@
                  INPUT_FILE "${top}/members.txt" WORKING_DIRECTORY "${top}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zip could not make ${zip}")
  endif()
endforeach()
