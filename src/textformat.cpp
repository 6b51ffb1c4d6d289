#include "textformat.h"

namespace {

struct textsink {
  char *text;
  std::size_t size;
  std::size_t used;
  bool full;

  void put(char c) {
    if (used + 1 < size)
      text[used++] = c;
    else
      full = true;
  }
  void pad(int n) {
    for (; n > 0; n--)
      put(' ');
  }
  // a field of width columns, right-aligned unless left
  void field(const char *s, int length, int width, bool left) {
    if (!left)
      pad(width - length);
    for (int i = 0; i < length; i++)
      put(s[i]);
    if (left)
      pad(width - length);
  }
  // The text ended with a NUL, whatever came of it: its length, or -1 when
  // it was cut or refused.
  int finish(bool refused) {
    if (size > 0)
      text[used] = 0;
    return refused || full ? -1 : static_cast<int>(used);
  }
};

// The decimal digits of value, a minus sign first when negative, into
// digits; returns how many.
int decimal(long value, bool isunsigned, char *digits) {
  unsigned long magnitude = isunsigned || value >= 0 ? static_cast<unsigned long>(value)
                                                     : 0ul - static_cast<unsigned long>(value);
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  int length = 0;
  if (!isunsigned && value < 0)
    digits[length++] = '-';
  while (n > 0)
    digits[length++] = reversed[--n];
  return length;
}

}  // namespace

int vformattext(char *text, std::size_t size, const char *format, std::va_list args) {
  textsink out{text, size, 0, size == 0};
  for (const char *p = format; *p != 0; p++) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    p++;
    bool left = *p == '-';
    if (left)
      p++;
    int width = 0;
    if (*p == '*') {
      // the width from the arguments, negative for left-aligned
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      p++;
    }
    for (; *p >= '0' && *p <= '9'; p++)
      width = width * 10 + (*p - '0');
    bool islong = *p == 'l';
    if (islong)
      p++;
    char digits[24];
    switch (*p) {
      case 'd':
      case 'u': {
        bool isunsigned = *p == 'u';
        if (islong && isunsigned)
          return out.finish(true);
        long value = islong ? va_arg(args, long)
                     : isunsigned ? static_cast<long>(va_arg(args, unsigned))
                                  : static_cast<long>(va_arg(args, int));
        out.field(digits, decimal(value, isunsigned, digits), width, left);
        break;
      }
      case 's': {
        const char *s = va_arg(args, const char *);
        int length = 0;
        while (s[length] != 0)
          length++;
        out.field(s, length, width, left);
        break;
      }
      case 'c':
        digits[0] = static_cast<char>(va_arg(args, int));
        out.field(digits, 1, width, left);
        break;
      case '%':
        out.put('%');
        break;
      default:
        return out.finish(true);
    }
  }
  return out.finish(false);
}

int formattext(char *text, std::size_t size, const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  int n = vformattext(text, size, format, args);
  va_end(args);
  return n;
}

#if defined(VKN_DOS) || defined(_WIN32)
// DOS's console shows code page 437, and Windows' texts (paths, the
// system's messages) are in its ANSI code page: neither has C1 controls
// or UTF-8, so the C0 controls and DEL alone act on the console (ESC
// through ANSI.SYS, or a Windows console's VT mode), and they alone are
// escaped, in the fewest bytes of code.
std::size_t printabletext(char *text, std::size_t size, const char *bytes, std::size_t length) {
  char *out = text;
  const char *at = bytes;
  for (const char *end = bytes + length; at < end; at++) {
    char c = *at;
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (static_cast<std::size_t>(out - text) + control + 1 >= size)
      break;
    if (control) {
      *out++ = '^';
      c ^= 0x40;
    }
    *out++ = c;
  }
  if (size > 0)
    *out = 0;
  return static_cast<std::size_t>(at - bytes);
}
#else
std::size_t printabletext(char *text, std::size_t size, const char *bytes, std::size_t length) {
  static const char hex[] = "0123456789ABCDEF";
  std::size_t used = 0, at = 0;
  while (at < length) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    char escaped[4] = {'^', static_cast<char>(c ^ 0x40), hex[c >> 4], hex[c & 15]};
    const char *shown = bytes + at;
    std::size_t taken = 1, width = 1;
    if (c < 0x20 || c == 0x7f) {
      shown = escaped;
      width = 2;
    } else if (c >= 0x80) {
      // the lead byte's length, and the range of the byte after it that
      // leaves out C1 controls, overlong forms, surrogates and codes past
      // U+10FFFF
      taken = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
      unsigned low = c == 0xc2 || c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
      const unsigned high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
      bool whole = taken > 0 && taken <= length - at;
      for (std::size_t k = 1; whole && k < taken; k++, low = 0x80) {
        const unsigned next = static_cast<unsigned char>(bytes[at + k]);
        whole = next >= low && next <= (k == 1 ? high : 0xbf);
      }
      width = taken;
      if (!whole) {
        escaped[0] = '\\';
        escaped[1] = 'x';
        shown = escaped;
        taken = 1;
        width = 4;
      }
    }
    if (used + width >= size)
      break;
    for (std::size_t k = 0; k < width; k++)
      text[used++] = shown[k];
    at += taken;
  }
  if (size > 0)
    text[used] = 0;
  return at;
}
#endif
