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
  fault.own[0] = 0;
}

void notefault(const char *path, const char *reason) {
  notefault(path, ownfault);
  copyname(fault.own, sizeof fault.own, reason);
}

void clearfault() {
  fault.path[0] = 0;
  fault.code = 0;
  fault.own[0] = 0;
}

void faultreason(long code, char *text, std::size_t size) {
  if (code == ownfault)
    copyname(text, size, fault.own);
  else
    systemreason(code, text, size);
}

namespace {

// Why a run refuses a file of that kind.
const char *refusal(nodekind kind) {
  switch (kind) {
    case nodekind::fifo:
      return "a FIFO, not a regular file";
    case nodekind::socket:
      return "a socket, not a regular file";
    case nodekind::device:
      return "a device, not a regular file";
    default:
      return nullptr;
  }
}

}  // namespace

bool textinput::open(const char *path) {
  close();
  clearfault();
  bad = false;
  stoppedatsub = false;
  copyname(name, sizeof name, path);
  nodekind kind;
  file = openinput(path, &absent, &kind);
  if (file == nofile) {
    if (const char *why = refusal(kind))
      notefault(path, why);
    else
      notefault(path);
    return false;
  }
  ended = false;
  pos = end = 0;
  return true;
}

#if !defined(VKN_DOS)
bool textinput::open(const outputspot &at) {
  close();
  clearfault();
  bad = false;
  stoppedatsub = false;
  copyname(name, sizeof name, at.name);
  nodekind kind;
  file = openinputat(at, &absent, &kind);
  if (file == nofile) {
    notefault(at.name);
    return false;
  }
  ended = false;
  pos = end = 0;
  return true;
}
#endif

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
  blocks++;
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
    std::size_t stop = pos;
    if (plain) {
      const char *p = buffer + pos;
      const char *found =
          *p == separator ? p
                          : static_cast<const char *>(std::memchr(p + 1, separator, end - pos - 1));
      // No piece between here and the next separator byte can begin with
      // one: jump to it when it begins a line, or to the block's end when
      // the block ends a line.
      const char *to = found != nullptr ? found : buffer + end;
      if (to == p || to[-1] == LF) {
        pos = to - buffer;
        if (found != nullptr) {
          // most separator lines are the separator alone
          const char *last = buffer + end;
          if (found + 1 < last && found[1] == LF)
            pos += 2;
          else if (found + 2 < last && found[1] == CR && found[2] == LF)
            pos += 3;
          else
            skippiece();
          passed++;
        }
        continue;
      }
      stop = to - buffer;
    }
    // Else a piece at a time up to there, as long as this block lasts: the
    // separator byte may be inside a line, or begin a piece after a CR or
    // in a long line.
    const unsigned long block = blocks;
    do {
      if (skippiece() == sep)
        passed++;
    } while (passed < count && pos < stop && blocks == block);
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

namespace {

// The files a run reads, by identity, which no output may write over
// (keepinputs); and the outputs it has completed, which no other output
// may either, each with the path it was written by. DOS, which has no
// links and runs one program at a time, keeps none: its canonical names
// would take more of its one segment than the stack can spare, and its
// outputs are compared with its inputs once, before anything is written.
#if defined(VKN_DOS)
bool isinput(const fileid &) { return false; }
bool takenspot(const outputspot &, const char *) { return false; }
void keepwritten(const char *, const fileid &) {}
#else
const int mostkept = 6;
fileid keptinputs[mostkept];
// held open for the run: a number the file system gave a file stays that
// file's while it is open, even once a rename has taken its name
filehandle keptfiles[mostkept];
int keptcount = 0;
struct writtenfile {
  fileid id;
  char path[faultpathsize];
};
writtenfile written[mostleftovers];
int writtencount = 0;

bool isinput(const fileid &id) {
  for (int i = 0; i < keptcount; i++)
    if (sameid(id, keptinputs[i]))
      return true;
  return false;
}

// What the output of that path finds at its spot is one of the run's
// inputs, or an output of another path that the run wrote.
bool takenspot(const outputspot &at, const char *path) {
  fileid id;
  if (!identifyspot(at, &id))
    return false;
  if (isinput(id))
    return true;
  // one still there under the name it was written by
  fileid now;
  for (int i = 0; i < writtencount; i++)
    if (sameid(id, written[i].id) && std::strcmp(written[i].path, path) != 0 &&
        identify(written[i].path, &now) && sameid(now, id))
      return true;
  return false;
}

// The output of that path, just completed, as the file it now is.
void keepwritten(const char *path, const fileid &id) {
  int slot = 0;
  while (slot < writtencount && std::strcmp(written[slot].path, path) != 0)
    slot++;
  if (slot == mostleftovers)
    return;
  written[slot].id = id;
  copyname(written[slot].path, sizeof written[slot].path, path);
  if (slot == writtencount)
    writtencount++;
}
#endif

const char plantedlink[] = "a link another user made in a shared folder";
const char changedlink[] = "a link or folder on its path changed to lead to a file of the run's own";

}  // namespace

