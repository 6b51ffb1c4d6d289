#ifndef VKN_CHECK_ROOMS_H
#define VKN_CHECK_ROOMS_H

// What the checker's rooms share: the report they add to (findings), the
// face of each room and what each hands on to the next (check.cpp runs
// them in order), the terminal model, and the wording of the findings.

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "fileio.h"
#include "vknfcts.h"

namespace checkrooms {

const int columns = 80;
const int configfields = line::rows;  // the last line
// the slots of the models of the two families of terminal (afterheader,
// plainfits, ownfits ...)
const int bbsmodel = 0, vtmodel = 1;
// the rows of the block of a quote of one line: its title bar, a blank
// row, the line and the row under it, which vkn clears
const int smallestblock = 4;

// What a screen file's bytes leave on a terminal of rows rows and 80
// columns under a family's rules: which cells hold text (a character other
// than a space), where the cursor is, and how often the screen scrolled;
// with keepcells, every cell's character and colours too. While watching,
// every erase that meets text from before the watch is noted by its row;
// what is printed while watching covers that text and is no text of its
// own, so that a block that clears its own lines is not taken for one that
// clears the header. (check-terminal.cpp)
class screenmemo;
class screenmodel {
 public:
  explicit screenmodel(long rows, const terminalrules &rules = vtrules);
  void feed(const char *bytes, std::size_t size);
  void feed(const std::string &bytes) { feed(bytes.data(), bytes.size()); }
  // The same, for bytes fed to many screens (a footer below each block):
  // fed once from each state of the cursor and kept in memo, then done
  // again from that state in the time of the rows they reached. One memo
  // serves one run of bytes on screens of one height and rules, never
  // watching, with no cells kept.
  void feed(const std::string &bytes, screenmemo &memo);
  // The bytes with each one that would be printed after the bytes fed
  // here made an x, but DEL, which one family prints and the other does
  // not: while watching, a print's place matters and not its character,
  // so two runs of the same shape do the same to a screen. instring, if
  // given: the bytes leave a string sequence (OSC and the like) open.
  std::string shape(const std::string &bytes, bool *instring = nullptr) const;
  void keepcells();
  long row() const { return cursorrow; }
  int column() const { return col; }
  long lowesttext() const;  // the lowest row that holds text; 0: none
  bool hastext(long row) const { return textat(slotof(row)).any(); }
  const screencell &cell(long row, int column) const {
    return chars[((top + row - 1) % rows) * columns + column - 1];
  }
  long scrolls = 0;
  bool watching = false;
  std::vector<long> erased;  // rows, as they stood, where an erase met text
  // Marks the cells of rows from to to: all of them, or those that hold
  // text. Each marked row that a later print or erase meets is noted in
  // overdrawn by its row as it stood when marked.
  void mark(long from, long to, bool whole);
  void unmark() {
    for (auto &chunk : marks)
      chunk.reset();
    marking = false;
  }
  std::vector<long> overdrawn;
  // Where the bytes did what a screen's author rarely means, each by the
  // place of its byte among all the bytes fed (fed counts them): a line end
  // right after a character in column 80 moved the cursor on, which leaves
  // a blank row; a character in column 80 of the last row, which scrolls
  // (where no text follows it on the next row, which VT terminals scroll
  // for too);
  // a text after ESC[2J with no cursor position between, which stands
  // where the cursor happened to be; a tab with no tab stop left on the
  // row, which goes on to the next row where the rules say so.
  std::size_t fed = 0;
  std::vector<std::size_t> blankrows, lastcolumn, unhomed, tabwraps;
  // The cursor saved or restored by ESC 7 or ESC 8, which ANSI.SYS and
  // DOSBox ignore, and by ESC[s or ESC[u, which libvterm ignores: the
  // model honours both, as SyncTERM, xterm and PuTTY do.
  std::vector<std::size_t> escsaves, csisaves;

