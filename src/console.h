#ifndef VKN_CONSOLE_H
#define VKN_CONSOLE_H

#include <cstdio>
#include <string>

// The PC console the tool was written for, on standard output. On a terminal
// the colours become ANSI sequences; anywhere else (a log, a pipe) the same
// text is written plain, with LF line ends. Code page 437 bytes are written
// as UTF-8 either way.

void textcolor(int color);
void textbackground(int color);
void clrscr();
void clreol();
void cputs(const char *text);
void cprintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Where the console goes: a stream (a terminal when it is a tty), or a
// string, as a terminal or plain. Until one is chosen it is standard output.
void consoleopen(std::FILE *out);
void consolecapture(std::string *sink, bool terminal);

// One code page 437 byte, or one Unicode code point below 0x10000, appended
// as UTF-8.
void cp437toutf8(unsigned char byte, std::string &out);
void appendutf8(unsigned code, std::string &out);

#endif