#if defined(VKN_DOS)
void keepinputs(const char *const *, int) {}
#else
void keepinputs(const char *const *paths, int count) {
  for (int i = 0; i < keptcount; i++)
    closefile(keptfiles[i]);
  keptcount = 0;
  writtencount = 0;
  for (int i = 0; i < count && keptcount < mostkept; i++) {
    bool missing;
    nodekind kind;
    // the identity of what a run opens at that name
    filehandle file = openinput(paths[i], &missing, &kind);
    if (file == nofile)
      continue;
    if (kind == nodekind::regular && identifyopen(file, &keptinputs[keptcount]))
      keptfiles[keptcount++] = keepaside(file);
    else
      closefile(file);
  }
}
#endif

// One function, past 60 lines: it is in VKN.COM, whose segment has little
// room left, and a split would add calls and frames to it.
bool textoutput::open(const char *path, bool durable, vetter vet, void *context) {
  discard();
  clearfault();
  copyname(name, sizeof name, path);
  failed = false;
  error = 0;
  used = 0;
  this->durable = durable;
  preparewrites();
  unsigned mode;
  const place at = resolveoutput(path, &spot, &mode);
  switch (at) {
    case place::byrename:
      if (takenspot(spot, name)) {
        releasespot(&spot);
        notefault(path, changedlink);
        return false;
      }
      if (vet != nullptr && !vet(spot, path, context)) {
        releasespot(&spot);
        return false;
      }
      file = createtemporary(spot, mode, temporary);
      if (file == nofile)
        temporary[0] = 0;
      break;
    case place::inplace:
    case place::streamlink: {
      nodekind kind;
      file = openinplace(spot, at == place::streamlink, &kind);
      const long why = systemerror();
      fileid id;
      const bool input = file != nofile && identifyopen(file, &id) && isinput(id);
      releasespot(&spot);
      if (input) {
        closefile(file);
        file = nofile;
        notefault(path, changedlink);
        return false;
      }
      if (file == nofile && kind == nodekind::regular) {
        notefault(path, "a regular file where a stream was, written in place by no run");
        return false;
      }
      if (file == nofile && (kind == nodekind::fifo || kind == nodekind::socket)) {
        // never waited on: a FIFO may get its reader only after the run
        notefault(path, kind == nodekind::fifo ? "a FIFO that nothing reads"
                                               : "a socket, not a regular file");
        return false;
      }
      if (file == nofile) {
        notefault(path, why);
        return false;
      }
      break;
    }
    case place::planted:
      notefault(path, plantedlink);
      return false;
    case place::dangling:
    case place::unknown:
      notefault(path);
      return false;
  }
  if (file == nofile) {
    notefault(path);
    releasespot(&spot);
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
  // after a failure the output is discarded: a stalled reader is waited
  // for once, not at every block
  if (used > 0 && !failed && !writeoutput(file, buffer, used))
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
    // the name may have changed hands since the open: never over an input
    if (!failed && takenspot(spot, name)) {
      notefault(name, changedlink);
      error = ownfault;
      failed = true;
    }
    fileid id;
    const bool identified = !failed && identifyheld(kept, &id);
    if (!failed && !replacefile(kept, spot, temporary))
      fault();
    // let go first: the hold may keep the file from deletion
    releasetemporary(kept);
    if (failed)
      removetemporary(spot, temporary);
    else if (durable && !syncfolder(spot))
      fault();
    if (!failed && identified)
      keepwritten(name, id);
    temporary[0] = 0;
  }
  releasespot(&spot);
  // told now, since other files may have been opened since the write
  if (error != 0 && error != ownfault)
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
    removetemporary(spot, temporary);
  temporary[0] = 0;
  releasespot(&spot);
}