 private:
  void print(unsigned char c);
  void linefeed();
  void control(unsigned char c);
  void afterescape(unsigned char c);
  void insequence(unsigned char c);
  void sequence(unsigned char final);
  void colours();
  void erase(long row, int from, int to);
  void erasedisplay(long mode);
  void touch(long row, int from, int to);
  void home(long row, int column);
  void reset();
  // what the recording feed of a memo notes, by the grid's slots
  struct recording {
    std::vector<std::bitset<80>> reached;  // touched while its first row held the slot
    std::vector<std::bitset<80>> written;  // the cells given a value
    std::vector<bool> gone;                // its first row scrolled off
    long popped = 0;                       // entries of lastcolumn taken back that it had not
  };
  void takecursor(const screenmodel &from);
  std::string cursorkey() const;
  // The grid and the marks a chunk of slots at a time, shared between
  // copies until one of them writes it, none where the slots are blank or
  // unmarked: a copy of a tall screen costs the rows drawn on, not the
  // rows it has.
  static const long chunkrows = 64;
  struct gridchunk {
    std::bitset<80> text[chunkrows];
  };
  struct markchunk {
    std::bitset<80> marks[chunkrows];
    long markedrow[chunkrows] = {};
  };
  long slotof(long row) const { return (top + row - 1) % rows; }
  // the slots after slot in its chunk, up to the grid's last
  long lastinchunk(long slot) const {
    return std::min(chunkrows - slot % chunkrows, rows - slot) - 1;
  }
  const std::bitset<80> &textat(long slot) const;
  std::bitset<80> &writetext(long slot);
  const markchunk *marksat(long slot) const { return marks[slot / chunkrows].get(); }
  markchunk &writemarks(long slot);
  void eraserows(long from, long to);
  screencell *rowcells(long row) { return &chars[((top + row - 1) % rows) * columns]; }

  terminalrules rules;
  long rows;
  long top = 0;  // the grid's slot of row 1: a scroll moves it on
  std::vector<std::shared_ptr<gridchunk>> grid;
  std::vector<std::shared_ptr<markchunk>> marks;
  bool marking = false;  // mark was called
  std::vector<screencell> chars;  // by the grid's slots; empty: not kept
  screencell blank;               // a cleared cell: the first colours
  screencell pen;                 // the colours in use
  long cursorrow = 1;
  int col = 1;
  bool phantom = false;  // a character went into the last column, and the cursor waits
  bool wrapped = false;  // it went on to the next row at once, and nothing moved it since
  // and that was on the last row, where a VT terminal's cursor would wait still
  bool lastpending = false;
  bool cleared = false;  // ESC[2J, and no cursor position since
  std::size_t clearedat = 0;
  long savedrow = 1;
  int savedcol = 1;
  enum { ground, escape, csi, text_string } state = ground;
  bool stringescape = false;
  bool intermediate = false;
  bool privateleader = false;
  int count = 0;
  long args[16] = {};
  bool given[16] = {};
  recording *noting = nullptr;  // the recording feed's own, else none
  std::string *shaped = nullptr;  // shape's copy of the bytes, else none
};

// What a run of bytes did to a screen from each state of the cursor it
// was fed from (screenmodel::feed with a memo): what it left of each slot
// of the grid it reached, taken from the first slot of row 1, and the
// model's state after it.
class screenmemo {
 public:
  // the slots its runs were done again on, all told: the work it saved
  // the rest of
  std::size_t replayed() const { return slotsdone; }

