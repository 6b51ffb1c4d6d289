// The file seam of VKN.COM: DOS's handles, 8.3 temporary names, the delete
// before the rename, commit, and SHARE's locks where SHARE is loaded.
//
// The lock path (trylock's held and busy) is untested: DOSBox's DOS, where
// the DOS suite runs, refuses int 21h function 5Ch as an invalid function
// and loads no SHARE, so the suite runs the path without it (none). Nor
// does VKN.COM build a lock of its own for DOSBox nodes on one folder: each
// DOSBox is a DOS of its own that opens the host's files through the C
// library, so the sharing modes of an open bind nobody else; the one
// exclusive step DOS has without SHARE, create-new (5Bh, and 6Ch's "fail if
// it exists"), is a check then a create in DOSBox, not one step on the
// host; and a lock made of a file is a third file, which a crash leaves
// behind for every node to wait on until a sysop deletes it or its day is
// up. What a sysop does instead is in docs/vkndos.txt ("Two DOSBox nodes on
// one folder"). Found and not tried: forks of DOSBox that pass 5Ch to the
// host's locks (DOSBox-X and DOSBox Staging: fcntl on a POSIX host,
// LockFile on Windows) take a shared read lock for a handle opened for
// reading alone, as openlock opens the quote file, so they too would let
// two nodes in at once; opening it for reading and writing where DOS
// allows it might make them exclude each other. No such DOSBox is in
// Debian to test it with.
#include <cstring>

#include "doscalls.h"
#include "fileio.h"
#include "filesys.h"
#include "system.h"