outputplace outputtarget(const char *path, char *target) {
  clearfault();
  unsigned mode;
  switch (placement(path, target, &mode)) {
    case place::byrename:
      return outputplace::file;
    case place::inplace:
      return outputplace::stream;
    case place::streamlink:
      return outputplace::ownstream;
    case place::dangling:
      return outputplace::nothing;
    case place::planted:
      notefault(path, plantedlink);
      return outputplace::planted;
    case place::unknown:
      break;
  }
  notefault(path);
  return outputplace::unknown;
}

inputkind probeinput(const char *path) {
  clearfault();
  bool missing;
  nodekind kind;
  filehandle file = openinput(path, &missing, &kind);
  if (file != nofile) {
    closefile(file);
    return kind == nodekind::nulldevice ? inputkind::nulldevice : inputkind::file;
  }
  if (const char *why = refusal(kind))
    notefault(path, why);
  else
    notefault(path);
  if (missing)
    return inputkind::missing;
  switch (kind) {
    case nodekind::folder:
      return inputkind::folder;
    case nodekind::fifo:
      return inputkind::fifo;
    case nodekind::socket:
      return inputkind::socket;
    case nodekind::device:
      return inputkind::device;
    default:
      return inputkind::unknown;
  }
}

bool samename(const char *a, const char *b, bool fold) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (fold && x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (fold && y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 'a' + 'A');
    if (x != y)
      return false;
    if (x == 0)
      return true;
  }
}

#if !defined(VKN_DOS)
bool splitname(const char *path, char *folder, const char **name) {
  const char *base = path;
  for (const char *p = path; *p != 0; p++)
    if (*p == '/' || *p == '\\' || *p == ':')
      base = p + 1;
  const std::size_t head = base - path;
  if (head >= linkpathsize)
    return false;
  std::memcpy(folder, path, head);
  folder[head] = 0;
  *name = base;
  return true;
}
#endif

namespace {

// DOS gives a name to come its canonical name too (identify), so there no
// output's target is missing: none needs these.
#if !defined(VKN_DOS)

// writesover for an output whose target is not there yet: the other name
// is not there either (nothing, or a link to nothing) and leads to the
// same name in the same folder.
bool takesname(const char *target, const char *other) {
  char othertarget[linkpathsize];
  unsigned mode;
  fileid a, b;
  const place at = placement(other, othertarget, &mode);
  if ((at != place::byrename && at != place::dangling) || identify(othertarget, &b))
    return false;
  char folder[linkpathsize], otherfolder[linkpathsize];
  const char *name, *othername;
  if (!splitname(target, folder, &name) || !splitname(othertarget, otherfolder, &othername) ||
      !samename(name, othername, namesfold))
    return false;
  return identify(folder[0] != 0 ? folder : ".", &a) &&
         identify(otherfolder[0] != 0 ? otherfolder : ".", &b) && sameid(a, b);
}

#endif

// Where an output at path writes, links followed, into target: whether it
// is renamed into place; and in *id the file it writes over, where there
// is one (*there): the file it replaces, or the regular file that a stream
// it writes in place leads to.
bool outputid(const char *path, char *target, fileid *id, bool *there) {
  unsigned mode;
  const place at = placement(path, target, &mode);
  const bool renamed = at == place::byrename;
  *there = renamed ? identify(target, id)
                   : (at == place::inplace || at == place::streamlink) && identifyinplace(path, id);
  return renamed;
}

}  // namespace

bool writesover(const char *output, const char *other) {
  bool over;
  writesovereach(&output, 1, &other, 1, &over);
  return over;
}

void writesovereach(const char *const *outputs, int outputcount, const char *const *others,
                    int othercount, bool *over) {
  // the identities of the first others, each asked for once: 0 not yet,
  // 1 told, -1 none to tell
  const int kept = 5;
  signed char told[kept] = {};
  fileid ids[kept];
  for (int i = 0; i < outputcount; i++) {
    char target[linkpathsize];
    fileid a;
    bool there;
    [[maybe_unused]] const bool renamed = outputid(outputs[i], target, &a, &there);
    for (int j = 0; j < othercount; j++) {
      bool &result = over[i * othercount + j];
      result = false;
      if (others[j] == outputs[i]) {
        // no pair; but the name just identified is known for the outputs to come
        if (there && j < kept && told[j] == 0 && std::strcmp(others[j], target) == 0) {
          told[j] = 1;
          ids[j] = a;
        }
        continue;
      }
      if (!there) {
#if !defined(VKN_DOS)
        result = renamed && takesname(target, others[j]);
#endif
        continue;
      }
      fileid b;
      bool known;
      if (j < kept && told[j] != 0) {
        known = told[j] > 0;
        b = ids[j];
      } else if (std::strcmp(others[j], target) == 0) {
        // the name just identified
        known = true;
        b = a;
      } else {
        known = identify(others[j], &b);
      }
      if (j < kept) {
        told[j] = known ? 1 : -1;
        ids[j] = b;
      }
      result = known && sameid(a, b);
    }
  }
}

