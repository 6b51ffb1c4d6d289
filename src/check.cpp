#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileio.h"
#include "vknfcts.h"

namespace fs = std::filesystem;

int checkreport::errors() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const finding &f) { return f.kind == finding::error; }));
}

int checkreport::warnings() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const finding &f) { return f.kind == finding::warning; }));
}

const int ESC = 27;
const int columns = 80;
const int configfields = 13;

screenmodel::screenmodel(long rows) : rows(rows), grid(rows) {}

void screenmodel::mark(long from, long to, bool whole) {
  if (marks.empty()) {
    marks.resize(rows);
    markedrow.resize(rows);
  }
  for (long r = std::max(from, 1L); r <= std::min(to, rows); r++) {
    const long slot = (top + r - 1) % rows;
    marks[slot] = whole ? std::bitset<80>().set() : grid[slot];
    markedrow[slot] = r;
  }
}

void screenmodel::touch(long row, int from, int to) {
  const long slot = (top + row - 1) % rows;
  std::bitset<80> range;
  for (int c = from; c <= to; c++)
    range[c - 1] = true;
  if ((marks[slot] & range).none())
    return;
  marks[slot].reset();
  overdrawn.insert(std::lower_bound(overdrawn.begin(), overdrawn.end(), markedrow[slot]),
                   markedrow[slot]);
}

void screenmodel::linefeed() {
  phantom = false;
  if (cursorrow < rows) {
    cursorrow++;
    return;
  }
  if (!marks.empty())
    marks[top].reset();
  cells(1).reset();
  top = (top + 1) % rows;
  scrolls++;
}

void screenmodel::print(unsigned char c) {
  if (phantom) {
    col = 1;
    linefeed();
  }
  if (!marks.empty())
    touch(cursorrow, col, col);
  // a space and code page 437's no-break space show nothing
  cells(cursorrow)[col - 1] = !watching && c != ' ' && c != 0xff;
  if (col == columns)
    phantom = true;
  else
    col++;
}

void screenmodel::control(unsigned char c) {
  switch (c) {
    case 8:
      if (col > 1)
        col--;
      phantom = false;
      break;
    case 9:
      col = std::min((col - 1) / 8 * 8 + 9, columns);
      break;
    case LF:
    case 11:
    case 12:
      linefeed();
      break;
    case CR:
      col = 1;
      phantom = false;
      break;
    default:
      break;
  }
}

void screenmodel::erase(long row, int from, int to) {
  if (!marks.empty())
    touch(row, from, to);
  std::bitset<80> &line = cells(row);
  bool met = false;
  for (int c = from; c <= to; c++) {
    met = met || line[c - 1];
    line[c - 1] = false;
  }
  if (met && watching && (erased.empty() || erased.back() != row))
    erased.push_back(row);
}

void screenmodel::sequence(unsigned char final) {
  // a count or a position of 0 is taken for 1
  auto arg = [&](int i) { return i < count && given[i] && args[i] > 0 ? args[i] : 1L; };
  const long mode = count > 0 && given[0] ? args[0] : 0;
  const long n = arg(0);
  switch (final) {
    case 'H':
    case 'f':
      cursorrow = std::min(arg(0), rows);
      col = static_cast<int>(std::min<long>(arg(1), columns));
      break;
    case 'A':
      cursorrow = std::max(cursorrow - n, 1L);
      break;
    case 'B':
    case 'e':
      cursorrow = std::min(cursorrow + n, rows);
      break;
    case 'C':
    case 'a':
      col = static_cast<int>(std::min<long>(col + n, columns));
      break;
    case 'D':
      col = static_cast<int>(std::max<long>(col - n, 1));
      break;
    case 'E':
      cursorrow = std::min(cursorrow + n, rows);
      col = 1;
      break;
    case 'F':
      cursorrow = std::max(cursorrow - n, 1L);
      col = 1;
      break;
    case 'G':
    case '`':
      col = static_cast<int>(std::min<long>(n, columns));
      break;
    case 'd':
      cursorrow = std::min(n, rows);
      break;
    case 'J':
      if (mode == 0 || mode == 2)
        for (long r = mode == 0 ? cursorrow + 1 : 1; r <= rows; r++)
          erase(r, 1, columns);
      if (mode == 1)
        for (long r = 1; r < cursorrow; r++)
          erase(r, 1, columns);
      if (mode == 0)
        erase(cursorrow, col, columns);
      else if (mode == 1)
        erase(cursorrow, 1, col);
      return;
    case 'K':
      if (mode <= 2)
        erase(cursorrow, mode == 0 ? col : 1, mode == 1 ? col : columns);
      return;
    case 'X':
      erase(cursorrow, col, static_cast<int>(std::min<long>(col + n - 1, columns)));
      return;
    case 's':
      savedrow = cursorrow;
      savedcol = col;
      break;
    case 'u':
      cursorrow = savedrow;
      col = savedcol;
      break;
    default:
      return;
  }
  phantom = false;
}

void screenmodel::feed(const std::string &bytes) {
  for (unsigned char c : bytes) {
    if (state == text_string) {
      // a string sequence ends at BEL or at ESC backslash
      if (c == 7 || (stringescape && c == '\\'))
        state = ground;
      stringescape = c == ESC;
      continue;
    }
    if (c == ESC) {
      state = escape;
      intermediate = false;
      continue;
    }
    if (c < 0x20) {
      // a control byte acts even inside a sequence
      control(c);
      continue;
    }
    switch (state) {
      case ground:
        if (c != 0x7f)
          print(c);
        break;
      case escape:
        if (c >= 0x20 && c <= 0x2f) {
          intermediate = true;
          break;
        }
        state = ground;
        if (intermediate)
          break;  // a character set chosen: nothing to see
        if (c == '[') {
          state = csi;
          count = 0;
          privateleader = false;
          std::fill(std::begin(args), std::end(args), 0);
          std::fill(std::begin(given), std::end(given), false);
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          state = text_string;
          stringescape = false;
        } else if (c == '7') {
          savedrow = cursorrow;
          savedcol = col;
        } else if (c == '8') {
          cursorrow = savedrow;
          col = savedcol;
          phantom = false;
        } else if (c == 'D') {
          linefeed();
        } else if (c == 'E') {
          col = 1;
          linefeed();
        } else if (c == 'M') {
          cursorrow = std::max(cursorrow - 1, 1L);
          phantom = false;
        } else if (c == 'c') {
          for (long r = 1; !marks.empty() && r <= rows; r++)
            touch(r, 1, columns);
          std::fill(grid.begin(), grid.end(), std::bitset<80>());
          cursorrow = col = 1;
          phantom = false;
        }
        break;
      case csi:
        if (c >= 0x30 && c <= 0x3f && intermediate) {
          // a parameter after an intermediate byte: the sequence is void
          // and the byte goes with it
          state = ground;
        } else if (c >= '0' && c <= '9') {
          if (count == 0)
            count = 1;
          if (count <= 16) {
            args[count - 1] = std::min(args[count - 1] * 10 + (c - '0'), 100000L);
            given[count - 1] = true;
          }
        } else if (c == ';' || c == ':') {
          count = count == 0 ? 2 : std::min(count + 1, 17);
        } else if (c >= 0x3c && c <= 0x3f) {
          privateleader = true;
        } else if (c >= 0x20 && c <= 0x2f) {
          intermediate = true;
        } else {
          state = ground;
          if (c >= 0x40 && c <= 0x7e && !intermediate && !privateleader)
            sequence(c);
        }
        break;
      case text_string:
        break;
    }
  }
}

