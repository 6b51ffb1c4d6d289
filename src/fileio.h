#ifndef VKN_FILEIO_H
#define VKN_FILEIO_H

// The file module: text files read and written by the DOS rules (the
// written ones replacing the old file in one step), the field reads of the
// configuration and the index, and what the checker asks of a folder.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "controlbytes.h"


#if defined(VKN_DOS)
// The bytes read (readsize) and written (blocksize) at a time. On DOS every
// buffer shares the program's one 64 KB segment with the stack that holds
// them, and paths lead through no links. A read costs DOS far more than the
// bytes it brings, so the reads take what the deepest call chain leaves
// (one input's block and one output's on it: a stage holds one reader at a
// time); the outputs are small.
const std::size_t readsize = 17 * 1024;
const std::size_t blocksize = 2 * 1024;
const std::size_t linkpathsize = 128;
#else
const std::size_t blocksize = 128 * 1024;
const std::size_t readsize = blocksize;
// The longest path a symbolic link may lead to, its NUL included; a longer
// one is a path that cannot be written.
const std::size_t linkpathsize = 1024;
#endif

// An output resolved once, as the run writes it: on POSIX the folder that
// holds it, held open, and its name there, so that a link changed later
// changes nothing; on Windows and DOS, no folder and the path itself. The
// temporary, the rename, the sweep and the output's identity all go
// through it.
struct outputspot {
  std::intptr_t folder = -1;  // the platform's handle (filesys.h), -1 for none
  char name[linkpathsize] = "";
};

// The bytes of a line piece: a longer line is read as several pieces. A
// buffer for one holds a NUL after them.
const int piecesize = 254;
// The bytes of a word field, and so of a path.
const int wordwidth = 80;
// A temporary file's name: its target's, a mark, six letters or digits and a tilde.
const std::size_t temporarysize = linkpathsize + 16;

// Why the last file operation failed, when a call to the system failed it:
// the file as the caller named it (cut to fit) and the system's error code
// (errno; GetLastError's on Windows). Each open starts it afresh, so a
// fault in a file's content finds no code; code 0 means none.
// A fault that no call to the system failed with, but the file layer found
// (a FIFO where a file belongs, an output that is an input), has the code
// ownfault and its reason in own.
const int faultpathsize = 260;
const long ownfault = -1;
struct filefault {
  char path[faultpathsize];
  long code;
  char own[faultpathsize];
};
const filefault &lastfault();
// Records code (the system's latest by default) for path.
void notefault(const char *path);
void notefault(const char *path, long code);
// Records a fault of the file layer's own finding for path, with its reason.
void notefault(const char *path, const char *reason);
void clearfault();
// from into a buffer of size bytes, cut to fit.
void copyname(char *to, std::size_t size, const char *from);
// The system's reason for an error code, one line without its end; for
// ownfault, the reason recorded last.
void faultreason(long code, char *text, std::size_t size);

// A file read with the DOS text rules: CR bytes are dropped and the first
// Ctrl-Z ends the file. A read error ends it too, and is then told apart
// from the end by failed(). Reads large blocks, so a file of any size takes
// the same memory.
class textinput {
 public:
  textinput() = default;
  textinput(const textinput &) = delete;
  textinput &operator=(const textinput &) = delete;
  ~textinput() { close(); }

  // False when the file cannot be opened, a folder included. What is not a
  // regular file is refused at once, without waiting on it, except the
  // null device, which reads as an empty file.
  bool open(const char *path);
#if !defined(VKN_DOS)
  // The same for the file at an output's resolved spot, no link followed
  // (DOS has no links).
  bool open(const outputspot &at);
#endif
  bool isopen() const { return file != -1; }
  // The last open failed because no file has that name.
  bool missing() const { return absent; }
  // A read failed: what came before it was delivered, then the end.
  bool failed() const { return bad; }
  // The file ended at a Ctrl-Z, with bytes after it that are never read.
  bool stopped() const { return stoppedatsub; }
  // After a stop, once the text is read to its end: the bytes after the
  // Ctrl-Z as they are, a run at a time, for a checker to look at; false at
  // the end of the file.
  bool beyond(const char **run, std::size_t *size);
  void close();

  // The next byte, or -1 at the end of the file.
  int getbyte() {
    for (;;) {
      if (pos == end && !fill())
        return -1;
      unsigned char c = static_cast<unsigned char>(buffer[pos++]);
      if (c != CR)
        return c;
    }
  }
  int peekbyte() {
    int c = getbyte();
    if (c >= 0)
      pos--;
    return c;
  }

  // A line piece: at most capacity-1 bytes, up to and including an LF, with
  // a NUL after them. Returns the number of bytes, 0 when the file has ended.
  int getpiece(char *piece, int capacity);

  // For a reader that walks whole lines itself: the rest of the current
  // block from where the next piece begins (a new block once it is used
  // up), false at the end of the file; skip(n) then passes over n bytes of
  // it that end with a line end, or none.
  bool block(const char **data, std::size_t *size) {
    if (pos == end && !fill())
      return false;
    *data = buffer + pos;
    *size = end - pos;
    return true;
  }
  void skip(std::size_t n) { pos += n; }

