#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstring>

#include "filesys.h"

namespace {

bool whitespace(int c) { return (c >= 9 && c <= 13) || c == ' '; }

int skipwhitespace(textinput &f) {
  int c;
  while ((c = f.peekbyte()) >= 0 && whitespace(c))
    f.getbyte();
  return c;
}

}  // namespace

bool textinput::open(const char *path) {
  close();
  bad = false;
  stoppedatsub = false;
  file = std::fopen(path, "rb");
  absent = file == nullptr && errno == ENOENT;
  if (file == nullptr)
    return false;
  if (isfolder(file)) {
    std::fclose(file);
    file = nullptr;
    return false;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  ended = false;
  pos = end = 0;
  return true;
}

void textinput::close() {
  if (file != nullptr)
    std::fclose(file);
  file = nullptr;
  ended = true;
  pos = end = 0;
}

bool textinput::fill() {
  if (ended)
    return false;
  std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
  if (std::ferror(file)) {
    bad = true;
    ended = true;
    return false;
  }
  if (n == 0) {
    ended = true;
    return false;
  }
  if (const void *sub = std::memchr(buffer, SUB, n)) {
    n = static_cast<const char *>(sub) - buffer;
    ended = true;
    stoppedatsub = true;
  }
  pos = 0;
  end = n;
  return n > 0;
}

int textinput::getpiece(char *piece, int capacity) {
  std::size_t n = 0;
  const std::size_t most = capacity > 0 ? capacity - 1 : 0;
  while (n < most && (pos < end || fill())) {
    const char *p = buffer + pos;
    std::size_t span = std::min(end - pos, most - n);
    const void *lf = std::memchr(p, LF, span);
    if (lf != nullptr)
      span = static_cast<const char *>(lf) - p + 1;
    const void *cr = std::memchr(p, CR, span);
    if (cr != nullptr)
      span = static_cast<const char *>(cr) - p;
    std::memcpy(piece + n, p, span);
    n += span;
    pos += span;
    if (cr != nullptr)
      pos++;
    else if (lf != nullptr)
      break;
  }
  if (capacity > 0)
    piece[n] = 0;
  return static_cast<int>(n);
}

int textinput::slowpiece() {
  char piece[piecesize + 1];
  if (getpiece(piece, sizeof piece) == 0)
    return -1;
  return static_cast<unsigned char>(piece[0]);
}

long textinput::skipseparators(int sep, long count) {
  const char separator = static_cast<char>(sep);
  const bool plain = separator != LF && separator != CR;
  long passed = 0;
  while (passed < count && (pos < end || fill())) {
    // pos is always where a piece begins
    const char *p = buffer + pos;
    const char *found = nullptr;
    if (plain) {
      found = *p == separator
                  ? p
                  : static_cast<const char *>(std::memchr(p + 1, separator, end - pos - 1));
      // No piece between here and the next separator byte can begin with
      // one, so jump: to it when it begins a line, else to its line.
      const char *to = found != nullptr ? found : buffer + end;
      if (to == p || to[-1] == LF) {
        pos = to - buffer;
        if (found != nullptr) {
          // most separator lines are the separator alone
          const char *stop = buffer + end;
          if (found + 1 < stop && found[1] == LF)
            pos += 2;
          else if (found + 2 < stop && found[1] == CR && found[2] == LF)
            pos += 3;
          else
            skippiece();
          passed++;
        }
        continue;
      }
      const char *lf = to;
      while (lf > p && *--lf != LF) {
      }
      if (*lf == LF) {
        pos = lf + 1 - buffer;
        continue;
      }
    }
    // a piece that may not begin a line, or a separator that is a line end
    if (skippiece() == sep)
      passed++;
  }
  return passed;
}

bool textinput::getrun(const char **run, std::size_t *size) {
  for (;;) {
    if (pos == end && !fill())
      return false;
    const char *p = buffer + pos;
    const void *cr = std::memchr(p, CR, end - pos);
    std::size_t n = cr != nullptr ? static_cast<const char *>(cr) - p : end - pos;
    pos += n;
    if (cr != nullptr)
      pos++;
    if (n > 0) {
      *run = p;
      *size = n;
      return true;
    }
  }
}

std::string uniquename(const std::string &base) {
  // a clock reading and a count: other processes making names at the same
  // moment are told apart by the exclusive create that follows
  static unsigned long long counter = 0;
  unsigned long long ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long x = (ticks ^ (++counter * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
  x ^= x >> 31;
  const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = base + ".";
  for (int i = 0; i < 6; i++, x /= 36)
    name += digits[x % 36];
  return name;
}

bool textoutput::open(const char *path, bool durable) {
  discard();
  failed = false;
  used = 0;
  target = path;
  this->durable = durable;
  unsigned mode;
  switch (placement(path, &mode)) {
    case place::byrename:
      file = createtemporary(target, mode, &temporary);
      if (file == nullptr)
        temporary.clear();
      break;
    case place::inplace:
      file = std::fopen(path, "wb");
      break;
    case place::unknown:
      return false;
  }
  if (file == nullptr)
    return false;
  std::setvbuf(file, nullptr, _IONBF, 0);
  return true;
}

void textoutput::flush() {
  if (used > 0 && std::fwrite(buffer, 1, used, file) != used)
    failed = true;
  used = 0;
}

void textoutput::write(const char *data, std::size_t size) {
  const char *stop = data + size;
  while (data < stop) {
    const void *lf = std::memchr(data, LF, stop - data);
    const char *segment = lf != nullptr ? static_cast<const char *>(lf) : stop;
    while (data < segment) {
      if (used == sizeof buffer)
        flush();
      std::size_t n = std::min<std::size_t>(segment - data, sizeof buffer - used);
      std::memcpy(buffer + used, data, n);
      used += n;
      data += n;
    }
    if (lf != nullptr) {
      if (used + 2 > sizeof buffer)
        flush();
      buffer[used++] = CR;
      buffer[used++] = LF;
      data++;
    }
  }
}

void textoutput::print(const char *format, ...) {
  char text[256];
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text)
    failed = true;
  else
    write(text, n);
}

bool textoutput::close() {
  if (file == nullptr)
    return false;
  flush();
  // a device is written in place and never flushed
  if (durable && !temporary.empty() && !failed && !syncfile(file))
    failed = true;
  if (std::fclose(file) != 0)
    failed = true;
  file = nullptr;
  if (!temporary.empty()) {
    if (!failed && !replacefile(temporary.c_str(), target.c_str()))
      failed = true;
    if (failed)
      std::remove(temporary.c_str());
    else if (durable && !syncfolder(target))
      failed = true;
    temporary.clear();
  }
  return !failed;
}

void textoutput::discard() {
  if (file != nullptr)
    std::fclose(file);
  file = nullptr;
  if (!temporary.empty())
    std::remove(temporary.c_str());
  temporary.clear();
}

void copytext(textinput &in, textoutput &out) {
  const char *run;
  std::size_t size;
  while (in.getrun(&run, &size))
    out.write(run, size);
}

int readinteger(textinput &f, std::int16_t *value) {
  int c = skipwhitespace(f);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    f.getbyte();
    c = f.peekbyte();
  }
  if (c < '0' || c > '9')
    return 0;
  std::uint16_t number = 0;
  while ((c = f.peekbyte()) >= '0' && c <= '9') {
    number = static_cast<std::uint16_t>(number * 10 + (c - '0'));
    f.getbyte();
  }
  if (negative)
    number = static_cast<std::uint16_t>(0u - number);
  *value = static_cast<std::int16_t>(number);
  return 1;
}

int readword(textinput &f, char *word, bool *cut) {
  int c = skipwhitespace(f);
  if (c < 0)
    return 0;
  int n = 0;
  while (n < wordwidth && (c = f.peekbyte()) >= 0 && !whitespace(c))
    word[n++] = static_cast<char>(f.getbyte());
  word[n] = 0;
  if (cut != nullptr)
    *cut = n == wordwidth && (c = f.peekbyte()) >= 0 && !whitespace(c);
  return 1;
}

int readcharacter(textinput &f, char *c) {
  int byte = f.getbyte();
  if (byte < 0)
    return 0;
  *c = static_cast<char>(byte);
  return 1;
}

int fnewline(textinput &f) {
  int c;
  while ((c = f.getbyte()) >= 0)
    if (c == LF)
      return LF;
  return -1;
}