namespace {

// The temporary name of a file: the first seven bytes of its name before
// the dot and a ~, then the dot, the first two bytes of its extension and
// a letter or digit, such as QUOTE~.ANK for QUOTE.ANS and QUOTE~.IDK for
// QUOTE.IDX: an 8.3 name in the target's folder that tells whose it is, so
// that the sweep of one file's leftovers never takes another's (unless
// the two names share those seven and two bytes).
const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::size_t stemkept = 7;
const std::size_t extensionkept = 2;
// the fixed part: stem, ~, dot, extension; and the letter or digit after it
const std::size_t foldsize = stemkept + 2 + extensionkept;

// A leftover is a temporary file at least this old by its time in the
// folder: a run writes its temporary files for a moment, and where no
// SHARE keeps another node's open file from deletion, its age is all that
// tells a file that a run on another node still writes from one that a
// run that died left. A day, so that no clock change of an hour, nor a
// node that DESQview or a slow network holds up, passes for a death.
const std::uint32_t leftoverage = 24 * 60 * 60;

// the lock's byte, far beyond the end of any quote file, so that it keeps
// nobody from reading the file
const std::uint32_t lockoffset = 0x40000000;

bool separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Where the name in path begins: after its folder.
const char *nameof(const char *path) {
  const char *name = path;
  for (const char *p = path; *p != 0; p++)
    if (separator(*p))
      name = p + 1;
  return name;
}

// The fixed part of the temporary names of the file called name into
// fold (foldsize + 1 bytes): its length.
std::size_t foldname(const char *name, char *fold) {
  const char *dot = std::strchr(name, '.');
  std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  const char *extension = dot != nullptr ? dot + 1 : "";
  std::size_t n = stem < stemkept ? stem : stemkept;
  std::memcpy(fold, name, n);
  fold[n++] = '~';
  fold[n++] = '.';
  for (std::size_t i = 0; i < extensionkept && extension[i] != 0; i++)
    fold[n++] = extension[i];
  fold[n] = 0;
  return n;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// DOS's reason for each of its error codes that a file call can give.
struct reason {
  unsigned code;
  const char *text;
};
const reason reasons[] = {
    {1, "Invalid function"},       {2, "File not found"},
    {3, "Path not found"},         {4, "Too many open files"},
    {5, "Access denied"},          {6, "Invalid handle"},
    {8, "Insufficient memory"},    {15, "Invalid drive"},
    {19, "Disk write-protected"},  {21, "Drive not ready"},
    {23, "Data error (CRC)"},      {25, "Seek error"},
    {27, "Sector not found"},      {29, "Write fault"},
    {30, "Read fault"},            {31, "General failure"},
    {32, "Sharing violation"},     {33, "Lock violation"},
    {dos::diskfull, "Disk full"},  {80, "File exists"},
};

// Notes a failure of DOS's own making, as a failed call notes its code.
void failwith(unsigned code) { dos::seterror(code); }

}  // namespace

// A device other than NUL (CON, AUX, PRN) would wait for a key or a line:
// refused at once.
filehandle openinput(const char *path, bool *missing, nodekind *kind) {
  *kind = nodekind::unknown;
  unsigned handle;
  unsigned error = dos::open(path, dos::forreading, &handle);
  // a folder does not open: access denied
  *missing = error == dos::filenotfound || error == dos::pathnotfound;
  if (error != 0)
    return nofile;
  unsigned info;
  if (dos::deviceinfo(handle, &info) != 0) {
    dos::close(handle);
    return nofile;
  }
  if ((info & dos::devicebit) == 0)
    *kind = nodekind::regular;
  else
    *kind = (info & dos::nulbit) != 0 ? nodekind::nulldevice : nodekind::device;
  if (*kind == nodekind::device) {
    dos::close(handle);
    return nofile;
  }
  return static_cast<filehandle>(handle);
}

long readinput(filehandle file, char *buffer, std::size_t size) {
  unsigned done;
  if (dos::read(static_cast<unsigned>(file), buffer, static_cast<unsigned>(size), &done) != 0)
    return -1;
  return static_cast<long>(done);
}

filehandle openinplace(const char *path, nodekind *kind) {
  *kind = nodekind::unknown;
  unsigned handle;
  return dos::create(path, &handle) == 0 ? static_cast<filehandle>(handle) : nofile;
}

bool writeoutput(filehandle file, const char *data, std::size_t size) {
  while (size > 0) {
    unsigned done;
    if (dos::write(static_cast<unsigned>(file), data, static_cast<unsigned>(size), &done) != 0)
      return false;
    // DOS writes less, and says nothing, when the disk is full
    if (done == 0) {
      failwith(dos::diskfull);
      return false;
    }
    data += done;
    size -= done;
  }
  return true;
}

bool closefile(filehandle file) { return dos::close(static_cast<unsigned>(file)) == 0; }

bool removefile(const char *path) { return dos::remove(path) == 0; }

// DOS has no links: a file, or nothing yet, is replaced; a device (NUL,
// CON, PRN...) is written in place, and so is a folder, whose create
// then fails.
place placement(const char *path, char *target, unsigned *mode) {
  *mode = 0;
  std::size_t size = std::strlen(path);
  if (size >= linkpathsize)
    return place::unknown;
  std::memcpy(target, path, size + 1);
  unsigned handle;
  unsigned error = dos::open(path, dos::forreading, &handle);
  if (error == 0) {
    unsigned info;
    error = dos::deviceinfo(handle, &info);
    dos::close(handle);
    if (error != 0)
      return place::unknown;
    return (info & dos::devicebit) != 0 ? place::inplace : place::byrename;
  }
  if (error == dos::filenotfound || error == dos::pathnotfound)
    return place::byrename;
  unsigned attributes;
  if (dos::attributes(path, &attributes) != 0)
    return place::unknown;
  return (attributes & dos::directorybit) != 0 ? place::inplace : place::byrename;
}

void preparewrites() {}

void temporaryname(const char *target, char *name) {
  // the clock's hundredths and a count: names differ within a run, and
  // the exclusive create that follows tells runs apart
  static unsigned counter = 0;
  dos::datetime t = dos::now();
  unsigned x = (t.second * 100 + t.hundredths) * 7 + ++counter * 37;
  const char *own = nameof(target);
  std::size_t head = own - target;
  std::memcpy(name, target, head);
  char *p = name + head;
  p += foldname(own, p);
  *p++ = digits[x % 36];
  *p = 0;
}

// DOS gives the names of a folder in capitals: compared alike whatever
// anycase says.
bool istemporary(const char *name, const char *base, bool) {
  char fold[foldsize + 1];
  std::size_t n = foldname(base, fold);
  for (std::size_t i = 0; i < n; i++)
    if (upper(name[i]) != upper(fold[i]))
      return false;
  return name[n] != 0 && std::strchr(digits, upper(name[n])) != nullptr && name[n + 1] == 0;
}

namespace {

// The calendar seconds of a time and date in a folder (DOS's packed
// format: seconds in twos).
std::uint32_t foldertime(unsigned time, unsigned date) {
  return civilseconds(1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63,
                      (time & 31) * 2);
}

}  // namespace

// The temporary files of each target, found by DOS's search of its folder
// for the fixed part of its temporary names and one more byte, that are a
// day old. A younger one may be another node's, which it still writes or
// is about to rename: SHARE, where it is loaded, refuses to delete an open
// file, but nothing keeps a closed one, and without SHARE nothing keeps
// either.
void removedeadtemporaries(const outputspot *spots, int count, const fileid *keep, int keeps) {
  static dos::found entry;
  const std::uint32_t now = calendarseconds();
  for (int i = 0; i < count; i++) {
    const char *target = spots[i].name;
    const char *own = nameof(target);
    const std::size_t head = own - target;
    char path[linkpathsize + 16];
    if (head + foldsize + 2 > sizeof path)
      continue;
    std::memcpy(path, target, head);
    std::size_t n = foldname(own, path + head);
    std::memcpy(path + head + n, "?", 2);
    for (unsigned error = dos::findfirst(path, &entry); error == 0;
         error = dos::findnext(&entry)) {
      if (!istemporary(entry.name, own, true) || head + std::strlen(entry.name) >= sizeof path)
        continue;
      std::uint32_t made = foldertime(entry.time, entry.date);
      if (made > now || now - made < leftoverage)
        continue;
      std::strcpy(path + head, entry.name);
      if (!keptfile(path, keep, keeps))
        dos::remove(path);
    }
  }
}

filehandle createtemporary(const outputspot &at, unsigned, char *name) {
  const char *target = at.name;
  for (int attempt = 0; attempt < 100; attempt++) {
    temporaryname(target, name);
    unsigned handle;
    unsigned error = dos::createnew(name, &handle);
    if (error == 0)
      return static_cast<filehandle>(handle);
    if (error != dos::fileexists)
      return nofile;
  }
  return nofile;
}

// Nothing keeps a closed file from deletion on DOS.
std::intptr_t keeptemporary(filehandle) { return -1; }
void releasetemporary(std::intptr_t) {}

bool syncfile(filehandle file) { return dos::commit(static_cast<unsigned>(file)) == 0; }

// DOS cannot rename over a file: the old one goes first. A crash between
// the two leaves the new file under its temporary name and none under
// its own.
bool replacefile(std::intptr_t, const outputspot &at, const char *from) {
  const char *to = at.name;
  unsigned error = dos::remove(to);
  if (error != 0 && error != dos::filenotfound)
    return false;
  return dos::rename(from, to) == 0;
}

// The folder's entry is in DOS's buffers: written out with all of them.
bool syncfolder(const outputspot &) {
  dos::flushbuffers();
  return true;
}

bool openlock(const char *path, std::intptr_t *handle) {
  unsigned opened;
  if (dos::open(path, dos::forreading, &opened) != 0) {
    *handle = -1;
    return false;
  }
  *handle = static_cast<std::intptr_t>(opened);
  return true;
}

// Locks are SHARE's: without it DOS keeps none.
lockstate trylock(std::intptr_t handle) {
  unsigned error = dos::lock(static_cast<unsigned>(handle), lockoffset, 1);
  if (error == 0)
    return lockstate::held;
  return error == dos::lockviolation || error == dos::sharingviolation ? lockstate::busy
                                                                         : lockstate::none;
}

// A lock must go before its file is closed.
void closelock(std::intptr_t handle) {
  if (handle == -1)
    return;
  dos::unlock(static_cast<unsigned>(handle), lockoffset, 1);
  dos::close(static_cast<unsigned>(handle));
}

void waitfor(unsigned milliseconds) { dos::wait(milliseconds); }

// DOS's canonical name: drive, whole folder, capitals.
bool identify(const char *path, fileid *id) { return dos::canonical(path, id->name) == 0; }

bool sameid(const fileid &a, const fileid &b) { return std::strcmp(a.name, b.name) == 0; }

// A name that is not there has a canonical name on DOS too: only what is.
bool identifyspot(const outputspot &at, fileid *id) {
  unsigned attributes;
  return dos::attributes(at.name, &attributes) == 0 && identify(at.name, id);
}

bool identifyopen(std::intptr_t, fileid *) { return false; }

bool identifystream(int, fileid *) { return false; }

bool identifyheld(std::intptr_t, fileid *) { return false; }

filehandle keepaside(filehandle file) { return file; }

long systemerror() { return static_cast<long>(dos::lasterror()); }

void systemreason(long code, char *text, std::size_t size) {
  const char *found = "Unknown error";
  for (const reason &r : reasons)
    if (static_cast<long>(r.code) == code)
      found = r.text;
  std::size_t n = std::strlen(found);
  if (size == 0)
    return;
  if (n >= size)
    n = size - 1;
  std::memcpy(text, found, n);
  text[n] = 0;
}
