#include "doscalls.h"

#include <cstring>

int main(int argc, char **argv);

namespace {

struct registers {
  std::uint16_t ax, bx, cx, dx, si, di;
};

// Software interrupt number with the registers as given and as the
// service leaves them; false when it reports a failure by the carry flag
// (DOS's error code is then in ax). Some DOS versions and BIOSes do not
// keep bp, and the font call of int 10h sets es:bp: both are saved around
// the call, since the compiler's string instructions take es for ds.
template <int number>
bool interrupt(registers &r) {
  bool carry;
  asm volatile("pushl %%ebp\n\tpushw %%es\n\tint %[number]\n\tpopw %%es\n\tpopl %%ebp"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di)
               : [number] "i"(number)
               : "memory");
  return !carry;
}

// int 21h, the DOS services
bool intdos(registers &r) { return interrupt<0x21>(r); }

// int 10h, the BIOS video service, which reports no failures
void intvideo(registers &r) { interrupt<0x10>(r); }

std::uint16_t offset(const void *p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

unsigned failure = 0;

unsigned result(bool ok, const registers &r) {
  if (!ok)
    failure = r.ax;
  return ok ? 0 : r.ax;
}

// A call that opens a file: its handle in ax.
unsigned opening(registers r, unsigned *handle) {
  bool ok = intdos(r);
  *handle = r.ax;
  return result(ok, r);
}

std::uint16_t high(std::uint32_t x) { return static_cast<std::uint16_t>(x >> 16); }
std::uint16_t low(std::uint32_t x) { return static_cast<std::uint16_t>(x); }

}  // namespace