scratchfolder::scratchfolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec)
    return;
  for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
    std::string prefix = (base / "vkncheck").string();
    std::string name(prefix.size() + 8, '\0');
    uniquename(prefix.c_str(), &name[0]);
    name.resize(prefix.size() + 7);
    if (fs::create_directory(name, ec)) {
      fs::permissions(name, fs::perms::owner_all, ec);
      path = name;
    }
  }
}

scratchfolder::~scratchfolder() {
  std::error_code ignored;
  if (!path.empty())
    fs::remove_all(path, ignored);
}

bool readbytes(const std::string &path, std::string *bytes) {
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr)
    return false;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    bytes->append(chunk, n);
  bool failed = std::ferror(in) != 0;
  return std::fclose(in) == 0 && !failed;
}

namespace {

void append(void *bytes, const char *data, std::size_t size) {
  static_cast<std::string *>(bytes)->append(data, size);
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// A byte as the sysop can read it in a message.
// A byte as the sysop can read it in a message: never the control byte
// itself, which would break the line or act on the terminal.
std::string bytename(int c) {
  if (c >= 0x20 && c < 0x7f)
    return quoted(std::string(1, static_cast<char>(c)));
  const std::string number = "byte " + std::to_string(c);
  const char *name = c == 0 ? "NUL" : c == 9 ? "TAB" : c == LF ? "LF" : c == CR ? "CR"
                     : c == ESC ? "ESC" : c == 0x7f ? "DEL" : nullptr;
  if (name != nullptr)
    return std::string(name) + " (" + number + ")";
  if (c < 0x20)
    return std::string("^") + static_cast<char>(c + 64) + " (" + number + ")";
  return number;
}

std::string plural(long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "row 4", "rows 4 to 6", "rows 2, 5 and 9"
std::string rowlist(const std::vector<long> &rows) {
  if (rows.size() == 1)
    return "row " + std::to_string(rows[0]);
  bool run = true;
  for (std::size_t i = 1; i < rows.size(); i++)
    run = run && rows[i] == rows[i - 1] + 1;
  if (run)
    return "rows " + std::to_string(rows.front()) + " to " + std::to_string(rows.back());
  std::string text = "rows ";
  for (std::size_t i = 0; i < rows.size(); i++)
    text += std::to_string(rows[i]) +
            (i + 2 < rows.size() ? ", " : i + 2 == rows.size() ? " and " : "");
  return text;
}

// A multi-byte UTF-8 sequence at p: its length, or 0.
int utf8sequence(const unsigned char *p, const unsigned char *end) {
  int n = p[0] >= 0xc2 && p[0] <= 0xdf ? 2 : p[0] >= 0xe0 && p[0] <= 0xef ? 3
          : p[0] >= 0xf0 && p[0] <= 0xf4 ? 4 : 0;
  if (n == 0 || end - p < n)
    return 0;
  for (int i = 1; i < n; i++)
    if ((p[i] & 0xc0) != 0x80)
      return 0;
  return n;
}

// Whether a whole file reads as UTF-8, followed a piece at a time: the
// lines that hold a sequence are warned of only then, as the iconv the
// warning gives then converts the file. Code page 437 text whose box
// drawing happens to hold a valid pair (C4 BF is "─┐") nearly always has
// other bytes above 127 that are not, and is no UTF-8.
struct utf8reading {
  bool broken = false;
  int need = 0;  // continuation bytes still to come
  std::vector<long> lines;
  void follow(const char *text, int n) {
    for (int i = 0; i < n && !broken; i++) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (need > 0) {
        broken = (c & 0xc0) != 0x80;
        need--;
      } else if (c >= 0x80) {
        need = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
        broken = need == 0;
      }
    }
  }
  bool whole() const { return !broken && need == 0; }
};

bool readsutf8(const char *text, int n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + n;
  for (; p < end; p++)
    if (*p >= 0x80 && utf8sequence(p, end) > 0)
      return true;
  return false;
}

// A byte to warn of in a quote line: a control byte but LF, or one above 127.
inline bool special(unsigned char c) { return (c < 0x20 && c != LF) || c >= 0x80; }

// 64 bytes of a quote file at once, as most quote files are plain ASCII:
// bit k of lfs is set where byte k is an LF, bit k of marks where it is a
// byte to warn of.
#if defined(__SSE2__)
inline void scan64(const char *p, std::uint64_t *lfs, std::uint64_t *marks) {
  const __m128i lf = _mm_set1_epi8(LF), space = _mm_set1_epi8(0x20);
  std::uint64_t l = 0, s = 0;
  for (int k = 0; k < 4; k++) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
    __m128i eq = _mm_cmpeq_epi8(v, lf);
    // as signed bytes, those above 127 are below 0x20 too
    __m128i low = _mm_cmpgt_epi8(space, v);
    l |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * k);
    s |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_xor_si128(low, eq))))
         << (16 * k);
  }
  *lfs = l;
  *marks = s;
}
#else
inline void scan64(const char *p, std::uint64_t *lfs, std::uint64_t *marks) {
  std::uint64_t l = 0, s = 0;
  for (int k = 0; k < 64; k++) {
    unsigned char c = static_cast<unsigned char>(p[k]);
    l |= static_cast<std::uint64_t>(c == LF) << k;
    s |= static_cast<std::uint64_t>(special(c)) << k;
  }
  *lfs = l;
  *marks = s;
}
#endif