#if defined(_WIN32) || defined(VKN_DOS)
// Windows and DOS hold no folder: the spot is the path, resolved again at
// each use.
place resolveoutput(const char *path, outputspot *at, unsigned *mode) {
  at->folder = nofile;
  return placement(path, at->name, mode);
}

void releasespot(outputspot *at) { at->name[0] = 0; }

filehandle openinplace(const outputspot &at, bool, nodekind *kind) {
  return openinplace(at.name, kind);
}

bool removetemporary(const outputspot &, const char *name) { return removefile(name); }

bool openfolderlock(const outputspot &, std::intptr_t *handle) {
  *handle = -1;
  return false;
}
#endif

bool keptfile(const char *path, const fileid *keep, int keeps) {
  fileid id;
  if (!identify(path, &id))
    return false;
  for (int i = 0; i < keeps; i++)
    if (sameid(id, keep[i]))
      return true;
  return false;
}

bool streamisfile(int stream, const char *path) {
  fileid a, b;
  return identifystream(stream, &a) && identify(path, &b) && sameid(a, b);
}

void removeleftovers(const char *const *paths, int count) {
  outputspot spots[mostleftovers];
  int n = 0;
  for (int i = 0; i < count && n < mostleftovers; i++) {
    unsigned mode;
    if (resolveoutput(paths[i], &spots[n], &mode) == place::byrename)
      n++;
    else
      releasespot(&spots[n]);
  }
#if defined(VKN_DOS)
  removedeadtemporaries(spots, n, nullptr, 0);
#else
  // nor the outputs' own files, one of which may be named like the other's
  // temporary (an index called QUOTE.ANS.vkn~abc123~)
  fileid keep[mostkept + mostleftovers] = {};
  int keeps = 0;
  for (int i = 0; i < keptcount; i++)
    keep[keeps++] = keptinputs[i];
  for (int i = 0; i < n; i++)
    if (identifyspot(spots[i], &keep[keeps]))
      keeps++;
  removedeadtemporaries(spots, n, keep, keeps);
#endif
  for (int i = 0; i < n; i++)
    releasespot(&spots[i]);
}

namespace {

// the lock held now, for a fatal report to let go of: a run takes one
filelock *heldlock = nullptr;

}  // namespace

void releaselocks() {
  if (heldlock != nullptr)
    heldlock->unlock();
}

#if !defined(VKN_DOS)
namespace {

// The file at path is still the one the lock is held on: a file replaced
// by rename while the lock was awaited leaves the old one locked, which
// runs that open the name now never meet. Where that cannot be told, it is.
bool stillnamed(const char *path, std::intptr_t handle) {
  fileid named, held;
  return !identifyheld(handle, &held) || !identify(path, &named) || sameid(named, held);
}

}  // namespace
#endif

bool filelock::lock(const char *folderof, const char *path) {
  unlock();
  // a lock still busy at the end of the wait is no failure of the system
  clearfault();
#if defined(VKN_DOS)
  // no folder takes a lock, and a file's identity is its name
  (void)folderof;
  const bool byfolder = false;
#else
  // the folder first: it is there whatever becomes of the files in it
  outputspot at;
  unsigned mode;
  bool byfolder = resolveoutput(folderof, &at, &mode) == place::byrename &&
                  openfolderlock(at, &handle);
  releasespot(&at);
#endif
  if (!byfolder && !openlock(path, &handle))
    return true;
  // short pauses first: a run holds the lock for a few milliseconds
  unsigned waited = 0;
  unsigned step = 1;
  for (;;) {
    switch (trylock(handle)) {
      case lockstate::held:
#if !defined(VKN_DOS)
        if (!byfolder && !stillnamed(path, handle)) {
          // the file the name has now, after a pause that counts
          closelock(handle);
          if (!openlock(path, &handle))
            return true;
          break;
        }
#endif
        heldlock = this;
        return true;
      case lockstate::none:
        closelock(handle);
        handle = -1;
#if !defined(VKN_DOS)
        // a file system that locks no folder may lock the quote file
        if (byfolder && openlock(path, &handle)) {
          byfolder = false;
          continue;
        }
#endif
        handle = -1;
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