  // The same piece, seen where it lies in the block when it can be (no CR
  // in it, and its LF in the block), else copied into piece: *data points
  // at its bytes. Returns the number of bytes, 0 when the file has ended.
  int viewpiece(const char **data, char *piece, int capacity) {
    const std::size_t most = capacity > 0 ? capacity - 1 : 0;
    const char *p = buffer + pos;
    std::size_t avail = end - pos;
    const void *lf = std::memchr(p, LF, avail < most ? avail : most);
    if (lf != nullptr) {
      std::size_t n = static_cast<const char *>(lf) - p + 1;
      if (std::memchr(p, CR, n) == nullptr) {
        pos += n;
        *data = p;
        return static_cast<int>(n);
      }
    }
    *data = piece;
    return getpiece(piece, capacity);
  }

  // Passes over the next piece; returns its first byte,
  // or -1 when there is none.
  int skippiece() {
    // A line of at most a piece's bytes, CRs included, is one piece whatever
    // the CRs; its first byte is the piece's unless it is a CR.
    const std::size_t most = piecesize;
    const char *p = buffer + pos;
    std::size_t avail = end - pos;
    const void *lf = std::memchr(p, LF, avail < most ? avail : most);
    if (lf == nullptr || *p == CR)
      return slowpiece();
    pos += static_cast<const char *>(lf) - p + 1;
    return static_cast<unsigned char>(*p);
  }

  // Passes over pieces until count of them that begin with sep are behind,
  // or the file ends; returns how many were passed.
  long skipseparators(int sep, long count);

  // The next run of bytes up to a CR or the end of the block, for copying;
  // false at the end of the file.
  bool getrun(const char **run, std::size_t *size);

 private:
  bool fill();
  int slowpiece();

  std::intptr_t file = -1;  // the platform's handle (filesys.h), -1 for none
  char name[faultpathsize] = {};
  bool ended = false;
  bool absent = false;
  bool bad = false;
  bool stoppedatsub = false;
  std::size_t pos = 0;
  std::size_t end = 0;
  unsigned long blocks = 0;  // blocks read, to tell when pos moved to a new one
  // after a stop: the bytes of the block past the Ctrl-Z
  std::size_t rawpos = 0;
  std::size_t rawend = 0;
  alignas(64) char buffer[readsize];
};

// A file written with the DOS text rules: every LF goes out as CR LF and
// nothing is added. A regular file (or one not there yet) is written under
// a temporary name and renamed over the old one when close() succeeds, so
// readers only ever see the old file or the complete new one; a symbolic
// link is followed and the file it leads to replaced so, and a device is
// written in place. (What runs that died left is removeleftovers' to
// remove, under the lock.) A durable file is flushed to the disk before
// the rename, and its folder after it, so that a power cut leaves the old
// file or the new one. Every failed write, flush and close is recorded; an
// output dropped unclosed leaves the old file as it was.
class textoutput {
 public:
  textoutput() = default;
  textoutput(const textoutput &) = delete;
  textoutput &operator=(const textoutput &) = delete;
  ~textoutput() { discard(); }

  // False when the file, or its temporary file, cannot be created. vet,
  // when given, is asked about the file the output replaces, at the spot
  // it was resolved to (a link turned since an earlier look at the path
  // may lead elsewhere now): false, with the fault it noted, refuses it.
  typedef bool (*vetter)(const outputspot &at, const char *path, void *context);
  bool open(const char *path, bool durable = false, vetter vet = nullptr,
            void *context = nullptr);
  // The same text rules into memory, for a checker that measures what a
  // run writes: every full buffer, and the rest at close(), goes to
  // sink(context, data, size) instead of a file.
  typedef void (*textsink)(void *context, const char *data, std::size_t size);
  bool open(textsink sink, void *context);
  // Text with its LFs as CR LF.
  void write(const char *data, std::size_t size);
  // The same with a printf format, for short texts.
  void print(const char *format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // Open and written in place (a device, a FIFO, /dev/stdout), not renamed.
  bool inplace() const { return file != -1 && temporary[0] == 0; }
  // Completes the file; false when any write, the close or the rename failed.
  bool close();
  // Drops the file unfinished: its temporary file goes, the old one stays.
  void discard();

 private:
  void flush();
  // a call to the system failed: its error code, the first only
  void fault();

  std::intptr_t file = -1;  // as textinput's
  textsink sink = nullptr;
  void *context = nullptr;
  // the path as the caller gave it, for the record of a failure
  char name[faultpathsize] = "";
  outputspot spot;
  char temporary[temporarysize] = "";
  bool durable = false;
  bool failed = false;
  long error = 0;
  std::size_t used = 0;
  alignas(64) char buffer[blocksize];
};

// Milliseconds a run waits for the lock on the quote file while another run
// (another node on the same index) holds it. The wait of Windows's replace
// for a file another process holds open is replacewait, fileio-win32.cpp.
const unsigned lockwait = 5000;

// An advisory lock on a file, held until unlocked, dropped or the process
// ends: runs that share an index take their turns under it.
class filelock {
 public:
  filelock() = default;
  filelock(const filelock &) = delete;
  filelock &operator=(const filelock &) = delete;
  ~filelock() { unlock(); }

