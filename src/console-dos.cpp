#include "console-platform.h"
#include "doscalls.h"

namespace {

// the colours of later text, as a PC screen cell's attribute
unsigned attribute = 7;

// bits of the device information word: the console's output device
const unsigned consoleoutput = 0x02;

}  // namespace

// The PC screen takes colours by cell attributes through the BIOS; standard
// output redirected to a file, or to a device other than the screen, takes
// DOS text.
consolekind consoleprepare() {
  unsigned info;
  if (dos::deviceinfo(dos::standardoutput, &info) == 0 && (info & dos::devicebit) != 0 &&
      (info & consoleoutput) != 0)
    return consolekind::attributes;
  return consolekind::dostext;
}

long consolewrite(const char *bytes, std::size_t size) {
  while (size > 0) {
    unsigned done;
    if (dos::write(dos::standardoutput, bytes, static_cast<unsigned>(size), &done) != 0)
      return dos::lasterror();
    // a full disk cuts the write short without an error
    if (done == 0)
      return dos::diskfull;
    bytes += done;
    size -= done;
  }
  return 0;
}

// DOS keeps nothing back: every write went out at once
long consoleflush() { return 0; }

void attributecolors(int fore, int back) { attribute = static_cast<unsigned>(fore | back << 4); }

void attributeclear(bool screen, int fore, int back) {
  unsigned cell = static_cast<unsigned>(fore | back << 4);
  dos::video::position size = dos::video::size();
  if (screen) {
    dos::video::scroll(0, size.row - 1, 0, cell);
    dos::video::setcursor({0, 0});
    return;
  }
  dos::video::position at = dos::video::cursor();
  if (at.column < size.column)
    dos::video::put(' ', cell, size.column - at.column);
}

// Text at the cursor: CR to the first column, LF a row down, the screen
// scrolled up in the current colours from the last row.
void attributewrite(const char *text) {
  dos::video::position size = dos::video::size();
  dos::video::position at = dos::video::cursor();
  for (const char *p = text; *p != 0; p++) {
    if (*p == '\r') {
      at.column = 0;
    } else if (*p == '\n') {
      at.row++;
    } else {
      dos::video::put(*p, attribute, 1);
      if (++at.column == size.column) {
        at.column = 0;
        at.row++;
      }
    }
    if (at.row == size.row) {
      dos::video::scroll(0, size.row - 1, 1, attribute);
      at.row = size.row - 1;
    }
    dos::video::setcursor(at);
  }
}
