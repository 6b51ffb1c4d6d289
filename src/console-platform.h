#ifndef VKN_CONSOLE_PLATFORM_H
#define VKN_CONSOLE_PLATFORM_H

#include <cstddef>

// The console's ways of the platform, one source file each:
// console-posix.cpp, console-win32.cpp and console-dos.cpp.

// How a console shows colours and text: plain UTF-8 with LF line ends (a log
// or a pipe), by ANSI sequences (a terminal), by the cell attributes of a
// Windows console or a PC screen, or plain DOS text (code page 437 with CR
// LF line ends).
enum class consolekind { plain, ansi, attributes, dostext };

// Readies standard output for the run's bytes and tells how it shows
// colours. A console switched to sequences and UTF-8 is switched back at
// exit.
consolekind consoleprepare();

// Writes bytes to standard output.
void consolewrite(const char *bytes, std::size_t size);

// A console of kind attributes: set the colours for later text, clear to
// the end of the line (or the whole screen, cursor to the top left), write
// code page 437 text. Nothing is ever asked of them on POSIX.
void attributecolors(int fore, int back);
void attributeclear(bool screen, int fore, int back);
void attributewrite(const char *text);

#endif
