// The byte routines of <cstring> for the DOS build, which has no C library;
// the compiler also calls memcpy and memset for copies and clears of its own.
#include <cstring>

extern "C" {

void *memcpy(void *to, const void *from, size_t n) {
  char *d = static_cast<char *>(to);
  const char *s = static_cast<const char *>(from);
  while (n-- > 0)
    *d++ = *s++;
  return to;
}

void *memmove(void *to, const void *from, size_t n) {
  char *d = static_cast<char *>(to);
  const char *s = static_cast<const char *>(from);
  if (d < s) {
    while (n-- > 0)
      *d++ = *s++;
  } else {
    while (n-- > 0)
      d[n] = s[n];
  }
  return to;
}

void *memset(void *to, int c, size_t n) {
  unsigned char *d = static_cast<unsigned char *>(to);
  while (n-- > 0)
    *d++ = static_cast<unsigned char>(c);
  return to;
}

int memcmp(const void *a, const void *b, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(a);
  const unsigned char *q = static_cast<const unsigned char *>(b);
  for (; n > 0; n--, p++, q++)
    if (*p != *q)
      return *p < *q ? -1 : 1;
  return 0;
}

void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(s);
  for (; n > 0; n--, p++)
    if (*p == static_cast<unsigned char>(c))
      return const_cast<unsigned char *>(p);
  return nullptr;
}

size_t strlen(const char *s) {
  const char *p = s;
  while (*p != 0)
    p++;
  return static_cast<size_t>(p - s);
}

int strncmp(const char *a, const char *b, size_t n) {
  for (; n > 0; n--, a++, b++) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x != y)
      return x < y ? -1 : 1;
    if (x == 0)
      return 0;
  }
  return 0;
}

int strcmp(const char *a, const char *b) { return strncmp(a, b, static_cast<size_t>(-1)); }

char *strchr(const char *s, int c) {
  for (;; s++) {
    if (*s == static_cast<char>(c))
      return const_cast<char *>(s);
    if (*s == 0)
      return nullptr;
  }
}

char *strcpy(char *to, const char *from) {
  char *d = to;
  while ((*d++ = *from++) != 0) {
  }
  return to;
}
}
