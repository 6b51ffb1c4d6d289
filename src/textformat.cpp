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
