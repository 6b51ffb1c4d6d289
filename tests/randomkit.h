#ifndef VKN_RANDOMKIT_H
#define VKN_RANDOMKIT_H

#include <random>
#include <string>
#include <vector>

#include "testutil.h"

// Random whole kits, for the tests that hold vkncheck's terminal model to a
// real terminal's. Only the ANSI-BBS kits (DOSBox's) hold ESC[s and ESC[u:
// the model honours them on both families, as SyncTERM, xterm and PuTTY
// do, but libvterm ignores them, and ESC 7 and ESC 8, which ANSI.SYS and
// DOSBox ignore, are in neither.

// A text file as a text output gives it back: CR dropped and put back
// before each LF, nothing from a Ctrl-Z on.
std::string astext(const std::string &bytes);

// Letters, spaces, block graphics, tabs that can carry a line to the last
// column and backspaces that can take it back. A quote's line (screen
// false) and a header's or a footer's share no character but the space,
// and neither any with the title bar.
std::string randomtext(std::mt19937 &random, int most, bool screen);

// Lines 0 to 100 characters long, LF or CR LF ends, with or without one
// at the end; now and then a clear-screen first, colours, a cursor move or
// a Ctrl-Z with a record after it. With bbs, now and then what ANSI-BBS
// terminals take otherwise than VT ones too: a line of exactly 80
// characters, a cursor saved and restored, relative moves, control bytes
// that show as characters.
std::string randomscreen(std::mt19937 &random, int mostlines, bool bbs = false);

// A kit in dir of rows rows: the example kit with a random header (the
// example's own for every tenth kit, by number), footer and quotes.
struct randomkit {
  std::string header, footer;
  std::vector<long> starts;  // the line each quote begins on
  int count = 0;
};
randomkit makerandomkit(std::mt19937 &random, const scopedtempdir &dir, int number, int rows,
                        bool bbs = false);

#endif
