#ifndef VKN_CONSOLE_PLATFORM_H
#define VKN_CONSOLE_PLATFORM_H

#include <cstddef>

#include "consolekind.h"

// The console's ways of the platform, one source file each:
// console-posix.cpp, console-win32.cpp and console-dos.cpp.

// Readies standard output for the run's bytes and tells how it shows
// colours. A console switched to sequences and UTF-8 is switched back at
// exit.
consolekind consoleprepare();

// Writes bytes to standard output: 0, or the system's error code (as the
// file layer's systemerror gives it) when they could not all be written.
long consolewrite(const char *bytes, std::size_t size);
// Pushes out what standard output holds: 0, or the error code.
long consoleflush();

// A console of kind attributes: set the colours for later text, clear to
// the end of the line (or the whole screen, cursor to the top left), write
// code page 437 text. Nothing is ever asked of them on POSIX.
void attributecolors(int fore, int back);
void attributeclear(bool screen, int fore, int back);
void attributewrite(const char *text);

#endif
