#ifndef VKN_PCTEXT_H
#define VKN_PCTEXT_H

#include <cstdint>

// The PC colour text mode's two tables, for the screen file and the console
// alike: its colour codes as ANSI values, and code page 437 as Unicode.

// The ANSI intensity (0, or 1 for the bright colours) and foreground (30-37)
// of text colour code 0-15, and the ANSI background (40-47) of background
// code 0-7. The caller keeps the codes in range.
struct ansiforeground {
  std::int16_t bold;
  std::int16_t fore;
};
ansiforeground ansifore(int code);
std::int16_t ansiback(int code);

// The Unicode code point of a code page 437 byte.
unsigned cp437tounicode(unsigned char byte);
// One code page 437 byte, or one Unicode code point below 0x10000, as UTF-8
// into out (room for 3 bytes); returns how many bytes.
int cp437toutf8(unsigned char byte, char *out);
int utf8(unsigned code, char *out);

#endif
