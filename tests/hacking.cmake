# cmake -DROOT=<source folder> -P tests/hacking.cmake
#
# HACKING.md stays true: it names every source file under src/, tests/ and
# fuzz/ and every file or folder under cmake/ and packaging/, puts every
# file of src/ in one of its layers, and no include in
# src/ points up a layer (or reaches a seam header of another module), nor
# any file of vkn's core into the checker's layers.
cmake_minimum_required(VERSION 3.20)

set(fix "To fix it: a file that is not named, or in no layer, gets a line under \"The files\" in HACKING.md (what it holds), and a file of src/ also a place in its layer under \"Layers\" (a platform file goes in its module's layer). An include against the layers is fixed in the code: include only what lies below, or move what both files need down a layer.")

file(READ ${ROOT}/HACKING.md hacking)
set(problems "")

file(GLOB sources RELATIVE ${ROOT}
  ${ROOT}/src/*
  ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.sh ${ROOT}/tests/*.cmake
  ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.sh
  ${ROOT}/cmake/* ${ROOT}/packaging/*)
foreach(file IN LISTS sources)
  string(FIND "${hacking}" "`${file}`" at)
  if(at EQUAL -1)
    string(APPEND problems "  ${file} is not named in HACKING.md\n")
  endif()
endforeach()

# The layer list: the numbered lines of the "## Layers" section.
string(FIND "${hacking}" "\n## Layers\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "HACKING.md has no \"## Layers\" section")
endif()
string(SUBSTRING "${hacking}" ${start} -1 section)
string(SUBSTRING "${section}" 1 -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
string(REGEX MATCHALL "\n[0-9]+\\. [^\n]*" layerlines "${section}")
foreach(line IN LISTS layerlines)
  string(REGEX MATCH "^\n([0-9]+)\\." ignored "${line}")
  set(number ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "`src/[^`]+`( \\([a-z]+\\))?" entries "${line}")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^`src/([^`]+)`( \\(([a-z]+)\\))?" ignored "${entry}")
    set(name ${CMAKE_MATCH_1})
    if(DEFINED layer_${name})
      string(APPEND problems "  src/${name} stands in two layers\n")
    endif()
    set(layer_${name} ${number})
    if(CMAKE_MATCH_3)
      set(owner_${name} ${CMAKE_MATCH_3})
    endif()
  endforeach()
endforeach()

# A module is the name before the first '-' or '.': fileio-posix.cpp is
# fileio's, console-platform.h console's.
function(moduleof name out)
  string(REGEX MATCH "^[^.-]+" module "${name}")
  set(${out} ${module} PARENT_SCOPE)
endfunction()

file(GLOB ownfiles RELATIVE ${ROOT}/src ${ROOT}/src/*)
foreach(name IN LISTS ownfiles)
  if(NOT DEFINED layer_${name})
    string(APPEND problems "  src/${name} stands in no layer of HACKING.md\n")
    continue()
  endif()
  moduleof(${name} module)
  file(STRINGS ${ROOT}/src/${name} includes REGEX "^#include \"")
  foreach(include IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" ignored "${include}")
    set(header ${CMAKE_MATCH_1})
    if(NOT EXISTS ${ROOT}/src/${header})
      continue()
    endif()
    if(NOT DEFINED layer_${header})
      continue()  # reported above
    endif()
    moduleof(${header} headermodule)
    # through a header, every file that includes it would reach the seam
    if(DEFINED owner_${header} AND (NOT owner_${header} STREQUAL module OR NOT name MATCHES "\\.cpp$"))
      string(APPEND problems "  src/${name} includes ${header}, which only the source files of ${owner_${header}} may reach\n")
    endif()
    if(NOT layer_${header} GREATER layer_${name})
      if(NOT (name MATCHES "\\.cpp$" AND headermodule STREQUAL module))
        string(APPEND problems
          "  src/${name} (layer ${layer_${name}}) includes ${header} (layer ${layer_${header}}): a file includes only the layers below its own\n")
      endif()
    endif()
  endforeach()
endforeach()

# The two libraries: no file of the core (vkncore in CMakeLists.txt, and
# vkn's main) stands in the checker's layers, that of its face src/check.h
# and those above it, nor includes a header there.
file(READ ${ROOT}/CMakeLists.txt lists)
string(REGEX MATCH "add_library\\(vkncore STATIC[^)]*\\)" core "${lists}")
if(NOT core)
  string(APPEND problems "  CMakeLists.txt has no add_library(vkncore STATIC ...)\n")
endif()
string(REGEX MATCHALL "src/[^ \n)]+" corefiles "${core}")
set(checkerlayer ${layer_check.h})
set(corenames main.cpp)
foreach(file IN LISTS corefiles)
  foreach(platform posix win32)
    string(REPLACE "\${platform}" ${platform} path ${file})
    string(REGEX REPLACE "^src/" "" name ${path})
    list(APPEND corenames ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES corenames)
foreach(name IN LISTS corenames)
  if(NOT DEFINED layer_${name})
    continue()
  endif()
  if(NOT name STREQUAL "main.cpp" AND NOT layer_${name} GREATER checkerlayer)
    string(APPEND problems "  src/${name} is vkncore's but stands in the checker's layer ${layer_${name}}\n")
  endif()
  file(STRINGS ${ROOT}/src/${name} includes REGEX "^#include \"")
  foreach(include IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" ignored "${include}")
    set(header ${CMAKE_MATCH_1})
    if(DEFINED layer_${header} AND NOT layer_${header} GREATER checkerlayer)
      string(APPEND problems "  src/${name}, of vkn, includes the checker's ${header}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "HACKING.md no longer tells the tree as it is:\n${problems}${fix}")
endif()