  // Takes the lock, waiting up to lockwait for it: on the folder of the
  // output at folderof, which is there whatever becomes of the files in
  // it; where folders take no lock (Windows, DOS, NFS), on the file at
  // path, checked again by name once held. False when another run kept it
  // all that time; true, with no lock taken, when neither can be opened or
  // its file system keeps none.
  bool lock(const char *folderof, const char *path);
  void unlock();

 private:
  std::intptr_t handle = -1;
};

// Discards every text output still open, as a fatal report ends the run:
// their temporary files go and the old files stay as they were.
void discardoutputs();
// Lets go of the lock still held, as a fatal report ends the run: DOS's
// SHARE and Windows may keep a lock for a while after its process ended
// without letting go of it.
void releaselocks();

// The run's inputs, by the identity of what a run opens at each path (the
// configuration, the quote file, the header, the footer), each held open
// for the rest of the run (until the next call) so that its identity stays
// its own: no output writes over one, even where a link changes during the
// run, and the sweep of leftovers never takes one, whatever its name.
void keepinputs(const char *const *paths, int count);

// Removes the leftovers of runs that died (killed, or cut off by a power
// cut) of their temporary files for the files at paths, links followed;
// never a file that another run still writes, nor any other name, nor one
// of the inputs.
const int mostleftovers = 2;
void removeleftovers(const char *const *paths, int count);

// base with a suffix of six letters and digits, different at every call,
// into name (room for base and 8 bytes): a name for a new file or folder
// beside base. Not on DOS.
void uniquename(const char *base, char *name);

// Copies a whole text input to a text output; in.failed() tells whether
// it ended by a read error.
void copytext(textinput &in, textoutput &out);

// Field reads; each returns 1 when it yielded its value, 0 when it failed.
int readinteger(textinput &f, std::int16_t *value);
// A word of up to 80 bytes and a NUL; *cut (when asked) tells that the
// word went on beyond them.
int readword(textinput &f, char *word, bool *cut = nullptr);
int readcharacter(textinput &f, char *c);

// Where a text output opened at path writes, links followed: the path of
// the file it replaces or writes in place, into target (linkpathsize
// bytes). nothing: a link that leads to no file, so the open fails;
// unknown: the open fails for another reason (a loop of links, a target
// too long), which lastfault() gives.
// stream: written in place as it is (a device, a FIFO), replacing nothing.
// ownstream: a link into /dev or /proc (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N: a stream link, filesys.h), written in place as the
// stream that each run finds there, replacing nothing.
// planted: a link another user made in a shared sticky folder, which a
// run does not follow.
enum class outputplace { file, stream, ownstream, nothing, planted, unknown };
outputplace outputtarget(const char *path, char *target);

// What a file that a run reads is, found as a run opens it (without
// waiting on it): a regular file or the null device, which a run reads; a
// folder, a FIFO, a socket or another device, which it refuses; missing;
// or unknown, when it cannot be opened for another reason (lastfault()
// gives it). For a refused kind, lastfault() holds the reason a run gives.
enum class inputkind { file, nulldevice, folder, fifo, socket, device, missing, unknown };
inputkind probeinput(const char *path);

// Whether output, a file that a run writes at that path, is the file at
// other, so that the run would write over it: the same file by identity,
// links followed (device and inode, the volume and file index on Windows,
// the canonical name on DOS), hard links included. A name that is not
// there yet (which DOS gives a canonical name too) is the other name when
// that one is not there either (nothing, or a link to nothing yet) and
// leads to the same name in the same folder (samename, by the platform's
// rule). An output written in place replaces nothing, but adds to what it
// leads to: where that is a regular file (the run's own output sent to
// one, /dev/stdin read from one), that file by identity. The one pair of
// writesovereach.
bool writesover(const char *output, const char *other);
// Whether two names of files in one folder are one name: byte for byte,
// or, with fold, ASCII letters alike in either case, as the file systems
// of Windows and DOS take them (namesfold).
bool samename(const char *a, const char *b, bool fold);
#if defined(_WIN32) || defined(VKN_DOS)
const bool namesfold = true;
#else
const bool namesfold = false;
#endif
// writesover of each of outputs with each of others, every path looked up
// once however many pairs it is in: over[i * othercount + j] for outputs[i]
// and others[j]. A pair of one path with itself (the same pointer) is not
// compared, and is false.
void writesovereach(const char *const *outputs, int outputcount, const char *const *others,
                    int othercount, bool *over);

// Whether the run's standard output (stream 1) or error (2) is the file at
// path, by identity, links followed: a regular file that the run's
// transcript would go into. Not told on Windows and DOS.
bool streamisfile(int stream, const char *path);

// Discards the rest of the line: LF when a line end was read, -1 when the
// file ended first.
int fnewline(textinput &f);

#endif
