// SCREEN.COM, for the DOS suite: what the PC screen shows, read back through
// the BIOS, into SCREEN.TXT (each row's characters) and ATTRS.TXT (each
// cell's attribute in two hex digits), a row per line.
#include "doscalls.h"

namespace {

bool save(const char *path, const char *data, unsigned size) {
  unsigned handle, done;
  if (dos::create(path, &handle) != 0)
    return false;
  bool written = dos::write(handle, data, size, &done) == 0 && done == size;
  return dos::close(handle) == 0 && written;
}

char text[50 * 82];
char attrs[50 * 162];

}  // namespace

int main(int, char **) {
  const char hex[] = "0123456789ABCDEF";
  dos::video::position size = dos::video::size();
  if (size.row > 50 || size.column > 80)
    return 2;
  unsigned t = 0, a = 0;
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
  return save("SCREEN.TXT", text, t) && save("ATTRS.TXT", attrs, a) ? 0 : 1;
}
