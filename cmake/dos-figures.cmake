# Prints VKN.COM's layout from the linker's map: code, data, buffers and
# stack in the program's 64 KB segment.
# Usage: cmake -DMAP=VKN.map -DCOM=VKN.COM -DSTACK=bytes -P dos-figures.cmake
file(STRINGS ${MAP} lines)
foreach(line IN LISTS lines)
  # the output sections: VMA LMA Size Align Out
  if(line MATCHES "^ +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+) +[0-9]+ (\\.[a-z.]+)$")
    math(EXPR size "0x${CMAKE_MATCH_2}")
    math(EXPR start${CMAKE_MATCH_3} "0x${CMAKE_MATCH_1}")
    set(size${CMAKE_MATCH_3} ${size})
  elseif(line MATCHES "stacktop = (0x[0-9a-f]+)")
    math(EXPR top "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(SIZE ${COM} file)
math(EXPR data "${size.rodata} + ${size.data}")
math(EXPR bssend "${start.bss} + ${size.bss}")
math(EXPR free "${top} - ${STACK} - ${bssend}")
message("VKN.COM: ${file} bytes: code ${size.text}, data ${data}; in memory beyond the file: "
        "buffers ${size.bss}, stack ${STACK}; ${free} bytes of the 64 KB segment left over")
