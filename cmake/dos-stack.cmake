# VKN.COM's deepest call chain: the frames the compiler reports
# (-fstack-usage, a .su file beside each object) along the call graph that
# the objects' relocations give (a call is a PC-relative one to a function;
# a function whose address is taken may be called from any function that
# calls through a pointer). Each call adds its 4-byte return address. Fails
# when the stack reserved leaves less than MARGIN bytes beyond the chain,
# the room that interrupt handlers, DOS and the BIOS take on the program's
# stack; fails too on a frame of dynamic size or a recursion, which have
# no bound.
# Usage: cmake -DOBJECTS=a.obj;b.obj -DOBJDUMP=objdump -DSTACK=bytes
#              -DMARGIN=bytes -DROOT=start -P dos-stack.cmake
#
# It prints a line such as
#
#   VKN.COM stack: the deepest call chain takes C of the S bytes reserved,
#   R to spare (at least M required): start 0, dosmain 28, main 460, ...
#
# the chain's bytes, the stack reserved (dosstack in CMakeLists.txt), what
# is left beyond the chain, the margin (dosmargin), and the chain, each
# function with its own frame. The deepest chains are makequote (the
# quote's slots and the screen's output), then readquote or copyfile (a
# reader) and a fatal report. A reader's block is most of a chain, so a
# stage holds one reader at a time: a reader that is done before the stage
# opens the next is made in a function of its own (readquote in makequote,
# readindexfile in getpos, ahead of makeindex's), kept out of line
# (OWNFRAME in src/vknfcts.cpp) so that its frame is off the stack when
# the next reader's comes; a reader in the frame of a function that goes
# on to open another puts two blocks on one chain. A bigger readsize or a
# new buffer on the stack shows on the deepest chain first (a KB of
# readsize is one of the stack); dosstack can grow by what the segment has
# left over (the first line dos-figures.cmake prints). The build passes a
# call's arguments in its caller's frame (-mllvm -no-x86-call-frame-opt),
# since pushed ones are in no frame's size.
#
# The margin was measured once: a stack painted at the start and read back
# at the end, in a throwaway build run through the DOS suite, used 124
# bytes more than the chain at its deepest (32772 bytes against a chain of
# 32648 then, a fatal report in copyfile): what DOS and the interrupts
# took, well inside 2048.
cmake_policy(SET CMP0007 NEW)
set(functions)
set(pointercallers)
set(addressed)
foreach(object IN LISTS OBJECTS)
  string(REGEX REPLACE "\\.[a-z]+$" ".su" su "${object}")
  if(NOT EXISTS "${su}")
    message(FATAL_ERROR "VKN.COM stack: no ${su} (built without -fstack-usage?)")
  endif()
  file(STRINGS "${su}" lines)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES ":([^:\t]+)\t([0-9]+)\t([a-z,]+)$")
      message(FATAL_ERROR "VKN.COM stack: cannot read ${su}: ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(size ${CMAKE_MATCH_2})
    if(NOT CMAKE_MATCH_3 STREQUAL "static")
      message(FATAL_ERROR "VKN.COM stack: ${name} has a frame of dynamic size")
    endif()
    # a name that two sources use for their own (unnamed namespaces): the
    # larger frame, and the calls of both
    if(NOT DEFINED frame_${name} OR size GREATER frame_${name})
      set(frame_${name} ${size})
    endif()
    list(APPEND functions ${name})
  endforeach()

  execute_process(COMMAND ${OBJDUMP} -r "${object}" OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "VKN.COM stack: ${OBJDUMP} -r ${object} failed")
  endif()
  string(REPLACE "\n" ";" relocations "${relocations}")
  # by section: the code of a function (.text.NAME), data, or the debug
  # information, which names every function and calls none
  set(from)
  set(skip FALSE)
  foreach(line IN LISTS relocations)
    if(line MATCHES "^RELOCATION RECORDS FOR \\[([^]]+)\\]")
      set(section ${CMAKE_MATCH_1})
      set(from)
      if(section MATCHES "^\\.text\\.(.+)$")
        set(from ${CMAKE_MATCH_1})
      endif()
      string(REGEX MATCH "^\\.(debug|eh_frame|comment)" skip "${section}")
    elseif(NOT skip AND line MATCHES "^[0-9a-f]+ +(R_386_[A-Z0-9]+) +(\\.text\\.)?([A-Za-z0-9_.$]+)")
      set(type ${CMAKE_MATCH_1})
      set(to ${CMAKE_MATCH_3})
      if(type MATCHES "^R_386_PC")
        if(from)
          list(APPEND calls_${from} ${to})
        endif()
      elseif(NOT section MATCHES "\\.${to}$")
        # an address taken, but not a function's own (its jump tables)
        list(APPEND addressed ${to})
      endif()
    endif()
  endforeach()

  execute_process(COMMAND ${OBJDUMP} -d -M i8086 "${object}" OUTPUT_VARIABLE code RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "VKN.COM stack: ${OBJDUMP} -d ${object} failed")
  endif()
  string(REPLACE "\n" ";" code "${code}")
  set(in)
  foreach(line IN LISTS code)
    if(line MATCHES "^[0-9a-f]+ <([^>]+)>:$")
      set(in ${CMAKE_MATCH_1})
    elseif(in AND line MATCHES "\tcall[lw]? +\\*")
      list(APPEND pointercallers ${in})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES functions)
