# The time that the packages give their members, so that two builds of the
# same sources make the same bytes: SOURCE_DATE_EPOCH (seconds since 1970,
# UTC) where the environment sets it; else the time of the commit the
# sources are checked out at (git log -1 --format=%ct); else, where they
# are no git checkout (a source tarball), the time of the newest entry of
# packaging/changelog, as Debian's builders take theirs from the package's
# changelog.
#
# Run as a script (cmake -DROOT=SOURCES -P cmake/source-date.cmake) it
# prints the time and where it came from. Read by
# packaging/cpack-project.cmake, and run as a script by check-deb.sh and
# check-windows.sh, which check the packages' times and build each twice.

# seconds since 1970 of a changelog trailer's date, "Tue, 22 Dec 2026
# 12:00:00 +0000"
function(vkn_changelog_seconds date result)
  if(NOT date MATCHES "^[A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "packaging/changelog: the date '${date}' is not of the form 'Tue, 22 Dec 2026 12:00:00 +0000'")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  set(zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog: no month '${CMAKE_MATCH_2}' in '${date}'")
  endif()
  # days since 1970 of the Gregorian date, the year counted from March so
  # that a leap day comes last
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                  + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR seconds "${days} * 86400 + ${clock} - ${zone}")
  set(${result} ${seconds} PARENT_SCOPE)
endfunction()

# vkn_source_date(ROOT SECONDS FROM): the time for the sources in ROOT, and
# where it came from
function(vkn_source_date root seconds from)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${seconds} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    set(${from} "SOURCE_DATE_EPOCH" PARENT_SCOPE)
    return()
  endif()
  find_program(VKN_GIT git)
  if(VKN_GIT)
    # ROOT's own checkout, not one that a tarball was unpacked in
    execute_process(COMMAND ${VKN_GIT} -C ${root} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      get_filename_component(top "${top}" REALPATH)
      get_filename_component(real "${root}" REALPATH)
    endif()
    if(NOT failed AND top STREQUAL real)
      execute_process(COMMAND ${VKN_GIT} -C ${root} log -1 --format=%ct
                      OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND time MATCHES "^[0-9]+$")
        set(${seconds} ${time} PARENT_SCOPE)
        set(${from} "the commit's time" PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  file(STRINGS ${root}/packaging/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
  vkn_changelog_seconds("${date}" time)
  set(${seconds} ${time} PARENT_SCOPE)
  set(${from} "packaging/changelog's newest entry" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vkn_source_date("${ROOT}" seconds from)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${seconds} (${from})")
endif()
