#ifndef VKN_CONSOLE_H
#define VKN_CONSOLE_H

#include <cstddef>

#include "consolekind.h"

// The PC console the tool was written for, on standard output. On a
// terminal the colours become ANSI sequences; on a Windows console that
// takes no sequences, and on a PC's screen under DOS, they become cell
// attributes; anywhere else (a log, a pipe) the same text is written plain,
// with LF line ends. Code page 437 bytes are shown as their Unicode
// characters (UTF-8 on a stream). DOS writes a log as DOS text: the code
// page 437 bytes themselves, with CR LF line ends. With NO_COLOR set and
// not empty no colours are shown, though the screen is still cleared; on a
// terminal with TERM=dumb the text is written as to a pipe.

// Text colour 0-15 and background 0-7 for what is written next.
void textcolor(int color);
void textbackground(int color);
// Clears the whole screen, cursor to the top left, in the current colours.
void clrscr();
// Clears from the cursor to the end of its line in the current colours.
void clreol();
// Writes code page 437 text: CR returns to the first column, LF moves down.
void cputs(const char *text);
// The same with a printf format.
void cprintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Where the console goes: standard output, or a sink that takes the bytes a
// console of kind how (not attributes) would get, with its context (a null
// sink drops them). Until one is chosen it is standard output.
// consolerelease ends a capture: the console goes back where it went before
// it. Captures nest four deep.
typedef void (*consolesink)(void *context, const char *bytes, std::size_t size);
void consoleopen();
void consolecapture(consolesink sink, void *context, consolekind how);
void consolerelease();

// At the end of the run: pushes out what standard output still holds and
// tells whether every byte the console sent there went out; when one did
// not, code gets the system's error code for why (as the file layer's
// systemerror gives it).
bool consolefinish(long *code);
// Pushes out what standard output holds now, before bytes that reach the
// same stream another way (a screen written in place to /dev/stdout); a
// failure is kept for consolefinish. Nothing while captured.
void consolepush();

// Readies standard output for a program that writes its own bytes to it, as
// consoleopen readies it: no LF to CR LF on any platform, a Windows console
// switched to sequences and UTF-8 until exit. True when it shows colours.
bool streamprepare();
// Writes such a program's bytes to standard output as they are, past any
// capture; a write that fails is told by consolefinish, as the console's
// own.
void streamwrite(const char *bytes, std::size_t size);

#endif