// The first n bytes hold nothing to warn of.
bool clean(const char *text, std::size_t n) {
  std::size_t i = 0;
  for (std::uint64_t lfs, marks; i + 64 <= n; i += 64) {
    scan64(text + i, &lfs, &marks);
    if (marks != 0)
      return false;
  }
  for (; i < n; i++)
    if (special(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

// What callers' terminals do with a control byte in a quote line.
const char *controleffect(unsigned char c) {
  switch (c) {
    case 7:
      return "BEL (byte 7): it rings the caller's bell";
    case 8:
      return "BS (byte 8): it moves back a column, so the next character is written over the "
             "one before (as fortune files underline and embolden) and callers see only that one";
    case 11:
    case 12:
      return c == 11 ? "VT (byte 11): it moves the cursor down a row"
                     : "FF (byte 12): it moves the cursor down a row, and some terminals clear "
                       "the screen";
    case ESC:
      return "ESC (byte 27): callers' terminals take what follows it for a command, not for text";
    default:
      return nullptr;
  }
}

// The columns the first n bytes of a line take on a terminal: a BS takes
// one back, other control bytes none, a tab one (as centring counts it).
int seencolumns(const char *p, int n) {
  int col = 0, most = 0;
  for (int i = 0; i < n; i++) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == 8)
      col = std::max(col - 1, 0);
    else if (c >= 0x20 || c == '\t')
      most = std::max(most, ++col);
  }
  return most;
}

// A quote line's bytes that can move the cursor off the row a plain line
// takes: they make the block's shape the quote's own. Tabs do when they
// can carry the line to the last column, where it wraps.
bool movescursor(const char *piece, int n, bool centred) {
  if (n > 0 && piece[0] == 0)
    return true;
  for (int c : {ESC, 11, 12})
    if (std::memchr(piece, c, n) != nullptr)
      return true;
  // the line's last column, if each tab went 8 columns on: the more vkn
  // writes of the line, the further it reaches, centred or not
  const int length = std::min(n, shownwidth + 1);
  const int tabs = static_cast<int>(std::count(piece, piece + length, '\t'));
  return tabs > 0 && (centred ? (columns - length) / 2 : 0) + length - 1 + 7 * tabs >= columns;
}

// Taken from the current folder: not from a root, nor from a drive's root.
bool relative(const char *path) {
  return fs::path(path).is_relative() && path[0] != '/' && path[0] != '\\';
}

// How a quote's block meets the screen.
struct blockfit {
  std::vector<long> wiped;  // rows of header text the block clears
  long scrolls = 0;         // after the header
  bool afterheader = false; // the line end vkn writes after the header scrolled
  bool byblock = false;     // the block itself scrolled
  bool byfooter = false;    // the footer scrolled
  long footerrow = 0;       // where the footer begins
  bool overdraws = false;   // the footer prints or erases on a row of the block
};

// Where the quote scanner stands: one piece at a time, as vkn reads them.
struct quotescan {
  int sep;
  long line = 1;         // the physical line the next piece begins on or in
  bool midline = false;  // the next piece goes on with a line over a piece's bytes
  long start = 0;        // where the quote being read begins; 0 before its first line
  int lines = 0;
  long dropped = 0;      // the first line of the quote beyond those shown
  long count = 0;
  long beyond = 0;       // the line the first quote past the index's count begins on
  long tallestline = 0, longestline = 0;
  int tallest = -1, longest = -1;
  // the lines of the quote being read that move the cursor, by their slot
  std::vector<std::pair<int, std::string>> moving;
  // the bytes of the lines shown, as vkn's reader gives them, where kept
  char text[quotelines][slotsize];
  std::bitset<quotelines> kept;
};

// A whole line, begun on a line of its own, that every check of
// checker::piece passes over without a word: the common line.
inline bool needsnolook(const quotescan &s, int first, int length, bool plain) {
  return plain && !s.midline && first != s.sep && length <= shownwidth && length <= s.longest &&
         s.start != 0 && s.lines < quotelines;
}

class checker {
 public:
  explicit checker(const std::string &path) { report.config = path; }
  checkreport run();

 private:
  void add(const std::string &file, long line, finding::level kind, const char *type,
           const std::string &text) {
    report.findings.push_back({file, line, kind, type, text});
  }
  bool readconfiguration();
  void checkfiles();
  void checkvalues(const configlook &look);
  void checkcolors(int lines);
  void checkoutputs();
  std::string spacedword(const char *path, int line);
  std::string missing(const char *path, int line, const char *which);
  bool readscreen(const char *path, int line, const char *which, std::string *bytes);
  void readquotes();
  void piece(const char *p, int n, bool plain);
  void endquote(long at);
  long checktail(textinput &f);
  void checkindex();
  const blockfit *measure(int lines, long title);
  std::vector<long> overdrawn(int lines, long title);
  bool writescreen(char (*buffer)[slotsize], int lines, std::string *block);
  void checkblock(long line, int lines);

  checkreport report;
  config cfg = {};
  configlook look = {};
  std::vector<std::string> configlines;
  long valueline[configfields + 1] = {};
  std::string header, footer;
  // the screen once the header is drawn; none when the rows cannot be measured
  std::unique_ptr<screenmodel> afterheader;
  blockfit plainfits[quotelines + 1];
  bool plainknown[quotelines + 1] = {};
  std::map<std::string, blockfit> ownfits;
  // the text output that vkn writes its screens with, into memory
  std::unique_ptr<textoutput> out;
  textoutput &output() {
    // its buffer left as it is: only what is written is touched
    if (out == nullptr)
      out.reset(new textoutput);
    return *out;
  }
  quotescan scan = {};
  std::string quotefile;
  long realcount = -1;
  bool indexnowhere = false;  // no run can make the index: a link to nothing, no folder
  bool keeptext = false;      // the footer meets some block's rows
  utf8reading utf8;
};

// The configuration's lines as the sysop sees them, for the messages.
std::vector<std::string> rawlines(const std::string &path) {
  std::string bytes;
  std::vector<std::string> lines;
  if (!readbytes(path, &bytes))
    return lines;
  std::string line;
  for (char c : bytes) {
    if (c == SUB)
      break;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

// The line each value of the configuration stands on, by its number: a
// number or a path passes over lines of white space before it, and a
// separator taken from an empty line takes the next line with it.
void valuelines(const std::vector<std::string> &lines, long (&at)[configfields + 1]) {
  // the empty text after a final line end is no line
  const std::size_t real = lines.size() - (lines.size() > 1 && lines.back().empty() ? 1 : 0);
  std::size_t next = 0;
  for (int field = 1; field <= configfields; field++) {
    if (field != 12)
      while (next + 1 < lines.size() && lines[next].find_first_not_of(" \t\v\f") == std::string::npos)
        next++;
    at[field] = static_cast<long>(std::min(next + 1, real));
    next += field == 12 && next < lines.size() && lines[next].empty() ? 2 : 1;
  }
}

bool checker::readconfiguration() {
  const std::string &path = report.config;
  textinput f;
  if (!f.open(path.c_str())) {
    std::error_code ignored;
    add(path, 0, finding::error, "config",
        std::string(f.missing() ? "no such file"
                    : fs::is_directory(path, ignored) ? "is a folder, not a file"
                                                      : "cannot be opened") +
            ": vkn stops with \"Config file not found !\"");
    return false;
  }
  configlines = rawlines(path);
  valuelines(configlines, valueline);
  fieldfault fault;
  if (!readconfig(f, &cfg, &fault, &look)) {
    const int n = fault.line;
    const std::string stop = "vkn stops with " + quoted(fault.message("config"));
    const bool bom = n == 1 && !configlines.empty() && configlines[0].rfind("\xef\xbb\xbf", 0) == 0;
    std::string text;
    if (f.failed())
      text = "read error: " + stop;
    else if (bom)
      text = "the file begins with a UTF-8 byte-order mark, which " + stop +
             ": save the file without one (as ANSI or ASCII text)";
    else if (n == 13 && cfg.separator == LF)
      text = "the line of the separator is empty, so vkn takes its line end for the separator "
             "and passes over the line after it, and " + stop +
             ": put the separator at the start of this line";
    else if (fault.noline && n == 13)
      text = "the last line has no line end, and " + stop +
             ": end it with a line end (Enter after the value) and save";
    else if (fault.noline)
      text = "the file ends after line " + std::to_string(valueline[n]) + ", without a line end, and " +
             stop + ": a configuration has 13 lines, each ended by a line end";
    else if (f.peekbyte() < 0)
      text = "the file ends before line " + std::to_string(n) + ", and " + stop +
             ": a configuration has 13 lines, each ended by a line end";
    else
      text = std::string(n == 12 ? "no separator" : n >= 5 && n <= 9 ? "no path" : "no number") +
             " on this line, and " + stop;
    add(path, n == 13 && cfg.separator == LF ? 12 : n, finding::error, "config", text);
    checkcolors(n - 1);
    add(path, n, finding::note, "unread",
        "vkn reads no further, so these checks could not be made: " +
            std::string(n < 13 ? "the lines after this one, " : "") +
            "the quote file, the index, the header, the footer, the screen file and how each "
            "quote fits the screen");
    return false;
  }
  checkvalues(look);
  if (cfg.separator == LF)
    add(path, 12, finding::warning, "separator",
        "the line is empty, so vkn takes its line end, LF, for the separator (quotes end at "
        "empty lines) and line 13's value from the line after it: put the separator at the "
        "start of this line");
  return true;
}

void checker::checkvalues(const configlook &look) {
  const std::string &path = report.config;
  const std::int16_t values[] = {cfg.titleback, cfg.titlefore, cfg.quoteback, cfg.quotefore,
                                 0, 0, 0, 0, 0, cfg.randomquotes, cfg.centerquotes, 0, cfg.screen};
  for (int line : {1, 2, 3, 4, 10, 11, 13}) {
    // the number as written, on the line the value is on
    const std::string &raw = configlines[valueline[line] - 1];
    const std::size_t at = std::min(raw.find_first_not_of(" \t\v\f"), raw.size());
    const std::size_t from = at < raw.size() && (raw[at] == '-' || raw[at] == '+') ? at + 1 : at;
    const std::size_t end = std::min(raw.find_first_not_of("0123456789", from), raw.size());
    // leading zeros add nothing
    const std::size_t digits = end - std::min(raw.find_first_not_of('0', from), end);
    if (end > from && (digits > 5 || std::stol(raw.substr(at, end - at)) != values[line - 1]))
      add(path, line, finding::warning, "value",
          "the value " + raw.substr(at, end - at) + " is outside -32768 to 32767: vkn keeps its "
          "low 16 bits and reads " + std::to_string(values[line - 1]));
    const int next = look.after[line - 1];
    if (next < 0 || next == ' ' || (next >= 9 && next <= 13))
      continue;
    add(path, line, finding::warning, "value",
        "the value runs on into " + bytename(next) + " with no space between: vkn reads " +
            std::to_string(values[line - 1]) + " and passes over the rest of the line");
  }
  const char *paths[] = {cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                         cfg.outputpath};
  for (int i = 0; i < 5; i++)
    if (look.cut[i])
      add(path, 5 + i, finding::error, "path",
          "path longer than " + std::to_string(wordwidth) + " bytes: vkn uses its first " +
              std::to_string(wordwidth) + ", " + quoted(paths[i]) +
              ", another file than the one named");
}

void checker::checkcolors(int lines) {
  struct {
    std::int16_t value;
    int line;
    int most;
    const char *what;
    const char *report;
  } colors[] = {
      {cfg.titleback, 1, 7, "title bar background", "Invalid background color code"},
      {cfg.titlefore, 2, 15, "title bar text colour", "Invalid foreground color code"},
      {cfg.quoteback, 3, 7, "quote background", "Invalid background color code"},
      {cfg.quotefore, 4, 15, "quote text colour", "Invalid foreground color code"},
  };
  for (const auto &c : colors)
    if (c.line <= lines && (c.value < 0 || c.value > c.most))
      add(report.config, c.line, finding::error, "colour",
          std::string(c.what) + " " + std::to_string(c.value) + " is not from 0 to " +
              std::to_string(c.most) + ": every run stops with " + quoted(c.report) +
              " after moving the index on");
}

// The same file: by name, or, when both are there, by identity.
bool samefile(const std::string &a, const std::string &b) {
  std::error_code ignored;
  if (fs::absolute(a, ignored).lexically_normal() == fs::absolute(b, ignored).lexically_normal())
    return true;
  return fs::exists(a, ignored) && fs::exists(b, ignored) && fs::equivalent(a, b, ignored);
}

void checker::checkoutputs() {
  // a header or footer that the screen is written over stops no run:
  // callers see the screens before in its place, and the sysop's own file
  // is lost (an index there cannot be read, so runs stop)
  struct {
    const char *path;
    bool copied;
    const char *what;
  } inputs[] = {
      {cfg.quotepath, false, "the quote file"},
      {cfg.headerpath, true, "the header file"},
      {cfg.footerpath, true, "the footer file"},
      {report.config.c_str(), false, "the configuration"},
  };
  struct {
    const char *path;
    int line;
    const char *what;
    const char *stop;
  } outputs[] = {{cfg.indexpath, 6, "index file", "every run stops with \"Error opening index file\""},
                 {cfg.outputpath, 9, "screen file",
                  "every run stops with \"Error opening output file\" after moving the index on"}};
  for (const auto &out : outputs) {
    std::error_code ignored;
    // vkn runs, but writes another file than the one the board reads
    const std::string word = spacedword(out.path, out.line);
    if (!word.empty())
      add(report.config, out.line, finding::warning, "space",
          std::string("the ") + out.what + "'s path ends at its first space, so vkn writes " +
              quoted(out.path) + " and takes " + quoted(word) +
              " for a description: give it a path without spaces");
    if (fs::is_directory(out.path, ignored)) {
      add(report.config, out.line, finding::error, "folder",
          std::string("the ") + out.what + " " + quoted(out.path) + " is a folder: " + out.stop);
      continue;
    }
    for (const auto &in : inputs) {
      if (!samefile(out.path, in.path))
        continue;
      const bool shown = in.copied && out.path == cfg.outputpath;
      add(report.config, out.line, shown ? finding::warning : finding::error, "clash",
          std::string("the ") + out.what + " is " + in.what + ": a run would overwrite it" +
              (shown ? ", so callers see the screens before in its place and the sysop's own is "
                       "lost"
                     : ""));
    }
    // vkn writes the file a link leads to, through a temporary in its folder
    char target[linkpathsize];
    const outputplace place = outputtarget(out.path, target);
    if (place == outputplace::nothing) {
      fs::path folder = fs::path(target).parent_path();
      const bool nofolder = !folder.empty() && !fs::is_directory(folder, ignored);
      // the index is missing for vkn then, and the file it makes in its place cannot be
      const bool index = out.line == 6;
      if (index)
        indexnowhere = true;
      add(report.config, out.line, finding::error, "link",
          std::string("the ") + out.what + " " + quoted(out.path) + " is a link to " +
              quoted(target) + ", which does not exist" +
              (nofolder ? " (nor does its folder " + quoted(folder.string()) + ")" : "") + ": " +
              (index ? "every run stops with \"Unable to create index file\"" : out.stop) +
              "; make the link lead to a file, or remove it");
      continue;
    }
    if (place == outputplace::unknown) {
      // an index that cannot be followed cannot be read either, as checkindex says
      if (out.line != 6) {
        char reason[200];
        faultreason(lastfault().code, reason, sizeof reason);
        add(report.config, out.line, finding::error, "link",
            std::string("the ") + out.what + " " + quoted(out.path) + " cannot be followed (" +
                reason + "): " + out.stop + "; make it a file, or a link that leads to one");
      }
      continue;
    }
    fs::path folder = fs::path(target).parent_path();
    if (folder.empty())
      folder = ".";
    // vkn makes the new file in the folder: an index it cannot make, or
    // cannot replace, stops the run as a screen it cannot make does
    const std::string stop =
        out.line != 6 ? out.stop
        : fs::exists(target, ignored) ? "every run stops with \"Error updating index file\""
                                      : "every run stops with \"Unable to create index file\"";
    const bool nofolder = !fs::is_directory(folder, ignored);
    if (out.line == 6 && (nofolder || !canwrite(folder.string().c_str())))
      indexnowhere = true;
    if (nofolder)
      add(report.config, out.line, finding::error, "folder",
          std::string("the ") + out.what + "'s folder " + quoted(folder.string()) +
              " does not exist: " + stop + "; make the folder, or name one that exists");
    else if (!canwrite(folder.string().c_str()))
      add(report.config, out.line, finding::error, "folder",
          std::string("the ") + out.what + "'s folder " + quoted(folder.string()) +
              " cannot be written: " + stop +
              "; let the user vkn runs as write in it, or name a folder that user can write");
  }
  if (samefile(cfg.indexpath, cfg.outputpath))
    add(report.config, 9, finding::error, "clash",
        "the screen file is the index file: each run would overwrite the other");
}

// The word after the path on configuration line line when it reads as the
// rest of the path the sysop meant, not as a description; empty otherwise.
std::string checker::spacedword(const char *path, int line) {
  const int next = look.after[line - 1];
  if (next != ' ' && next != '\t')
    return "";
  const std::string &raw = configlines[valueline[line] - 1];
  std::size_t at = raw.find(path);
  std::size_t rest = at == std::string::npos ? at : raw.find_first_not_of(" \t", at + std::strlen(path));
  if (rest == std::string::npos)
    return "";
  const std::string word = raw.substr(rest, raw.find_first_of(" \t", rest) - rest);
  // a word of a description, or the rest of a file's name
  std::error_code ignored;
  if (word.find_first_of("./\\") != std::string::npos ||
      fs::exists(std::string(path) + raw[at + std::strlen(path)] + word, ignored))
    return word;
  return "";
}

// Why a file that configuration line line names cannot be opened, and what
// may mend it.
std::string checker::missing(const char *path, int line, const char *which) {
  std::error_code ignored;
  std::string text = std::string(which) + " file " + quoted(path);
  if (fs::is_directory(path, ignored))
    return text + " is a folder, not a file";
  if (fs::exists(path, ignored)) {
    // the system's reason, as vkn gives it on standard error
    char reason[200];
    faultreason(lastfault().code, reason, sizeof reason);
    text += std::string(" cannot be opened (") + reason + ")";
  } else {
    text += " not found";
  }
  const std::string word = spacedword(path, line);
  if (!word.empty())
    text += ": a path ends at its first space, so vkn opens " + quoted(path) + " and takes " +
            quoted(word) + " for a description";
  if (relative(path)) {
    std::error_code ec;
    text += " (paths are taken from the current folder, " + fs::current_path(ec).string() + ")";
  }
  return text;
}

bool checker::readscreen(const char *path, int line, const char *which, std::string *bytes) {
  textinput f;
  const std::string stops = std::string("every run stops with ") +
                            quoted(std::string("Error opening ") + which + " file") +
                            " after moving the index on";
  if (!f.open(path)) {
    add(report.config, line, finding::error, "open", missing(path, line, which) + ": " + stops);
    return false;
  }
  // the bytes vkn writes of it, by the very copy vkn makes
  output().open(append, bytes);
  copytext(f, output());
  if (f.failed()) {
    add(report.config, line, finding::error, "read",
        std::string(which) + " file " + quoted(path) + ": read error: every run stops with " +
            quoted(std::string("Error reading ") + which + " file"));
    return false;
  }
  if (!output().close())
    return false;
  if (bytes->rfind("\xef\xbb\xbf", 0) == 0)
    add(path, 1, finding::warning, "bom",
        "the file begins with a UTF-8 byte-order mark, which callers see as \"\xe2\x88\xa9\xe2\x95"
        "\x97\xe2\x94\x90\": save the file without one");
  return true;
}

void checker::readquotes() {
  quotefile = cfg.quotepath;
  const std::string &file = quotefile;
  textinput f;
  if (!f.open(cfg.quotepath)) {
    add(report.config, 5, finding::error, "open",
        missing(cfg.quotepath, 5, "quote") + ": every run stops with \"Error opening quote file\"");
    return;
  }
  scan.sep = static_cast<unsigned char>(cfg.separator);
  char copy[piecesize + 1];
  const char *data;
  std::size_t size;
  while (f.block(&data, &size)) {
    // whole lines of plain bytes are pieces as they lie in the block
    const char *p = data;
    if (!scan.midline) {
      const char *end = data + size;
      bool plainlines = true;
      for (const char *q = data; plainlines && q + 64 <= end; q += 64) {
        std::uint64_t lfs, marks;
        scan64(q, &lfs, &marks);
        if (marks != 0) {
          // the lines that end before it are plain still
          lfs &= (marks & (0 - marks)) - 1;
          plainlines = false;
        }
        for (; lfs != 0; lfs &= lfs - 1) {
          const char *lf = q + __builtin_ctzll(lfs);
          const int length = static_cast<int>(lf - p);
          if (length >= piecesize) {
            plainlines = false;
            break;
          }
          if (needsnolook(scan, static_cast<unsigned char>(*p), length, true)) {
            if (keeptext) {
              std::memcpy(scan.text[scan.lines], p, length + 1);
              scan.text[scan.lines][length + 1] = 0;
              scan.kept[scan.lines] = true;
            }
            scan.lines++;
            scan.line++;
          } else {
            piece(p, length + 1, true);
          }
          p = lf + 1;
        }
        if (q + 64 - p >= piecesize)
          plainlines = false;
      }
      f.skip(p - data);
    }
    // then one piece the careful way: across blocks, with a CR, or long
    const char *one;
    int n = f.viewpiece(&one, copy, sizeof copy);
    if (n == 0)
      break;
    piece(one, n, clean(one, n));
  }
  if (f.failed()) {
    add(report.config, 5, finding::error, "read",
        "quote file " + quoted(file) + ": read error at line " + std::to_string(scan.line) +
            ": vkn stops with \"Error reading quote file\"");
    return;
  }
  if (utf8.whole())
    for (long at : utf8.lines)
      add(file, at, finding::warning, "utf8",
          "bytes that read as UTF-8, shown to callers as code page 437 characters; to convert "
          "the file: iconv -f UTF-8 -t CP437//TRANSLIT " + file + " > " + file + ".437");
  const long hidden = f.stopped() ? checktail(f) : 0;
  const long count = scan.count;
  if (count == 0) {
    add(report.config, 12, finding::error, "none",
        "no line of the quote file " + quoted(file) + " begins with the separator " +
            bytename(static_cast<unsigned char>(cfg.separator)) +
            ": there is no quote to show, and every run stops with \"Selected quote not found in "
            "quote file\"");
  } else if (scan.start != 0 && hidden == 0) {
    add(file, scan.start, finding::warning, "after",
        plural(scan.lines, "line", "lines") + " after the last separator line " +
            (scan.lines == 1 ? "closes no quote and is never shown"
                             : "close no quote and are never shown") +
            ": end " + (scan.lines == 1 ? "it" : "them") + " with a separator line");
  }
  if (count > mostquotes)
    add(file, scan.beyond, finding::error, "many",
        "quotes " + std::to_string(mostquotes + 1) + " to " + std::to_string(count) +
            " are never shown: the index counts at most " + std::to_string(mostquotes) +
            " quotes; put the rest in a kit of their own");
  realcount = std::min<long>(count, mostquotes);
  report.quotes = count;
  if (count > 0) {
    add(file, 0, finding::note, "count", plural(count, "quote", "quotes"));
    add(file, scan.tallestline, finding::note, "tallest",
        "the tallest quote has " + plural(scan.tallest, "line", "lines"));
    if (scan.longest >= 0)
      add(file, scan.longestline, finding::note, "longest",
          "the longest line has " + plural(scan.longest, "character", "characters"));
  }
}

// One piece as vkn reads it; plain: it holds no byte to warn of.
void checker::piece(const char *p, int n, bool plain) {
  const std::string &file = quotefile;
  const long at = scan.line;
  const bool continued = scan.midline;
  const bool lf = p[n - 1] == LF;
  if (!plain)
    utf8.follow(p, n);
  if (lf)
    scan.line++;
  scan.midline = !lf;
  if (!continued && !lf && n == piecesize)
    add(file, at, finding::warning, "long",
        "line of more than " + std::to_string(piecesize) + " bytes: vkn reads each further " +
            std::to_string(piecesize) + " bytes of it as a line of its own");
  if (static_cast<unsigned char>(p[0]) == scan.sep) {
    if (continued)
      add(file, at, finding::warning, "long",
          "a part of this line beyond its " + std::to_string(piecesize) +
              "th byte begins with the separator and is taken for "
          "a separator line");
    endquote(at);
    return;
  }
  if (scan.start == 0)
    scan.start = at;
  if (++scan.lines == quotelines + 1)
    scan.dropped = at;
  if (keeptext && scan.lines <= quotelines) {
    std::memcpy(scan.text[scan.lines - 1], p, n);
    scan.text[scan.lines - 1][n] = 0;
    scan.kept[scan.lines - 1] = true;
  }
  // vkn writes a line up to its first NUL byte
  const void *nul = plain ? nullptr : std::memchr(p, 0, n);
  const int text = nul != nullptr ? static_cast<int>(static_cast<const char *>(nul) - p) : n;
  const int length = text > 0 && p[text - 1] == LF ? text - 1 : text;
  if (length > scan.longest) {
    scan.longest = length;
    scan.longestline = at;
  }
  // vkn cuts a line at a number of bytes; BS bytes among them take columns back
  const int written = std::max(std::min(length, shownwidth), 0);
  const bool overstrikes =
      !plain && std::memchr(p, 8, static_cast<std::size_t>(written)) != nullptr;
  if (length > shownwidth)
    add(file, at, finding::warning, "wide",
        overstrikes ? "line of " + std::to_string(length) + " bytes: vkn writes its first " +
                          std::to_string(shownwidth) + ", which callers see as " +
                          plural(seencolumns(p, written), "column", "columns") +
                          ", as each BS (byte 8) takes one back"
                    : "line of " + std::to_string(length) + " characters: callers see its first " +
                          std::to_string(shownwidth));
  if (plain)
    return;
  if (scan.lines <= quotelines && movescursor(p, n, cfg.centerquotes == 1))
    scan.moving.emplace_back(scan.lines - 1, std::string(p, n));
  if (nul != nullptr && text <= shownwidth)
    add(file, at, finding::warning, "nul",
        text == 0 ? "a NUL byte (0) begins the line: vkn writes nothing of it, not even its line "
                    "end, so the next line goes on the same row"
                  : "a NUL byte (0) after " + plural(text, "byte", "bytes") +
                        " ends the line for vkn: callers see only the " +
                        plural(text - 1, "character", "characters") + " before it");
  bool seen[32] = {};
  const int shown = std::min(text, shownwidth);
  for (int i = 0; i < shown; i++) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 || c == '\t' || c == LF || seen[c])
      continue;
    seen[c] = true;
    const char *effect = controleffect(c);
    std::string text = effect != nullptr ? std::string("the line holds ") + effect
                                         : "the line holds the control byte " + std::to_string(c) +
                                               ": callers' terminals act on it or drop it, but "
                                               "show no character";
    if (c == 8 && cfg.centerquotes == 1)
      text += "; the line is centred as if each BS were a column, as " +
              plural(written, "column", "columns") + ", where callers see " +
              plural(seencolumns(p, written), "column", "columns");
    add(file, at, finding::warning, "control", text);
  }
  // without centring a tab goes to the terminal's next tab stop, as in the
  // sysop's editor
  if (cfg.centerquotes == 1 && std::memchr(p, '\t', n) != nullptr)
    add(file, at, finding::warning, "tab", "tab: centring counts it as one column");
  if (readsutf8(p, n))
    utf8.lines.push_back(at);
}

// The separator line at line at closes the quote being read.
void checker::endquote(long at) {
  const std::string &file = quotefile;
  const long count = ++scan.count;
  const long first = scan.start != 0 ? scan.start : at;
  if (scan.lines == 0)
    add(file, at, finding::warning, "empty",
        "empty quote " + std::to_string(count) +
            (count == 1 && at == 1 ? ": the file begins with a separator line"
                                   : ": its separator line follows another"));
  if (scan.lines > quotelines)
    add(file, scan.start, finding::warning, "tall",
        "quote " + std::to_string(count) + " has " + std::to_string(scan.lines) + " lines: " +
            (scan.dropped == at - 1
                 ? "line " + std::to_string(scan.dropped) + " is never shown"
                 : "lines " + std::to_string(scan.dropped) + " to " + std::to_string(at - 1) +
                       " are never shown"));
  if (scan.lines > scan.tallest) {
    scan.tallest = scan.lines;
    scan.tallestline = first;
  }
  if (count == mostquotes + 1)
    scan.beyond = first;
  const int shown = std::min(scan.lines, quotelines);
  checkblock(first, shown);
  report.held.push_back(static_cast<unsigned char>(shown));
  scan.start = 0;
  scan.lines = 0;
  scan.kept.reset();
  scan.moving.clear();
}

// The quote file ended at a Ctrl-Z on the line the scan stands at: the
// quotes that the bytes after it would close are never shown. Returns how
// many.
long checker::checktail(textinput &f) {
  const std::string file = cfg.quotepath;
  long hidden = 0;
  bool linestart = !scan.midline;
  bool text = false;
  const char *run;
  std::size_t size;
  while (f.beyond(&run, &size)) {
    for (std::size_t i = 0; i < size; i++) {
      const unsigned char c = static_cast<unsigned char>(run[i]);
      if (linestart && c == scan.sep)
        hidden++;
      if (c != CR)
        linestart = c == LF;
      text = text || (c > 0x20 && c != SUB);
    }
  }
  if (hidden > 0)
    add(file, scan.line, finding::error, "ctrlz",
        "a Ctrl-Z (byte 26) ends the file here for vkn, which hides " +
            plural(hidden, "quote", "quotes") +
            " after it: " + (hidden == 1 ? "it is" : "they are") +
            " never shown; remove the Ctrl-Z");
  else if (text)
    add(file, scan.line, finding::note, "ctrlz",
        "a Ctrl-Z (byte 26) ends the file here for vkn: the text after it closes no quote and is "
        "never read");
  return hidden;
}

void checker::checkindex() {
  const std::string file = cfg.indexpath;
  textinput f;
  if (!f.open(cfg.indexpath)) {
    std::error_code ignored;
    if (f.missing() && indexnowhere) {
      report.index = "index cannot be created";
    } else if (f.missing() && realcount < 0) {
      add(file, 0, finding::note, "index",
          "no index yet: vkn makes one only from a quote file it can read");
      report.index = "no index yet";
    } else if (f.missing()) {
      add(file, 0, finding::note, "index",
          "no index yet: the next run counts the quotes into a new one");
      report.index = "index will be created";
    } else {
      if (!fs::is_directory(cfg.indexpath, ignored))
        add(report.config, 6, finding::error, "index",
            "index file " + quoted(file) +
                " cannot be opened: every run stops with \"Error opening index file\"");
      report.index = "index unreadable";
    }
    return;
  }
  std::int16_t count, last;
  fieldfault fault;
  if (!readindex(f, &count, &last, &fault)) {
    add(file, fault.line, finding::error, "index",
        "every run stops with " + quoted(fault.message("index")) +
            ": vkncheck --recount writes it anew from the quote file, or delete it and the "
            "next run makes a new one");
    report.index = "index unreadable";
    return;
  }
  // with no quote at all, the quote file is what to mend, and a recount
  // would mend nothing
  if (realcount <= 0) {
    report.index = "index not compared with the quotes";
    return;
  }
  report.index = "index up to date";
  if (count != realcount) {
    // past the count vkn goes on at quote 1, so a count below 1 still shows it
    const long unshown = std::max<long>(count, 1) + 1;
    std::string effect =
        count > realcount
            ? "runs that reach quote " + std::to_string(realcount + 1) +
                  " stop with \"Selected quote not found in quote file\""
        : unshown > realcount ? "every quote is shown all the same"
        : unshown == realcount
            ? "quote " + std::to_string(realcount) + " is never shown"
            : "quotes " + std::to_string(unshown) + " to " + std::to_string(realcount) +
                  " are never shown";
    add(file, 1, unshown > realcount && count < realcount ? finding::note : finding::error,
        "count",
        "the index counts " + std::to_string(count) + " quotes, the quote file holds " +
            std::to_string(realcount) + ": " + effect + " (vkncheck --recount mends it)");
    report.index = "index out of date";
  }
  // the next quote in turn: what comes after last
  if (cfg.randomquotes == 1 || last == count || (last >= 0 && last < count))
    return;
  const std::string shown = "the last quote shown, " + std::to_string(last) + ", ";
  if (last > count) {
    add(file, 2, finding::warning, "last",
        shown + "is beyond the count " + std::to_string(count) + ": the next run goes on at quote 1");
  } else if (last == -1) {
    add(file, 2, finding::warning, "last",
        shown + "is below 0: the next run shows an empty block, the one after goes on at quote 1");
  } else {
    add(file, 2, finding::error, "last",
        shown + "is below 0: " +
            (last == -2 ? std::string("the next run stops")
                        : "the next " + std::to_string(-1L - last) + " runs stop") +
            " with \"Selected quote not found in quote file\" (vkncheck --recount mends it)");
  }
}

// The screen of a quote of lines lines, built with vkn's own writer, as a
// terminal of the configured height shows it after the header.
const blockfit *checker::measure(int lines, long title) {
  const bool own = !scan.moving.empty();
  std::string key;
  if (own) {
    key = std::to_string(lines);
    for (const auto &m : scan.moving)
      key += "\n" + std::to_string(m.first) + ":" + std::to_string(m.second.size()) + ":" + m.second;
    auto found = ownfits.find(key);
    if (found != ownfits.end())
      return &found->second;
  } else if (plainknown[lines]) {
    return &plainfits[lines];
  }
  // a plain line takes a row as any other plain line does
  char buffer[quotelines + 1][slotsize];
  for (int i = 0; i < lines; i++)
    std::strcpy(buffer[i], "x\n");
  for (const auto &m : scan.moving) {
    std::memcpy(buffer[m.first], m.second.data(), m.second.size());
    buffer[m.first][m.second.size()] = 0;
  }
  std::string block;
  if (!writescreen(buffer, lines, &block))
    return nullptr;
  blockfit fit;
  screenmodel screen = *afterheader;
  screen.scrolls = 0;
  screen.watching = true;
  // the line end vkn writes first, then the block
  screen.feed(block.substr(0, 2));
  fit.afterheader = screen.scrolls > 0;
  const long first = screen.scrolls;
  screen.feed(block.substr(2));
  fit.byblock = screen.scrolls > first;
  fit.wiped = screen.erased;
  screen.watching = false;
  fit.footerrow = screen.row();
  const long byblock = screen.scrolls;
  // any cell of the block's rows: where the footer meets none, it hides
  // none of the block's text, whatever the lines hold
  screen.mark(std::max(title, 1L) - (byblock - first), fit.footerrow - 1, true);
  screen.feed(footer);
  fit.byfooter = screen.scrolls > byblock;
  fit.overdraws = !screen.overdrawn.empty();
  fit.scrolls = screen.scrolls;
  if (own)
    return &(ownfits[key] = fit);
  plainknown[lines] = true;
  plainfits[lines] = fit;
  return &plainfits[lines];
}

// The block of lines lines as vkn writes it, into bytes.
bool checker::writescreen(char (*buffer)[slotsize], int lines, std::string *block) {
  // the colours move nothing; those out of range are reported already
  config colours = cfg;
  colours.titlefore = colours.titleback = colours.quotefore = colours.quoteback = 0;
  output().open(append, block);
  writeblock(output(), colours, buffer, lines);
  return output().close();
}

// The rows, as the block drew them, where the footer prints over or erases
// the text of the quote just read.
std::vector<long> checker::overdrawn(int lines, long title) {
  char buffer[quotelines + 1][slotsize];
  std::memcpy(buffer, scan.text, sizeof scan.text);
  // a line passed over unkept (its block alone met the footer, by the
  // quote's own cursor moves) is taken as wide as a line is shown
  for (int i = 0; i < lines; i++)
    if (!scan.kept[i]) {
      std::memset(buffer[i], 'x', shownwidth);
      std::strcpy(buffer[i] + shownwidth, "\n");
    }
  for (const auto &m : scan.moving) {
    std::memcpy(buffer[m.first], m.second.data(), m.second.size());
    buffer[m.first][m.second.size()] = 0;
  }
  std::string block;
  if (!writescreen(buffer, lines, &block))
    return {};
  screenmodel screen = *afterheader;
  screen.scrolls = 0;
  screen.feed(block.substr(0, 2));
  const long first = screen.scrolls;
  screen.feed(block.substr(2));
  screen.mark(std::max(title, 1L) - (screen.scrolls - first), screen.row() - 1, false);
  screen.feed(footer);
  return screen.overdrawn;
}

// The quote of lines lines that begins at line: its block on the screen.
void checker::checkblock(long line, int lines) {
  const long l = titlerow(cfg.screen, lines);
  if (l < 1)
    add(cfg.quotepath, line, finding::warning, "height",
        "its block of " + plural(lines + 3, "row", "rows") + " does not fit the configured " +
            std::to_string(cfg.screen) + " rows: its title bar would go on row " +
            std::to_string(l) + "; it needs a screen height of at least " +
            std::to_string(lines + 3));
  if (afterheader == nullptr)
    return;
  const blockfit *fit = measure(lines, l);
  if (fit == nullptr)
    return;
  const std::vector<long> hidden = fit->overdraws ? overdrawn(lines, l) : std::vector<long>();
  if (!hidden.empty())
    add(cfg.quotepath, line, finding::warning, "overdrawn",
        "the footer " + quoted(cfg.footerpath) + " (" + report.config +
            ":" + std::to_string(valueline[8]) + ") clears or writes over the text its block shows on " + rowlist(hidden) +
            ", so callers do not see it there");
  if (!fit->wiped.empty())
    add(cfg.quotepath, line, finding::warning, "header",
        "its block, from row " + std::to_string(std::max(l, 1L)) + ", clears the header's text on " +
            rowlist(fit->wiped));
  if (fit->scrolls > 0) {
    const std::string lost = "the screen scrolls up " + plural(fit->scrolls, "row", "rows") +
                             " and loses its top " +
                             (fit->scrolls == 1 ? std::string("row")
                                                : plural(fit->scrolls, "row", "rows"));
    const std::string last = std::to_string(cfg.screen);
    std::string why;
    if (fit->afterheader)
      why = "the header ends on the last row " + last +
            ", so the line end vkn writes after it scrolls the screen";
    if (fit->byblock || fit->byfooter)
      why += (why.empty() ? "" : ", and ") +
             (fit->byblock ? "its block runs past the last row " + last +
                                 (fit->byfooter ? ", and the footer after it" : "")
                           : "the footer, from row " + std::to_string(fit->footerrow) +
                                 ", runs past the last row " + last);
    add(cfg.quotepath, line, finding::warning, "footer", why + ": " + lost);
  }
}

checkreport checker::run() {
  report.index = "index not checked";
  if (readconfiguration())
    checkfiles();
  // the configuration's findings are made by the number of the value;
  // each stands at the line that value is on
  for (finding &f : report.findings)
    if (f.file == report.config && f.line >= 1 && f.line <= configfields)
      f.line = valueline[f.line];
  // file order: the configuration, then the kit's files as it names them,
  // each by line
  std::vector<std::string> order = {report.config, cfg.quotepath, cfg.indexpath,
                                    cfg.headerpath, cfg.footerpath, cfg.outputpath};
  auto rank = [&](const finding &f) {
    return std::find(order.begin(), order.end(), f.file) - order.begin();
  };
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [&](const finding &a, const finding &b) {
                     if (rank(a) != rank(b))
                       return rank(a) < rank(b);
                     return a.line < b.line;
                   });
  return report;
}

