// SCREEN.COM, for the DOS suite: what the PC screen shows, read back through
// the BIOS. Alone, into SCREEN.TXT (each row's characters) and ATTRS.TXT
// (each cell's attribute in two hex digits), a row per line. SCREEN.COM FILE
// puts all of it into FILE, for many screens in one start of DOSBox: the
// cursor's row and column (from 1) in a line "RR CC", then the rows'
// characters, then their attributes.
#include "doscalls.h"

namespace {

bool save(const char *path, const char *data, unsigned size) {
  unsigned handle, done;
  if (dos::create(path, &handle) != 0)
    return false;
  bool written = dos::write(handle, data, size, &done) == 0 && done == size;
  return dos::close(handle) == 0 && written;
}

char text[7 + 50 * 82];
char attrs[50 * 162];

void twodigits(char *at, unsigned n) {
  at[0] = static_cast<char>('0' + n / 10 % 10);
  at[1] = static_cast<char>('0' + n % 10);
}

}  // namespace

int main(int argc, char **argv) {
  const char hex[] = "0123456789ABCDEF";
  dos::video::position size = dos::video::size();
  if (size.row > 50 || size.column > 80)
    return 2;
  unsigned t = 0, a = 0;
  const bool one = argc > 1;
  if (one) {
    const dos::video::position at = dos::video::cursor();
    twodigits(text, at.row + 1);
    text[2] = ' ';
    twodigits(text + 3, at.column + 1);
    text[5] = '\r';
    text[6] = '\n';
    t = 7;
  }
  for (unsigned row = 0; row < size.row; row++) {
    for (unsigned column = 0; column < size.column; column++) {
      dos::video::setcursor({row, column});
      char c;
      unsigned attribute;
      dos::video::get(&c, &attribute);
      text[t++] = c;
      attrs[a++] = hex[(attribute >> 4) & 15];
      attrs[a++] = hex[attribute & 15];
    }
    text[t++] = '\r';
    text[t++] = '\n';
    attrs[a++] = '\r';
    attrs[a++] = '\n';
  }
  if (!one)
    return save("SCREEN.TXT", text, t) && save("ATTRS.TXT", attrs, a) ? 0 : 1;
  unsigned handle, done, done2;
  if (dos::create(argv[1], &handle) != 0)
    return 1;
  bool written = dos::write(handle, text, t, &done) == 0 && done == t &&
                 dos::write(handle, attrs, a, &done2) == 0 && done2 == a;
  return dos::close(handle) == 0 && written ? 0 : 1;
}
