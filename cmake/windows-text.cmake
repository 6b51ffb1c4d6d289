# cmake -DIN=FILE -DOUT=FILE [-DGROFF=groff] -P cmake/windows-text.cmake
#
# Writes the text of IN to OUT with DOS line ends, for the Windows ZIP.
# With GROFF, IN is a man page and the text is groff's plain rendering of
# it, without bold, underline or hyphenation. The text holds no NUL byte.
# Run by the Windows build for the ZIP's texts, whose line ends
# packaging/check-windows.sh checks, and by the DOS build for VKNDOS.TXT
# beside VKN.COM, which packaging/check-dos.sh checks.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rHY=0 ${IN}
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff could not format ${IN}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