void checker::checkfiles() {
  checkcolors(4);
  checkoutputs();
  const bool haveheader = readscreen(cfg.headerpath, 7, "header", &header);
  const bool havefooter = readscreen(cfg.footerpath, 8, "footer", &footer);
  if (cfg.screen < 1) {
    add(report.config, 13, finding::warning, "screen",
        "a screen height of " + std::to_string(cfg.screen) + " rows: no block fits it");
  } else if (haveheader && havefooter) {
    afterheader = std::make_unique<screenmodel>(cfg.screen);
    afterheader->feed(header);
    if (afterheader->scrolls > 0)
      add(report.config, 7, finding::warning, "header",
          "the header runs past the last row " + std::to_string(cfg.screen) +
              ": the screen scrolls up " + plural(afterheader->scrolls, "row", "rows") +
              " before the quote is drawn");
    // the quotes' lines are kept for a closer look only where the footer
    // meets the rows of a block
    for (int lines = 0; lines <= quotelines && !keeptext; lines++) {
      const blockfit *fit = measure(lines, titlerow(cfg.screen, lines));
      keeptext = fit != nullptr && fit->overdraws;
    }
  }
  readquotes();
  checkindex();
}

}  // namespace

checkreport checkkit(const std::string &path) { return checker(path).run(); }

