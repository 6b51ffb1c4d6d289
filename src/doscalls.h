#ifndef VKN_DOSCALLS_H
#define VKN_DOSCALLS_H

#include <cstdint>

// The DOS build's only way to the machine: the DOS services of int 21h and
// the BIOS video service of int 10h, for a .COM program whose segment
// registers all hold its program segment. Each call that DOS can refuse
// returns 0 on success and DOS's error code otherwise.
namespace dos {

// error codes of int 21h that the program tells apart
const unsigned filenotfound = 2;
const unsigned pathnotfound = 3;
const unsigned accessdenied = 5;
const unsigned invalidhandle = 6;
const unsigned invalidfunction = 1;
const unsigned nomorefiles = 18;
const unsigned sharingviolation = 32;
const unsigned lockviolation = 33;
const unsigned fileexists = 80;
// not DOS's own: a write that DOS cut short without an error, a full disk
const unsigned diskfull = 39;

// access modes of open
const unsigned forreading = 0;
const unsigned forwriting = 1;
const unsigned forreadwrite = 2;

// the standard handles DOS opens for a program
const unsigned standardinput = 0;
const unsigned standardoutput = 1;
const unsigned standarderror = 2;

// attribute bits of a directory entry, and of a device's information word
const unsigned directorybit = 0x10;
const unsigned devicebit = 0x80;
// the device information word's bit of the NUL device
const unsigned nulbit = 0x04;

unsigned open(const char *path, unsigned mode, unsigned *handle);
unsigned create(const char *path, unsigned *handle);
unsigned createnew(const char *path, unsigned *handle);
unsigned read(unsigned handle, void *buffer, unsigned size, unsigned *done);
unsigned write(unsigned handle, const void *data, unsigned size, unsigned *done);
unsigned close(unsigned handle);
unsigned remove(const char *path);
unsigned rename(const char *from, const char *to);
unsigned commit(unsigned handle);
unsigned deviceinfo(unsigned handle, unsigned *info);
unsigned attributes(const char *path, unsigned *attributes);
// The canonical name of path (drive, full folder, capitals; whether or not
// a file has it) into a buffer of canonicalsize bytes.
const unsigned canonicalsize = 128;
unsigned canonical(const char *path, char *name);
// Locks or unlocks length bytes at offset of an open file (SHARE must be
// loaded: invalidfunction otherwise).
unsigned lock(unsigned handle, std::uint32_t offset, std::uint32_t length);
unsigned unlock(unsigned handle, std::uint32_t offset, std::uint32_t length);
// Writes every buffer DOS holds out to the disks.
void flushbuffers();

// The search of a folder: the names matching a pattern (wildcards in its
// last part), one at a time; nomorefiles after the last.
// The disk transfer area's layout, byte for byte.
struct __attribute__((packed)) found {
  char reserved[21];
  unsigned char attribute;
  std::uint16_t time, date;
  std::uint32_t size;
  char name[13];
};
static_assert(sizeof(found) == 43, "the DOS search result is 43 bytes");
unsigned findfirst(const char *pattern, found *entry);
unsigned findnext(found *entry);

// The error code of the last call that failed.
unsigned lasterror();
void seterror(unsigned code);

// Waits about that many milliseconds.
void wait(unsigned milliseconds);

// Local date and time as DOS keeps them.
struct datetime {
  unsigned year, month, day, hour, minute, second, hundredths;
};
datetime now();

[[noreturn]] void exit(int status);

// BIOS video: the text screen at the cursor.
namespace video {
struct position {
  unsigned row, column;
};
// Rows and columns of the text screen.
position size();
position cursor();
void setcursor(position at);
// count copies of c in attribute at the cursor, which stays where it is
void put(char c, unsigned attribute, unsigned count);
// The character and attribute at the cursor (for the DOS suite's look at
// the screen).
void get(char *c, unsigned *attribute);
// Scrolls the rows from top to bottom up by lines (0: clears them),
// filling with blanks of attribute.
void scroll(unsigned top, unsigned bottom, unsigned lines, unsigned attribute);
}  // namespace video

}  // namespace dos

#endif
