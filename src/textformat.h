#ifndef VKN_TEXTFORMAT_H
#define VKN_TEXTFORMAT_H

#include <cstdarg>
#include <cstddef>

// The program's own printf, so that every build formats alike and none
// needs a C library for it. It knows what the program's texts use: %d and
// %u of an int, %ld of a long, %s, %c and %%, each with an optional '-'
// (left-aligned) and a width, which * takes from the arguments.

// Writes the text and a NUL into text; returns its length, or -1 when it
// does not fit in size bytes or the format asks for something unknown.
int formattext(char *text, std::size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int vformattext(char *text, std::size_t size, const char *format, std::va_list args);

// Bytes from outside (a kit's paths and lines) made fit for a message, so
// that none acts on the terminal it reaches: a C0 control byte and DEL in
// caret notation (^[ for ESC, ^? for DEL); a C1 control, in either form,
// and a byte that is no UTF-8 character by its value (\x9B); a whole UTF-8
// character from U+00A0 on, and all else, as it is. On DOS, whose console
// shows code page 437, and on Windows, whose texts are in its ANSI code
// page, only the C0 controls and DEL. Writes what bytes of
// length become into text, as many whole characters as fit in size bytes,
// and a NUL; returns how many of the bytes it took (all of them when size
// is more than 4 * length).
std::size_t printabletext(char *text, std::size_t size, const char *bytes, std::size_t length);

#endif
