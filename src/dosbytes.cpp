// The byte routines of <cstring> for the DOS build, which has no C library;
// the compiler also calls memcpy and memset for copies and clears of its own.
// The long ones are the 386's string instructions, which take a byte (a
// double word for copies and fills) a clock where a loop takes several;
// es is ds in a .COM, and the direction flag is clear outside them.
#include <cstdint>
#include <cstring>

extern "C" {

void *memcpy(void *to, const void *from, size_t n) {
  void *d = to;
  size_t words = n >> 2;
  asm volatile("rep movsl %%ds:(%%esi), %%es:(%%edi)\n\t"
               "movl %[rest], %%ecx\n\t"
               "rep movsb %%ds:(%%esi), %%es:(%%edi)"
               : "+D"(d), "+S"(from), "+c"(words)
               : [rest] "rm"(n & 3)
               : "memory");
  return to;
}

void *memmove(void *to, const void *from, size_t n) {
  char *d = static_cast<char *>(to);
  const char *s = static_cast<const char *>(from);
  if (d <= s || d >= s + n)
    return memcpy(to, from, n);
  // an overlap with the copy above its source: from the last byte down
  d += n - 1;
  s += n - 1;
  asm volatile("std\n\trep movsb %%ds:(%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(d), "+S"(s), "+c"(n)
               :
               : "memory");
  return to;
}

void *memset(void *to, int c, size_t n) {
  void *d = to;
  size_t words = n >> 2;
  std::uint32_t fill = static_cast<unsigned char>(c) * 0x01010101u;
  asm volatile("rep stosl %%eax, %%es:(%%edi)\n\t"
               "movl %[rest], %%ecx\n\t"
               "rep stosb %%al, %%es:(%%edi)"
               : "+D"(d), "+c"(words)
               : "a"(fill), [rest] "rm"(n & 3)
               : "memory");
  return to;
}

int memcmp(const void *a, const void *b, size_t n) {
  if (n == 0)
    return 0;
  const unsigned char *p = static_cast<const unsigned char *>(a);
  const unsigned char *q = static_cast<const unsigned char *>(b);
  bool same;
  asm("repe cmpsb %%es:(%%edi), %%ds:(%%esi)"
      : "=@ccz"(same), "+S"(p), "+D"(q), "+c"(n)
      :
      : "memory");
  if (same)
    return 0;
  return p[-1] < q[-1] ? -1 : 1;
}

size_t strlen(const char *s) {
  const char *p = s;
  size_t n = static_cast<size_t>(-1);
  asm("repne scasb %%es:(%%edi), %%al" : "+D"(p), "+c"(n) : "a"(0) : "memory");
  return static_cast<size_t>(p - s) - 1;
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
