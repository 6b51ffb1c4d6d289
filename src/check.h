#ifndef VKN_CHECK_H
#define VKN_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vknfcts.h"

// The kit checker behind vkncheck: reads a kit with vkn's own readers and
// collects every finding instead of stopping at the first.

struct finding {
  enum level { error, warning, note };
  std::string file;  // as the configuration names it
  long line;         // 1-based; 0 where no line applies
  level kind;
  std::string type;  // what kind of finding: its row of the kinds' table (kindof)
  std::string text;
  // the families of terminal it happens on (bbsfamily, vtfamily); 0 for a
  // finding that is no terminal's
  unsigned terminals = 0;
  // the quotes after this one that have the same finding, told with it:
  // how many, and the lines of the first and the last of them
  long alike = 0;
  long alikefirst = 0, alikelast = 0;
};

const unsigned bbsfamily = 1;
const unsigned vtfamily = 2;

// Every finding of one kind in one file, counted: the report keeps the
// first ones in file order and only counts the others, so that its memory
// does not grow with them.
struct findingcount {
  std::string file;
  std::string type;
  long errors = 0, warnings = 0, notes = 0;
  long leftout = 0;     // those counted only
  long firstleft = 0;   // the line of the first of them
};

struct checkreport {
  std::string config;  // the configuration's path as given
  long most = 10;      // kept of each kind in each file
  // at most most of a kind in a file, in file and line order
  std::vector<finding> findings;
  // each kind in each file, in the order of its first finding
  std::vector<findingcount> counts;
  long quotes = -1;    // -1: the quote file could not be read
  // for each quote up to the 32767 an index counts, the lines vkn shows of it
  std::vector<unsigned char> held;
  std::string index;   // how the index stands, for the summary
  // the configuration's record, where it was read
  ::config kit = {};
  bool kitread = false;
  long errors() const;
  long warnings() const;
};

// Checks the kit that the configuration at path describes, keeping most
// findings of each kind in each file; alike: a quote's finding that an
// earlier quote has word for word is told with that one (finding::alike),
// else each is told at its own quote.
checkreport checkkit(const std::string &path, long most = 10, bool alike = true);

// The report as vkncheck prints it: a line a finding in file order, at
// most the report's most of a kind and a note for the rest, the errors and
// warnings counted by kind with each kind's mend, then the summary line.
std::string formatreport(const checkreport &report);

// The rules where the two families of terminal that callers use part:
// ANSI-BBS terminals (SyncTERM, terminal programs over ANSI.SYS) and VT
// ones (xterm, PuTTY). The checker measures every screen on both.
// scrollcolour and tabspaces are alike on both; DOSBox's console, which
// the tests hold the BBS rules to, goes the other way on each.
struct terminalrules {
  // a character in column 80 moves the cursor to the next row at once, and
  // scrolls the screen on the last row; else the cursor waits there, and
  // only the next character goes on to the next row
  bool eagerwrap = false;
  bool clearhomes = false;    // ESC[2J puts the cursor at the top left, too
  bool tabwraps = false;      // a tab with no tab stop left goes to the next row; else to column 80
  bool zeroisone = false;     // ESC[0C moves one column, as ESC[C does; else none
  bool scrollcolour = false;  // a row scrolled in takes the colours in use; else the first ones
  // control bytes but NUL, BEL, BS, HT, LF, CR and ESC, and DEL, show as
  // code page 437 characters; else VT and FF feed a line, the rest show
  // nothing
  bool glyphs = false;
  bool owncolours = false;    // the first colours are the terminal's own; else light grey on black
  bool tabspaces = false;     // a tab writes spaces up to its stop (neither family does)
};
extern const terminalrules bbsrules;
extern const terminalrules vtrules;

// A cell of a screen: its character in code page 437 and its colours, in
// the ANSI order (0 black, 1 red ... 7 white), 9 for the terminal's own.
struct screencell {
  unsigned char character = ' ';
  unsigned char fore = 9, back = 9;
  bool bold = false, blink = false;
  bool operator==(const screencell &o) const {
    return character == o.character && fore == o.fore && back == o.back && bold == o.bold &&
           blink == o.blink;
  }
};

// A screen file's bytes as a terminal of rows rows and 80 columns under
// those rules shows them, from a clear screen: what the checker measures.
struct shownscreen {
  long rows = 0;
  std::vector<screencell> cells;  // row by row
  long cursorrow = 1;
  int cursorcolumn = 1;
  long scrolls = 0;
  const screencell &at(long row, int column) const { return cells[(row - 1) * 80 + column - 1]; }
};
shownscreen showscreen(const std::string &bytes, long rows, const terminalrules &rules);

// The screen drawn for the sysop's own terminal: each row's characters in
// UTF-8, and, with colours, an SGR wherever the colours change and one
// that resets them at the end of each row; no other sequence.
std::string drawscreen(const shownscreen &screen, bool colours);

// The screen's bytes with every sequence that acts on a caller's terminal
// unseen (each that findtraps finds) written out
// as printable() shows it, and all else, colours and cursor moves
// included, as it is (check-terminal.cpp).
std::string defused(const std::string &screen);

// The report's words for a kind of finding: how one and many of it are
// counted ("line holds a tab", "lines hold a tab") and how to mend them
// ("{file}" stands for the file they are in). Every type a finding has has
// its row, in the table of the room that makes it; kindof gives it, or
// nullptr for a type with none (check-report.cpp).
struct findingkind {
  const char *type;
  const char *one;
  const char *many;
  const char *mend;
};
const findingkind *kindof(const std::string &type);

// vkncheck's own tools (check-tools.cpp).

// A folder of this process's own under the temporary folder (TMPDIR, else
// /tmp; on Windows the system's), private from the moment it exists (mode
// 700; on Windows an access list for the user alone) and removed with
// everything in it at the end. path is empty when none could be made, and
// then reason says why: the system's reason, base the folder it was tried
// in (empty when the system names none).
class scratchfolder {
 public:
  scratchfolder();
  ~scratchfolder();
  scratchfolder(const scratchfolder &) = delete;
  scratchfolder &operator=(const scratchfolder &) = delete;
  std::string path;
  std::string base;
  std::string reason;
};

// A whole file's bytes; false when it cannot be read.
bool readbytes(const std::string &path, std::string *bytes);

// What the file at path is when vkn never takes it for an index, which it
// reads and replaces only as a regular file: "a FIFO", "a folder", "the
// null device" and the like; nullptr for a regular file or none yet, and
// for a path whose fault the write itself reports.
const char *notanindex(const char *path);

// Bytes of the kit's (a path, a line's text) as a message may show them,
// by printabletext (textformat.h): a control byte in caret notation (^[
// for ESC, ^? for DEL), a byte that is no UTF-8 character, or a C1
// control, as \xNN; all else as it is.
std::string printable(const std::string &bytes);
// Lines of text with the kit's bytes in them (paths, values): every line as
// printable() shows it, each ended by its LF.
std::string printablelines(const std::string &text);

#endif