 private:
  friend class screenmodel;
  struct slotrun {
    long slot;
    std::bitset<80> reached, written, values;
    bool gone;
  };
  struct run {
    std::vector<slotrun> slots;
    std::unique_ptr<screenmodel> after;  // its grid left empty
    long popped = 0;
  };
  std::map<std::string, run> runs;
  std::size_t slotcount = 0;
  std::size_t slotsdone = 0;
};

// A sequence among a screen's bytes that acts on the caller's terminal
// unseen: a key redefinition (CSI ending in p, as ANSI.SYS reads it, with
// its quoted strings), an OSC, DCS, APC or PM string up to its end (BEL
// or ST; CAN, SUB and another ESC cut it short) or the end of the bytes, a
// request the terminal answers into the board's input (a CSI asking for
// the cursor's position, a status, the device attributes, the version, the
// line's parameters, a mode, the keyboard's mode or a window report; ESC Z;
// ENQ, byte 5, alone; an OSC asking for a colour or the clipboard with
// "?"; a DCS asking for settings), a CSI that turns on mouse or focus
// reports or printer mode, or ESC c, the full reset. name: "OSC 52", "a
// key redefinition"; effect: what it does, as "which ..." goes on
// (check-terminal.cpp).
struct trap {
  std::size_t at, length;
  std::string name;
  const char *effect;
};
std::vector<trap> findtraps(const char *text, std::size_t size);
// "OSC 52, ^[]52;c;eA==^G, which writes the caller's clipboard": for a message
std::string trapwords(const char *text, const trap &t);

// The bytes of a value's line that the checker keeps, past the spaces and
// tabs that begin it: a path of 80 bytes and the word after it fit, and
// the memory stays the same whatever the file's size.
const std::size_t keptbytes = 256;

// Where a value of a file of field lines (the configuration, the index)
// stands, as vkn's field reads find it: its line, and the line's bytes by
// vkn's text rules from the first that is no space or tab, at most
// keptbytes of them.
struct valueplace {
  long line = 0;  // 0: not found
  long blanks = 0;  // the spaces and tabs before text
  std::string text;
  bool cut = false;  // the line goes on past text
  // the lines of white space passed over before the value, the first of
  // them, and whether it is empty
  long passed = 0;
  long firstpassed = 0;
  bool passedempty = false;
};
// The places of the first fields values of the file f reads, into
// at[1..fields]: a number or a path passes over lines of white space
// before it; characterfield, unless 0, takes the first byte of its line,
// and a line end taken so takes the next line with it. Reads no further
// than the last value's line. False when the read fails, with *failed the
// value vkn's reader meets the fault in (its place the line it struck
// on). (check-config.cpp)
bool placevalues(textinput &f, int fields, int characterfield, valueplace *at, int *failed);
// Once vkn's reader f has read the file of field lines at path (read: all
// fields values; else it stopped at fault's value): the reason for its
// read fault, taken before f closes, as another open starts it afresh,
// then each value's place by a reader of its own (placevalues). A fault
// of the second reader is the finding only where vkn read every value:
// past a line vkn stops at it never meets it, and a value vkn read that
// the second reader did not reach stands on the line after the one
// before it. Returns the text of a read error, "read error (reason): "
// stops " with " and vkn's message for file ("config", "index"), with
// fault at the value struck; empty where there is none. (check-config.cpp)
std::string placeread(textinput &f, const char *path, bool read, int fields, int characterfield,
                      valueplace *at, fieldfault *fault, const char *stops, const char *file);
// The number written at the start of place's text, where it is outside
// the 16 bits that vkn keeps of it as value; else empty. A number that
// runs on past the bytes kept is given with "..." when what is kept is
// already too long, else not at all; one of more than 21 characters (its
// sign included) by its first 21 and "...".
std::string pastbits(const valueplace &place, long value);

// Every kind of finding, by the room that makes it. A finding is added by
// its kind, never by a type's text, so each one the rooms make is here;
// each has one row, in its room's table beside the findings that use it,
// which gives its type, the text of the same name, and its words
// (findingkind). kindof looks a type up in them all (check-report.cpp).
enum class kind {
  // the configuration's
  unopened, config, unread, value, path, separator, colour,
  // the outputs'
  space, folder, unreplaceable, notscreen, notindex, clash, stream, hardlink, link, planted, index,
  indexopen, handindex, count, doubtcount, last, temporary,
  // the quote file's
  open, read, utf8, none, notquotes, after, many, tallest, longest, longline, longseparator, wide, nul,
  control, trap, tab, empty, tall, ctrlz, zeromove, septext, sgr,
  // the header's, the footer's and the blocks'
  bom, screen, tallscreen, header, height, overdrawn, unheaded, footer, edge, lastcolumn, tabwrap, home,
  escsave, csisave, unmeasured,
  end  // no kind: the count of them
};
struct kindrow {
  kind id;
  findingkind words;
};
struct kindtable {
  const kindrow *rows;
  std::size_t size;
};
extern const kindtable configkinds;    // check-config.cpp
extern const kindtable outputkinds;    // check-outputs.cpp
extern const kindtable quotekinds;     // check-quotes.cpp
extern const kindtable geometrykinds;  // check-geometry.cpp
extern const kindtable *const roomkinds[4];  // all four (check-report.cpp)
// A kind's row; nullptr for one with none, which the tests rule out.
const findingkind *rowof(kind k);

// The wording of the findings (check-report.cpp).
std::string quoted(const std::string &text);
// A byte as the sysop can read it in a message: never the control byte
// itself, which would break the line or act on the terminal.
std::string bytename(int c);
// "1 line", "2 lines"
std::string plural(long n, const char *one, const char *many);
// The system's reason for the last file call that failed, as vkn gives it
// on standard error.
std::string systemreason();

// Whether a whole file reads as UTF-8, followed a piece at a time: the
// warnings of the lines that hold a sequence stand only then, as the iconv
// they give then converts the file. Code page 437 text whose box
// drawing happens to hold a valid pair (C4 BF is "─┐") nearly always has
// other bytes above 127 that are not, and is no UTF-8. (check-quotes.cpp)
struct utf8reading {
  bool broken = false;
  int need = 0;  // continuation bytes still to come
  void follow(const char *text, int n);
  bool whole() const { return !broken && need == 0; }
};

// How a quote's block meets the screen after the header: rows are
// numbered as the header left them.
struct blockfit {
  std::vector<long> wiped;  // rows of header text the block clears or prints over
  long scrolls = 0;         // after the header, all told
  bool afterheader = false; // the line end vkn writes after the header scrolled
  bool byblock = false;     // the block itself scrolled
  bool byfooter = false;    // the footer scrolled
  long byedges = 0;         // of those, by footer lines that reach column 80 of the last row
  bool overdraws = false;   // the footer prints or erases on a row of the block
  std::vector<long> unheaded;  // rows of header text the footer clears or writes over
  std::vector<long> scrolledoff;  // rows of header text the scrolls take off the top
  bool saves[2] = {};       // the block saves or restores the cursor: by ESC 7 / 8, by ESC[s / u
  // the footer's lines, on BBS terminals, that reach column 80 of the last
  // row, fill column 80 and end, or hold a tab that wraps
  std::vector<long> lastcolumn, blankrows, tabwraps;
};

// Where the quote scanner stands: one piece at a time, as vkn reads them.
struct quotescan {
  int sep;
  bool centred = false;  // the lines are centred
  long line = 1;         // the physical line the next piece begins on or in
  bool midline = false;  // the next piece goes on with a line over a piece's bytes
  long start = 0;        // where the quote being read begins; 0 before its first line
  int lines = 0;
  long dropped = 0;      // the first line of the quote beyond those shown
  bool textseparator = false;  // the separator line that closed the last quote holds text
  long count = 0;
  long beyond = 0;       // the line the first quote past the index's count begins on
  long tallestline = 0, longestline = 0;
  int tallest = -1, longest = -1;
  // the longest line of the quote being read, to count once it is closed
  int quotelongest = -1;
  long quotelongestline = 0;
  long linebytes = 0;  // the bytes of the line before the next piece, where it goes on
  // the findings on the shown lines of the quote being read, given once its
  // separator line closes it: callers never see a quote the file ends in
  struct held {
    long line;
    finding::level level;
    kind type;
    std::string text;
  };
  std::vector<held> findings;
  // the lines of the quote being read that move the cursor, by their slot
  using moves = std::vector<std::pair<int, std::string>>;
  moves moving;
  // the bytes of the lines shown, as vkn's reader gives them, where kept
  char text[quotelines][slotsize];
  std::bitset<quotelines> kept;
};

// The report being built: every room adds its findings to it, by their
// kind (check-report.cpp). Beyond the findings, the rooms fill in the
// summary's own fields of report (quotes, held, index, kit).
class findings {
 public:
  findings(const std::string &path, long most, bool alike = true) : grouping(alike) {
    report.config = path;
    report.most = most;
  }
  // type: the finding's kind, a row of its room's table (rowof). The
  // report keeps the first of each kind in each file by line and only
  // counts the rest. terminals: the families it happens on, if any.
  void add(const std::string &file, long line, finding::level level, kind type,
           const std::string &text, unsigned terminals = 0);
  // as add, but a finding of a quote whose text a kept one of its kind
  // already has is told with that one, as one more quote like it; alike,
  // where given, is the text that makes quotes alike (the text without
  // its fix), which the finding keeps where their texts differ
  void addalike(const std::string &file, long line, finding::level level, kind type,
                const std::string &text, unsigned terminals = 0,
                const std::string &alike = std::string());
  // takes back every finding of a kind in a file
  void withdraw(const std::string &file, kind type);
  // how many were added: the number the next one gets
  long added() const { return count; }
  // The report whole: the configuration's findings made by the number of
  // a value moved to the line that value is on (but those added at their
  // line, by their numbers in atline), then every finding in file order.
  checkreport finish(const valueplace *values, const std::set<long> &atline,
                     const std::vector<std::string> &order);
  checkreport report;