namespace dos {

unsigned open(const char *path, unsigned mode, unsigned *handle) {
  // 3Dh: open an existing file; al is the access mode
  return opening({static_cast<std::uint16_t>(0x3d00 | mode), 0, 0, offset(path), 0, 0}, handle);
}

unsigned create(const char *path, unsigned *handle) {
  // 3Ch: create a file, or empty the one there; cx 0 is a plain file
  return opening({0x3c00, 0, 0, offset(path), 0, 0}, handle);
}

unsigned createnew(const char *path, unsigned *handle) {
  // 5Bh: create a file that is not there yet (fileexists if it is)
  return opening({0x5b00, 0, 0, offset(path), 0, 0}, handle);
}

unsigned read(unsigned handle, void *buffer, unsigned size, unsigned *done) {
  // 3Fh: read from a handle; ax is the count read, 0 at the end
  registers r{0x3f00, static_cast<std::uint16_t>(handle), static_cast<std::uint16_t>(size),
              offset(buffer), 0, 0};
  bool ok = intdos(r);
  *done = ok ? r.ax : 0;
  return result(ok, r);
}

unsigned write(unsigned handle, const void *data, unsigned size, unsigned *done) {
  // 40h: write to a handle; ax is the count written, short on a full disk
  registers r{0x4000, static_cast<std::uint16_t>(handle), static_cast<std::uint16_t>(size),
              offset(data), 0, 0};
  bool ok = intdos(r);
  *done = ok ? r.ax : 0;
  return result(ok, r);
}

unsigned close(unsigned handle) {
  // 3Eh: close a handle, writing out DOS's buffers for it
  registers r{0x3e00, static_cast<std::uint16_t>(handle), 0, 0, 0, 0};
  return result(intdos(r), r);
}

unsigned remove(const char *path) {
  // 41h: delete a file
  registers r{0x4100, 0, 0, offset(path), 0, 0};
  return result(intdos(r), r);
}

unsigned rename(const char *from, const char *to) {
  // 56h: rename ds:dx to es:di (es is ds in a .COM); fails if to exists
  registers r{0x5600, 0, 0, offset(from), 0, offset(to)};
  return result(intdos(r), r);
}

unsigned commit(unsigned handle) {
  // 68h: commit a file to the disk (DOS 3.3 and later)
  registers r{0x6800, static_cast<std::uint16_t>(handle), 0, 0, 0, 0};
  if (intdos(r))
    return 0;
  if (r.ax != invalidfunction)
    return r.ax;
  // before DOS 3.3, closing a duplicate (45h) writes the buffers out
  registers d{0x4500, static_cast<std::uint16_t>(handle), 0, 0, 0, 0};
  if (!intdos(d))
    return d.ax;
  return close(d.ax);
}

unsigned deviceinfo(unsigned handle, unsigned *info) {
  // 4400h: IOCTL, get device information; bit 7 of dx set for a device
  registers r{0x4400, static_cast<std::uint16_t>(handle), 0, 0, 0, 0};
  bool ok = intdos(r);
  *info = r.dx;
  return result(ok, r);
}

unsigned attributes(const char *path, unsigned *attributes) {
  // 4300h: get a file's attributes into cx
  registers r{0x4300, 0, 0, offset(path), 0, 0};
  bool ok = intdos(r);
  *attributes = r.cx;
  return result(ok, r);
}

unsigned canonical(const char *path, char *name) {
  // 60h: truename, ds:si the path, es:di 128 bytes for the canonical name
  registers r{0x6000, 0, 0, 0, offset(path), offset(name)};
  return result(intdos(r), r);
}

unsigned lock(unsigned handle, std::uint32_t offset, std::uint32_t length) {
  // 5C00h: lock a region; cx:dx its offset, si:di its length
  registers r{0x5c00, static_cast<std::uint16_t>(handle), high(offset), low(offset), high(length),
              low(length)};
  return result(intdos(r), r);
}

unsigned unlock(unsigned handle, std::uint32_t offset, std::uint32_t length) {
  // 5C01h: unlock a region locked by 5C00h
  registers r{0x5c01, static_cast<std::uint16_t>(handle), high(offset), low(offset), high(length),
              low(length)};
  return result(intdos(r), r);
}

void flushbuffers() {
  // 0Dh: disk reset, which writes out every modified buffer
  registers r{0x0d00, 0, 0, 0, 0, 0};
  intdos(r);
}

unsigned findfirst(const char *pattern, found *entry) {
  // 1Ah: set the disk transfer area, where the search keeps its state
  registers dta{0x1a00, 0, 0, offset(entry), 0, 0};
  intdos(dta);
  // 4Eh: find the first match of ds:dx; cx 0 asks for plain files
  registers r{0x4e00, 0, 0, offset(pattern), 0, 0};
  return result(intdos(r), r);
}

unsigned findnext(found *entry) {
  registers dta{0x1a00, 0, 0, offset(entry), 0, 0};
  intdos(dta);
  // 4Fh: find the next match, from the state in the transfer area
  registers r{0x4f00, 0, 0, 0, 0, 0};
  return result(intdos(r), r);
}

unsigned lasterror() { return failure; }

void seterror(unsigned code) { failure = code; }

void wait(unsigned milliseconds) {
  // int 15h, 86h: the AT BIOS's wait, cx:dx microseconds; carry set where
  // the BIOS has none
  std::uint32_t micro = static_cast<std::uint32_t>(milliseconds) * 1000u;
  registers r{0x8600, 0, high(micro), low(micro), 0, 0};
  if (interrupt<0x15>(r))
    return;
  // else by the clock, in hundredths of a second
  datetime start = now();
  unsigned from = ((start.hour * 60 + start.minute) * 60 + start.second) * 100 + start.hundredths;
  for (;;) {
    datetime t = now();
    unsigned at = ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
    if (at < from || (at - from) * 10 >= milliseconds)
      return;
  }
}

datetime now() {
  datetime t;
  for (;;) {
    // 2Ah: get date; cx year, dh month, dl day
    registers date{0x2a00, 0, 0, 0, 0, 0};
    intdos(date);
    // 2Ch: get time; ch hour, cl minute, dh second
    registers time{0x2c00, 0, 0, 0, 0, 0};
    intdos(time);
    registers again{0x2a00, 0, 0, 0, 0, 0};
    intdos(again);
    // the date of the time read, should midnight pass between the calls
    if (again.dx != date.dx)
      continue;
    t.year = date.cx;
    t.month = date.dx >> 8;
    t.day = date.dx & 0xff;
    t.hour = time.cx >> 8;
    t.minute = time.cx & 0xff;
    t.second = time.dx >> 8;
    t.hundredths = time.dx & 0xff;
    return t;
  }
}

void exit(int status) {
  // 4Ch: end the program with a return code in al
  registers r{static_cast<std::uint16_t>(0x4c00 | (status & 0xff)), 0, 0, 0, 0, 0};
  intdos(r);
  __builtin_unreachable();
}

namespace video {

position size() {
  // 0Fh: get the video mode; ah the columns
  registers mode{0x0f00, 0, 0, 0, 0, 0};
  intvideo(mode);
  // 1130h: font information (EGA and later); dl the last row, left
  // untouched by older adapters, which have 25 rows
  registers font{0x1130, 0, 0, 24, 0, 0};
  intvideo(font);
  unsigned rows = (font.dx & 0xff) + 1u;
  return {rows < 25 ? 25 : rows, static_cast<unsigned>(mode.ax >> 8)};
}

position cursor() {
  // 03h: get the cursor of page 0; dh row, dl column
  registers r{0x0300, 0, 0, 0, 0, 0};
  intvideo(r);
  return {static_cast<unsigned>(r.dx >> 8), static_cast<unsigned>(r.dx & 0xff)};
}

void setcursor(position at) {
  // 02h: set the cursor of page 0
  registers r{0x0200, 0, 0, static_cast<std::uint16_t>(at.row << 8 | at.column), 0, 0};
  intvideo(r);
}

void put(char c, unsigned attribute, unsigned count) {
  // 09h: write a character and attribute at the cursor, count times
  registers r{static_cast<std::uint16_t>(0x0900 | static_cast<unsigned char>(c)),
              static_cast<std::uint16_t>(attribute), static_cast<std::uint16_t>(count), 0, 0,
              0};
  intvideo(r);
}

void get(char *c, unsigned *attribute) {
  // 08h: read the character and attribute at the cursor of page 0
  registers r{0x0800, 0, 0, 0, 0, 0};
  intvideo(r);
  *c = static_cast<char>(r.ax & 0xff);
  *attribute = r.ax >> 8;
}

void scroll(unsigned top, unsigned bottom, unsigned lines, unsigned attribute) {
  // 06h: scroll a window up; ch, cl its top left and dh, dl its bottom right
  position screen = size();
  registers r{static_cast<std::uint16_t>(0x0600 | lines), static_cast<std::uint16_t>(attribute << 8),
              static_cast<std::uint16_t>(top << 8),
              static_cast<std::uint16_t>(bottom << 8 | (screen.column - 1)), 0, 0};
  intvideo(r);
}

}  // namespace video

}  // namespace dos

