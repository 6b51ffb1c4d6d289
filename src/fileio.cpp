#include "fileio.h"

#include <cstdarg>
#include <cstring>

#include "filesys.h"
#include "textformat.h"


namespace {

std::size_t least(std::size_t a, std::size_t b) { return a < b ? a : b; }

bool whitespace(int c) { return (c >= 9 && c <= 13) || c == ' '; }

int skipwhitespace(textinput &f) {
  int c;
  while ((c = f.peekbyte()) >= 0 && whitespace(c))
    f.getbyte();
  return c;
}

filefault fault;

}  // namespace

const filefault &lastfault() { return fault; }

void copyname(char *to, std::size_t size, const char *from) {
  std::size_t n = std::strlen(from);
  if (n >= size)
    n = size - 1;
  std::memcpy(to, from, n);
  to[n] = 0;
}

void notefault(const char *path) { notefault(path, systemerror()); }

void notefault(const char *path, long code) {
  copyname(fault.path, sizeof fault.path, path);
  fault.code = code;
}

void clearfault() {
  fault.path[0] = 0;
  fault.code = 0;
}

void faultreason(long code, char *text, std::size_t size) { systemreason(code, text, size); }

bool textinput::open(const char *path) {
  close();
  clearfault();
  bad = false;
  stoppedatsub = false;
  copyname(name, sizeof name, path);
  file = openinput(path, &absent);
  if (file == nofile) {
    notefault(path);
    return false;
  }
  ended = false;
  pos = end = 0;
  return true;
}

void textinput::close() {
  if (file != nofile)
    closefile(file);
  file = nofile;
  ended = true;
  pos = end = 0;
}

bool textinput::fill() {
  if (ended)
    return false;
  long got = readinput(file, buffer, sizeof buffer);
  if (got < 0) {
    notefault(name);
    bad = true;
    ended = true;
    return false;
  }
  std::size_t n = static_cast<std::size_t>(got);
  if (n == 0) {
    ended = true;
    return false;
  }
  if (const void *sub = std::memchr(buffer, SUB, n)) {
    rawpos = static_cast<const char *>(sub) - buffer + 1;
    rawend = n;
    n = static_cast<const char *>(sub) - buffer;
    ended = true;
    stoppedatsub = true;
  }
  pos = 0;
  end = n;
  return n > 0;
}

bool textinput::beyond(const char **run, std::size_t *size) {
  if (!stoppedatsub || file == nofile || pos != end)
    return false;
  if (rawpos == rawend) {
    rawpos = 0;
    long got = readinput(file, buffer, sizeof buffer);
    if (got < 0)
      bad = true;
    rawend = got > 0 ? static_cast<std::size_t>(got) : 0;
    pos = end = 0;
    if (rawend == 0)
      return false;
  }
  *run = buffer + rawpos;
  *size = rawend - rawpos;
  rawpos = rawend;
  return true;
}