 private:
  // the findings of one kind in one file: the first ones by line, each with
  // the place it was added in, and the count of them all
  struct shelf {
    findingcount count;
    std::vector<std::pair<long, finding>> kept;
    // by a kept finding's number: the text that makes quotes alike, where
    // it is not the finding's own
    std::map<long, std::string> keys;
  };
  shelf &shelfof(const std::string &file, kind k);
  void keep(shelf &s, std::pair<long, finding> made);
  // the report's findings and counts, from the shelves, in file order
  void shelve(const std::vector<std::string> &order);
  std::vector<shelf> shelves;
  long count = 0;
  bool grouping;
};

// What the configuration's room found (check-config.cpp): the record as
// vkn reads it, where each value stands, and the words every room uses of
// a path it names. read: vkn reads it whole, so the other rooms may look.
struct configuration {
  bool read = false;
  config cfg = {};
  configlook look = {};
  // where each value of the configuration stands, by its number
  valueplace values[configfields + 1];
  // the configuration's findings added at their line, not by the value's
  // number, by the order they were added in
  std::set<long> atline;
  long valueline(long field) const { return values[field].line; }
  // the word after the path on configuration line line when it reads as
  // the rest of the path the sysop meant, not as a description; empty
  // otherwise
  std::string spacedword(const char *path, int line) const;
  // why a file that configuration line line names cannot be opened, and
  // what may mend it
  std::string missing(const char *path, int line, const char *which) const;
};
// Reads the configuration at sink's path as vkn does, with its findings.
configuration checkconfiguration(findings &sink);

// What every room after the configuration's holds: the configuration it
// looks at, read only, and the report it adds to.
class room {
 protected:
  room(const configuration &conf, findings &sink)
      : conf(conf), cfg(conf.cfg), sink(sink), report(sink.report) {}
  void add(const std::string &file, long line, finding::level level, kind type,
           const std::string &text, unsigned terminals = 0) {
    sink.add(file, line, level, type, text, terminals);
  }
  void addalike(const std::string &file, long line, finding::level level, kind type,
                const std::string &text, unsigned terminals = 0,
                const std::string &alike = std::string()) {
    sink.addalike(file, line, level, type, text, terminals, alike);
  }
  std::string missing(const char *path, int line, const char *which) const {
    return conf.missing(path, line, which);
  }
  long valueline(long field) const { return conf.valueline(field); }
  const configuration &conf;
  const config &cfg;
  findings &sink;
  checkreport &report;
};

// What the outputs' room found (check-outputs.cpp), for the index's.
struct outputs {
  bool clashes[configfields + 1] = {};  // by the output's line: it is another file of the kit
  // by the output's line: its file is of another kind (findslips)
  bool slipped[configfields + 1] = {};
  bool indexnowhere = false;  // no run can make the index: a link to nothing, no folder
  bool indexstream = false;   // the index is a stream of the run's own
  bool indexinplace = false;  // the index is no regular file, but written in place
};
// Where the screen file and the index go, and what they would replace.
outputs checkoutputs(const configuration &conf, findings &sink);

// The header, the footer and each block on the screen between them
// (check-geometry.cpp): made once the header and the footer are read, it
// measures each quote's block as the quote scan hands it over.
class geometry : room {
 public:
  geometry(const configuration &conf, findings &sink);
  // the footer meets some block's rows, so the quotes' lines are kept for
  // a closer look
  bool keeptext() const { return meets; }
  // The block of the quote on line line, of lines lines, as scan holds
  // them (its text and the lines that move the cursor).
  void checkblock(long line, int lines, const quotescan &scan);