// Set by the linker script: where the zeroed data and the stack lie.
extern "C" char bssstart[], bssend[];
// the program segment prefix, at offset 0 of the segment
extern "C" const unsigned char psp[];
extern "C" void (*initstart[])(), (*initend[])();

namespace {

// The command tail, split at blanks as DOS's own programs split it.
const int maxargs = 64;
char tail[128];
char *args[maxargs + 1];

}  // namespace

// Called by start with the stack set: the zeroed data, the constructors of
// static objects, the command line, main, and its status to DOS.
extern "C" [[noreturn]] void dosmain() {
  std::memset(bssstart, 0, bssend - bssstart);
  for (void (**init)() = initstart; init != initend; init++)
    (*init)();
  // the tail: its length at 80h, its bytes from 81h, a CR after them
  unsigned length = psp[0x80] < 127 ? psp[0x80] : 127;
  std::memcpy(tail, psp + 0x81, length);
  tail[length] = 0;
  static char name[] = "VKN";
  int argc = 0;
  args[argc++] = name;
  for (char *p = tail; *p != 0 && argc < maxargs;) {
    while (*p == ' ' || *p == '\t' || *p == '\r')
      *p++ = 0;
    if (*p == 0)
      break;
    args[argc++] = p;
    while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\r')
      p++;
  }
  args[argc] = nullptr;
  dos::exit(main(argc, args));
}

// The entry at 100h. DOS gives a .COM all its segment registers alike; the
// program takes a 64 KB segment, and its stack at the top of it, once it
// has made sure DOS gave it that much (the paragraph at 02h of the program
// segment prefix is the end of its memory).
extern "C" [[noreturn]] __attribute__((naked, section(".text.start"))) void start() {
  asm volatile(
      "cld\n\t"
      "movw 2, %ax\n\t"
      "movw %cs, %bx\n\t"
      "subw %bx, %ax\n\t"
      "cmpw $0x1000, %ax\n\t"
      "jb 1f\n\t"
      "movl $stacktop, %esp\n\t"
      "xorl %ebp, %ebp\n\t"
      "calll dosmain\n"
      "1:\n\t"
      // 09h: write a $-ended text; then 4Ch with return code 1
      "movw $nomemory, %dx\n\t"
      "movb $0x09, %ah\n\t"
      "int $0x21\n\t"
      "movw $0x4c01, %ax\n\t"
      "int $0x21");
}

extern "C" const char nomemory[] = "VKN needs 64 KB of free memory.\r\n$";
