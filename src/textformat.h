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

#endif
