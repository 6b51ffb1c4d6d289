// BYTES.COM, built with VKN.COM, and the same source built natively: the
// byte routines of <cstring> on a table of lengths, alignments and places,
// one line of results a case. The DOS suite (packaging/check-dos.sh) holds
// the DOS build's lines, from src/dosbytes.cpp and the inline memchr of
// cmake/dos-include/cstring, to the C library's.
#include <cstddef>
#include <cstring>

#if defined(VKN_DOS)
#include "doscalls.h"
#else
#include <unistd.h>
#endif

namespace {

char line[512];
std::size_t used = 0;

void put(const char *text) {
  std::size_t n = std::strlen(text);
  std::memcpy(line + used, text, n);
  used += n;
}

void number(long value) {
  char digits[16];
  int n = 0;
  bool negative = value < 0;
  unsigned long u = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  line[used++] = ' ';
  if (negative)
    line[used++] = '-';
  while (n > 0)
    line[used++] = digits[--n];
}

void endline() {
  line[used++] = '\r';
  line[used++] = '\n';
#if defined(VKN_DOS)
  unsigned done;
  dos::write(dos::standardoutput, line, static_cast<unsigned>(used), &done);
#else
  if (write(1, line, used) != static_cast<long>(used))
    _exit(1);
#endif
  used = 0;
}

// a sum over the area that tells every byte's value and place
long sum(const unsigned char *p, std::size_t n) {
  long s = 0;
  for (std::size_t i = 0; i < n; i++)
    s = (s * 31 + p[i] + 1) % 1000003;
  return s;
}

unsigned char area[96];
unsigned char other[96];

void fill() {
  for (std::size_t i = 0; i < sizeof area; i++) {
    area[i] = static_cast<unsigned char>(i * 7 + 1);
    other[i] = static_cast<unsigned char>(i * 7 + 1);
  }
}

long place(const void *found, const void *base) {
  return found == nullptr ? -1 : static_cast<const unsigned char *>(found) - static_cast<const unsigned char *>(base);
}

}  // namespace

int main(int, char **) {
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63};
  for (std::size_t offset = 0; offset < 4; offset++) {
    for (std::size_t n : lengths) {
      // memchr: the byte before, at each end, in the middle, after, and
      // one that takes its value from the low byte of c
      fill();
      unsigned char *p = area + offset;
      put("memchr");
      number(static_cast<long>(offset));
      number(static_cast<long>(n));
      const std::size_t at[] = {0, n / 2, n > 0 ? n - 1 : 0, n};
      for (std::size_t k : at) {
        area[offset + k] = 0xfe;
        number(place(std::memchr(p, 0xfe, n), p));
        number(place(std::memchr(p, 0x1fe, n), p));
        area[offset + k] = static_cast<unsigned char>((offset + k) * 7 + 1);
      }
      endline();

      // memset and memcpy, the bytes around them left alone
      fill();
      std::memset(area + offset + 1, 0x5a, n);
      put("memset");
      number(static_cast<long>(offset));
      number(static_cast<long>(n));
      number(sum(area, sizeof area));
      fill();
      std::memcpy(area + offset + 1, other + 20 + offset, n);
      put(" memcpy");
      number(sum(area, sizeof area));
      // memmove both ways over itself
      fill();
      std::memmove(area + offset + 3, area + offset, n);
      put(" up");
      number(sum(area, sizeof area));
      fill();
      std::memmove(area + offset, area + offset + 3, n);
      put(" down");
      number(sum(area, sizeof area));
      fill();
      std::memmove(area + offset, area + offset, n);
      put(" still");
      number(sum(area, sizeof area));
      endline();

      // memcmp: equal, and a difference at each end either way; strlen
      fill();
      put("memcmp");
      number(static_cast<long>(offset));
      number(static_cast<long>(n));
      number(std::memcmp(area + offset, other + offset, n));
      if (n > 0) {
        const std::size_t ends[] = {0, n - 1};
        for (std::size_t k : ends) {
          other[offset + k] = static_cast<unsigned char>(other[offset + k] + 0x80);
          int c = std::memcmp(area + offset, other + offset, n);
          number(c < 0 ? -1 : c > 0);
          c = std::memcmp(other + offset, area + offset, n);
          number(c < 0 ? -1 : c > 0);
          other[offset + k] = area[offset + k];
        }
      }
      area[offset + n] = 0;
      put(" strlen");
      number(static_cast<long>(std::strlen(reinterpret_cast<char *>(area + offset))));
      endline();
    }
  }
  return 0;
}