std::string formatreport(const checkreport &report) {
  static const char *const levels[] = {"error", "warning", "note"};
  const int most = 10;
  std::map<std::string, int> shown;
  std::map<std::string, int> total;
  std::map<std::string, const finding *> firstleft;  // the first of a kind left out
  for (const finding &f : report.findings) {
    const std::string key = f.file + "\n" + f.type;
    if (++total[key] == most + 1)
      firstleft[key] = &f;
  }
  auto where = [](const finding &f) {
    return f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "");
  };
  std::string out;
  for (const finding &f : report.findings) {
    const std::string key = f.file + "\n" + f.type;
    const int n = ++shown[key];
    if (n > most)
      continue;
    out += where(f) + ": " + levels[f.kind] + ": " + f.text + "\n";
    // the note follows the last one shown of its kind, at the first left out
    if (n == most && total[key] > most) {
      out += where(*firstleft[key]) + ": note: " + std::to_string(total[key] - most) +
             " more like the one above left out";
      if (f.type == "tab")
        out += "; expand " + f.file + " > " + f.file + ".new puts spaces in the place of tabs";
      out += "\n";
    }
  }
  out += report.config + ": " + plural(report.errors(), "error", "errors") + ", " +
         plural(report.warnings(), "warning", "warnings");
  if (report.quotes >= 0)
    out += "; " + plural(report.quotes, "quote", "quotes");
  out += "; " + report.index + "\n";
  return out;
}