int textinput::getpiece(char *piece, int capacity) {
  std::size_t n = 0;
  const std::size_t most = capacity > 0 ? capacity - 1 : 0;
  while (n < most && (pos < end || fill())) {
    const char *p = buffer + pos;
    std::size_t span = least(end - pos, most - n);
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

namespace {

// the outputs open now, for a fatal report to discard: a run has at most
// two open at once
textoutput *openoutputs[4];

void enrol(textoutput *output) {
  for (textoutput *&slot : openoutputs)
    if (slot == nullptr) {
      slot = output;
      return;
    }
}

void unenrol(textoutput *output) {
  for (textoutput *&slot : openoutputs)
    if (slot == output)
      slot = nullptr;
}

}  // namespace

void discardoutputs() {
  for (textoutput *output : openoutputs)
    if (output != nullptr)
      output->discard();
}

bool textoutput::open(const char *path, bool durable) {
  discard();
  clearfault();
  copyname(name, sizeof name, path);
  failed = false;
  error = 0;
  used = 0;
  this->durable = durable;
  preparewrites();
  unsigned mode;
  switch (placement(path, target, &mode)) {
    case place::byrename:
      file = createtemporary(target, mode, temporary);
      if (file == nofile)
        temporary[0] = 0;
      break;
    case place::inplace:
      file = openinplace(path);
      break;
    case place::dangling:
    case place::unknown:
      notefault(path);
      return false;
  }
  if (file == nofile) {
    notefault(path);
    return false;
  }
  enrol(this);
  return true;
}

bool textoutput::open(textsink sink, void *context) {
  discard();
  failed = false;
  used = 0;
  this->sink = sink;
  this->context = context;
  return true;
}

void textoutput::flush() {
  if (sink != nullptr) {
    sink(context, buffer, used);
    used = 0;
    return;
  }
  if (used > 0 && !writeoutput(file, buffer, used))
    fault();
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
      std::size_t n = least(static_cast<std::size_t>(segment - data), sizeof buffer - used);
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
  int n = vformattext(text, sizeof text, format, args);
  va_end(args);
  if (n < 0)
    failed = true;
  else
    write(text, n);
}

bool textoutput::close() {
  if (sink != nullptr) {
    flush();
    sink = nullptr;
    return !failed;
  }
  if (file == nofile)
    return false;
  unenrol(this);
  flush();
  const bool renaming = temporary[0] != 0;
  // a device is written in place and never flushed
  if (durable && renaming && !failed && !syncfile(file))
    fault();
  // between the close and the rename the file is still held: complete,
  // it is no leftover
  std::intptr_t kept = renaming ? keeptemporary(file) : -1;
  if (!closefile(file))
    fault();
  file = nofile;
  if (renaming) {
    if (!failed && !replacefile(temporary, target))
      fault();
    if (failed)
      removefile(temporary);
    else if (durable && !syncfolder(target))
      fault();
    releasetemporary(kept);
    temporary[0] = 0;
  }
  // told now, since other files may have been opened since the write
  if (error != 0)
    notefault(name, error);
  return !failed;
}

void textoutput::fault() {
  if (!failed)
    error = systemerror();
  failed = true;
}

void textoutput::discard() {
  sink = nullptr;
  unenrol(this);
  if (file != nofile)
    closefile(file);
  file = nofile;
  if (temporary[0] != 0)
    removefile(temporary);
  temporary[0] = 0;
}

outputplace outputtarget(const char *path, char *target) {
  clearfault();
  unsigned mode;
  switch (placement(path, target, &mode)) {
    case place::byrename:
    case place::inplace:
      return outputplace::file;
    case place::dangling:
      return outputplace::nothing;
    case place::unknown:
      break;
  }
  notefault(path);
  return outputplace::unknown;
}

void removeleftovers(const char *const *paths, int count) {
  char targets[mostleftovers][linkpathsize];
  const char *found[mostleftovers];
  int n = 0;
  for (int i = 0; i < count && n < mostleftovers; i++) {
    unsigned mode;
    if (placement(paths[i], targets[n], &mode) == place::byrename)
      found[n] = targets[n], n++;
  }
  removedeadtemporaries(found, n);
}

namespace {

// the lock held now, for a fatal report to let go of: a run takes one
filelock *heldlock = nullptr;

}  // namespace

void releaselocks() {
  if (heldlock != nullptr)
    heldlock->unlock();
}

bool filelock::lock(const char *path) {
  unlock();
  // a lock still busy at the end of the wait is no failure of the system
  clearfault();
  if (!openlock(path, &handle))
    return true;
  // short pauses first: a run holds the lock for a few milliseconds
  unsigned waited = 0;
  unsigned step = 1;
  for (;;) {
    switch (trylock(handle)) {
      case lockstate::held:
        heldlock = this;
        return true;
      case lockstate::none:
        unlock();
        return true;
      case lockstate::busy:
        break;
    }
    if (waited >= lockwait) {
      unlock();
      return false;
    }
    waitfor(step);
    waited += step;
    step = step < 10 ? step * 2 : 20;
  }
}

void filelock::unlock() {
  if (heldlock == this)
    heldlock = nullptr;
  closelock(handle);
  handle = -1;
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