 private:
  // which: "header", "footer"; openstop, readstop: the reports vkn stops with
  bool readscreen(const char *path, int line, const char *which, const char *openstop,
                  const char *readstop, std::string *bytes);
  void checksaves(const char *path, const std::string &bytes);
  void checkheader();
  std::string keepheader(int family, int lines, long title, const std::vector<long> &wiped);
  void checkedges(const char *path, const std::vector<long> &lastcolumn,
                  const std::vector<long> &blankrows, const std::vector<long> &tabwraps,
                  bool isfooter);
  void checktall();
  void headerscrolls();
  // the block of a quote whose lines move the cursor, as fitblock writes
  // it, by shape
  std::string shapekey(int lines, const quotescan::moves &moving);
  // key: the shape of the quote's own cursor moves, empty where it has none
  const blockfit *measure(int family, int lines, long title, const std::string &key,
                          const quotescan::moves &moving);
  bool fitblock(int family, int lines, long title, const quotescan::moves &moving,
                blockfit *fit);
  std::vector<long> overdrawn(int family, int lines, long title, const quotescan &scan);
  void screentoosmall();
  void toohigh(long line, int lines, long l);
  bool writescreen(char (*buffer)[slotsize], int lines, const quotescan::moves &moving,
                   std::string *block);
  bool plainblock(int lines, const quotescan::moves &moving, std::string *block);
  std::string causes(const blockfit &fit);
  std::string scrolltext(int family, const blockfit &fit, bool saylost);
  std::string headerrows(int family, const std::vector<long> &rows) const;
  void keepredrawn(int family, const std::string &block, blockfit *fit);
  // a finding of each family's text ("" where it has none), as one
  void addfamilies(const std::string &file, long line, kind type, const std::string (&text)[2],
                   bool alike = false);
  std::string together(const std::string &bbs, const std::string &vt, unsigned *named) const;

