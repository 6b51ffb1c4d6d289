#ifndef VKN_CONSOLE_PLATFORM_H
#define VKN_CONSOLE_PLATFORM_H

#include <cstdio>

// The console's ways of the platform, one source file each:
// console-posix.cpp and console-win32.cpp.

// How a console shows colours: not at all (a log or a pipe), by ANSI
// sequences (a terminal), or by the cell attributes of a Windows console
// that takes no sequences.
enum class consolekind { plain, ansi, attributes };

// Readies out for the run's bytes and tells how it shows colours. A
// console switched to sequences and UTF-8 is switched back at exit.
consolekind consoleprepare(std::FILE *out);

// A console of kind attributes: set the colours for later text, clear to
// the end of the line (or the whole screen, cursor to the top left), write
// code page 437 text. Nothing is ever asked of them on other platforms.
void attributecolors(int fore, int back);
void attributeclear(bool screen, int fore, int back);
void attributewrite(const char *text);

#endif
