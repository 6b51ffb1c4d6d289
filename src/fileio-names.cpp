// The temporary names of the file systems with long names (POSIX and
// Windows): the target's own name, a mark and a suffix closed by a tilde,
// which keeps them apart from the backups a sysop names by hand
// (QUOTE.ANS.vkn-sunday) and from editors' (QUOTE.ANS~, QUOTE.ANS.~1~).
// The sweep of leftovers matches that form alone: the tilde-less .vkn- and
// six letters or digits of earlier builds is a sysop's name as often as a
// leftover, and is kept.
#include <chrono>
#include <cstring>

#include "fileio.h"
#include "filesys.h"

namespace {

const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char mark[] = ".vkn~";
const std::size_t marksize = sizeof mark - 1;
const int suffixsize = 6;
const char endmark = '~';

// Six letters and digits, different at every call: a clock reading and a
// count. Other processes making names at the same moment are told apart by
// the exclusive create that follows.
void suffix(char *out) {
  static unsigned long long counter = 0;
  unsigned long long ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long x = (ticks ^ (++counter * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
  x ^= x >> 31;
  for (int i = 0; i < suffixsize; i++, x /= 36)
    out[i] = digits[x % 36];
  out[suffixsize] = 0;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

void uniquename(const char *base, char *name) {
  std::size_t n = std::strlen(base);
  std::memcpy(name, base, n);
  name[n] = '.';
  suffix(name + n + 1);
}

void temporaryname(const char *target, char *name) {
  std::size_t n = std::strlen(target);
  std::memcpy(name, target, n);
  std::memcpy(name + n, mark, marksize);
  suffix(name + n + marksize);
  name[n + marksize + suffixsize] = endmark;
  name[n + marksize + suffixsize + 1] = 0;
}

bool istemporary(const char *name, const char *base, bool anycase) {
  for (; *base != 0; name++, base++)
    if (*name != *base && (!anycase || lower(*name) != lower(*base)))
      return false;
  if (std::strncmp(name, mark, marksize) != 0)
    return false;
  name += marksize;
  for (int i = 0; i < suffixsize; i++)
    if (name[i] == 0 || std::strchr(digits, name[i]) == nullptr)
      return false;
  return name[suffixsize] == endmark && name[suffixsize + 1] == 0;
}