list(REMOVE_DUPLICATES pointercallers)
if(addressed)
  list(REMOVE_DUPLICATES addressed)
endif()
set(targets)
foreach(name IN LISTS addressed)
  if(DEFINED frame_${name})
    list(APPEND targets ${name})
  endif()
endforeach()
foreach(caller IN LISTS pointercallers)
  list(APPEND calls_${caller} ${targets})
endforeach()

# the global properties deep_NAME: the bytes of the deepest chain from
# NAME down, and chain_NAME: its functions
function(measure name)
  get_property(known GLOBAL PROPERTY deep_${name} SET)
  if(known)
    return()
  endif()
  if(visiting_${name})
    message(FATAL_ERROR "VKN.COM stack: ${name} is called again from its own callees; a recursion has no bound")
  endif()
  set(visiting_${name} TRUE)
  set(most 0)
  set(chain)
  if(DEFINED calls_${name})
    set(callees ${calls_${name}})
    list(REMOVE_DUPLICATES callees)
    foreach(callee IN LISTS callees)
      if(NOT DEFINED frame_${callee})
        continue()
      endif()
      measure(${callee})
      get_property(deep GLOBAL PROPERTY deep_${callee})
      if(deep GREATER most)
        set(most ${deep})
        get_property(chain GLOBAL PROPERTY chain_${callee})
      endif()
    endforeach()
  endif()
  math(EXPR deep "${frame_${name}} + 4 + ${most}")
  set_property(GLOBAL PROPERTY deep_${name} ${deep})
  set_property(GLOBAL PROPERTY chain_${name} ${name} ${chain})
endfunction()

if(NOT DEFINED frame_${ROOT})
  message(FATAL_ERROR "VKN.COM stack: no frame for ${ROOT}")
endif()
measure(${ROOT})
get_property(deepest GLOBAL PROPERTY deep_${ROOT})
get_property(chain GLOBAL PROPERTY chain_${ROOT})
# the chain with its names as the sources spell them (c++filt, binutils')
find_program(cxxfilt c++filt)
set(shown)
foreach(name IN LISTS chain)
  set(spelled ${name})
  if(cxxfilt)
    execute_process(COMMAND ${cxxfilt} ${name} OUTPUT_VARIABLE spelled OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "(anonymous namespace)::" "" spelled "${spelled}")
    # the parameters, with the parentheses of a pointer to an array's
    string(REGEX REPLACE "\\(([^()]|\\([^()]*\\))*\\)( const)?$" "" spelled "${spelled}")
  endif()
  list(APPEND shown "${spelled} ${frame_${name}}")
endforeach()
list(JOIN shown ", " shown)
math(EXPR left "${STACK} - ${deepest}")
message("VKN.COM stack: the deepest call chain takes ${deepest} of the ${STACK} bytes reserved, "
        "${left} to spare (at least ${MARGIN} required): ${shown}")
if(left LESS MARGIN)
  message(FATAL_ERROR "VKN.COM stack: ${left} bytes beyond the deepest call chain, under the ${MARGIN} required; "
          "reserve more stack (dosstack in CMakeLists.txt) or take less of it")
endif()