  std::string header, footer;
  // the screen once the header is drawn, on each family of terminal
  // (bbsmodel, vtmodel); none when the rows cannot be measured
  std::unique_ptr<screenmodel> afterheader[2];
  // the header alone, every cell, where a footer meets its text
  std::unique_ptr<shownscreen> headeralone[2];
  blockfit plainfits[2][quotelines + 1];
  bool plainknown[2][quotelines + 1] = {};
  // the plain block of so many lines meets nothing on either family
  bool plainquiet[quotelines + 1] = {};
  std::map<std::string, blockfit> ownfits[2];
  // the footer as it went on from each state of the cursor it began in
  screenmemo footerruns[2];
  // The work the measures of blocks of new shapes did, in rows copied or
  // done again, and what the quotes read so far allow: a number of shapes
  // without end would else make the time the shapes times the rows the
  // footer reaches.
  std::size_t shapework = 0, shapeallowance = std::size_t(1) << 25;
  // the lines of the footer already found at column 80 or with a tab that
  // wraps, as the blocks meet them, by the model's list that found them
  struct {
    std::set<long> blankrows, lastcolumn, tabwraps;
  } footeredges;
  // the text output that vkn writes its screens with, into memory
  std::unique_ptr<textoutput> out;
  textoutput &output() {
    // its buffer left as it is: only what is written is touched
    if (out == nullptr)
      out.reset(new textoutput);
    return *out;
  }
  bool meets = false;
};

// What the quote scan found (check-quotes.cpp), for the index's room.
struct quotes {
  long realcount = -1;  // the quotes a recount makes; -1: the file cannot be read
  // line 12's separator begins lines of text too, so the count may be wrong
  bool doubtfulseparator = false;
};
// The quote file a piece at a time, as vkn reads it, each quote's block
// measured by screens.
quotes checkquotes(const configuration &conf, geometry &screens, findings &sink);

// What the index holds against the quote file, where the outputs let a
// run read it (check-outputs.cpp).
void checkindex(const configuration &conf, const outputs &found, const quotes &counted,
                findings &sink);

}  // namespace checkrooms

#endif
