// The quote scan: the quote file a piece at a time, as vkn reads it, and the
// findings on its lines and quotes.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

// The fast path: with SSE2 the scan takes a block's whole plain lines where
// they lie, 64 bytes at a time; without it, and in the benchmark's build
// that measures it (VKN_PLAIN_SCAN), each piece goes the plain way.
// bench/README.md has the figures.
#if defined(__SSE2__) && !defined(VKN_PLAIN_SCAN)
#define VKN_SCAN64
#include <emmintrin.h>
#endif

#include "check-rooms.h"
#include "pctext.h"

namespace checkrooms {

// The kinds of finding on the quote file, each with the words the summary
// counts one and many by, and its mend; a file that cannot be opened or
// read, and a sequence that acts on the caller unseen, are the header's
// and the footer's kinds too. A command's output goes to a new file, for
// the sysop to look at before it takes the old one's place.
const kindrow quoterows[] = {
    {kind::open, {"open", "file cannot be opened", "files cannot be opened",
     "name a file that exists and that the user vkn runs as can read"}},
    {kind::read, {"read", "file cannot be read to its end", "files cannot be read to their end",
     "the disk gave a read error: copy the file anew, from a backup if need be"}},
    {kind::utf8, {"utf8", "line holds UTF-8 text", "lines hold UTF-8 text",
     "set -C; iconv -f UTF-8 -t CP437//TRANSLIT {file} > {copy}.437 converts them"}},
    {kind::none, {"none", "quote file holds no quote", "quote files hold no quote",
     "end each quote with a line that begins with the separator of line 12"}},
    {kind::notquotes, {"notquotes", "quote file is an index", "quote files are indexes",
     "name the quote file on line 5, or put back the lines that were swapped"}},
    {kind::after, {"after", "quote file ends in lines that close no quote",
     "quote files end in lines that close no quote", "end {file} with a separator line"}},
    {kind::many, {"many", "quote file holds more quotes than the index counts",
     "quote files hold more quotes than the index counts",
     "put the quotes past 32767 in a kit of their own"}},
    {kind::tallest, {"tallest", "note of the tallest quote", "notes of the tallest quote",
     "none needed: a block shows up to 20 lines of a quote"}},
    {kind::longest, {"longest", "note of the longest line", "notes of the longest line",
     "none needed: a block shows up to 78 characters of a line"}},
    {kind::longline, {"long", "line is longer than 254 bytes", "lines are longer than 254 bytes",
     "set -C; fold -s -w 78 {file} > {copy}.new breaks them at spaces, each break a "
     "line more"}},
    {kind::longseparator, {"longseparator", "part of a long line is taken for a separator line",
     "parts of long lines are taken for separator lines",
     "break such a line before its 254th byte, so that no part of it begins with the separator"}},
    {kind::wide, {"wide", "line is wider than 78 characters", "lines are wider than 78 characters",
     "set -C; fold -s -w 78 {file} > {copy}.new breaks them at spaces, each break a "
     "line more"}},
    {kind::nul, {"nul", "line holds a NUL byte", "lines hold a NUL byte",
     "set -C; tr -d '\\000' < {file} > {copy}.new removes them"}},
    {kind::control, {"control", "line holds a control byte", "lines hold control bytes",
     "set -C; LC_ALL=C sed 's/.\\x08//g;s/\\x1b\\[[ -?]*[@-~]//g;s/[^\\t\\r -\\xff]//g' {file} > "
     "{copy}.new removes them"}},
    {kind::trap, {"trap", "sequence acts on the caller's terminal unseen",
     "sequences act on the caller's terminal unseen", "remove each such sequence from {file}"}},
    {kind::tab, {"tab", "line holds a tab in a centred quote", "lines hold a tab in a centred quote",
     "set -C; expand {file} > {copy}.new puts spaces in the place of tabs"}},
    {kind::empty, {"empty", "quote is empty", "quotes are empty",
     "remove the separator line that begins the file or follows another (but one after a "
     "separator line with text: indent that one)"}},
    {kind::tall, {"tall", "quote is taller than 20 lines", "quotes are taller than 20 lines",
     "split each into quotes of at most 20 lines"}},
    {kind::ctrlz, {"ctrlz", "Ctrl-Z ends the quote file early", "Ctrl-Zs end the quote file early",
     "set -C; tr -d '\\032' < {file} > {copy}.new removes it"}},
    {kind::zeromove, {"zeromove", "centred line of 78 characters or more", "centred lines of 78 characters or more",
     "shorten such lines to 77 characters, if SyncTERM callers should see them centred"}},
    {kind::septext, {"septext", "separator line holds text", "separator lines hold text",
     "set -C; LC_ALL=C sed '/^{sep}.*[^[:space:]]/s/^/ /' {file} > {copy}.new indents each a space, to "
     "keep its text in its quote"}},
    {kind::sgr, {"sgr", "line holds colour sequences", "lines hold colour sequences",
     "set -C; LC_ALL=C sed 's/\\x1b\\[[0-9;]*m//g' {file} > {copy}.new removes them, or "
     "keep them: line 11 at 0, each line's fix"}},
};
const kindtable quotekinds = {quoterows, sizeof quoterows / sizeof *quoterows};

namespace {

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

bool readsutf8(const char *text, int n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + n;
  for (; p < end; p++)
    if (*p >= 0x80 && utf8sequence(p, end) > 0)
      return true;
  return false;
}

// A separator that begins lines of text too: a space or a tab (line 12
// typed with a leading blank), a letter or a digit.
bool doubtfulseparator(int sep) {
  auto among = [](int c, char from, char to) { return c >= from && c <= to; };
  return sep == ' ' || sep == '\t' || among(sep, 'a', 'z') || among(sep, 'A', 'Z') ||
         among(sep, '0', '9');
}

// The piece of n bytes that begins with the separator holds text after it,
// which vkn passes over with the rest of the separator line.
bool holdstext(const char *p, int n) {
  for (int i = 1; i < n; i++)
    if (static_cast<unsigned char>(p[i]) > ' ')
      return true;
  return false;
}

// A byte to warn of in a quote line: a control byte but LF, or one above 127.
inline bool special(unsigned char c) { return (c < 0x20 && c != LF) || c >= 0x80; }

#if defined(VKN_SCAN64)
// 64 bytes of a quote file at once, as most quote files are plain ASCII:
// bit k of lfs is set where byte k is an LF, bit k of marks where it is a
// byte to warn of.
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
#endif

// The first n bytes hold nothing to warn of.
bool clean(const char *text, std::size_t n) {
  std::size_t i = 0;
#if defined(VKN_SCAN64)
  for (std::uint64_t lfs, marks; i + 64 <= n; i += 64) {
    scan64(text + i, &lfs, &marks);
    if (marks != 0)
      return false;
  }
#endif
  for (; i < n; i++)
    if (special(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

// What callers' terminals do with a control byte in a quote line.
const char *controleffect(unsigned char c) {
  switch (c) {
    case BEL:
      return "BEL (byte 7): it rings the caller's bell";
    case BS:
      return "BS (byte 8): callers see only the last character of each overstrike";
    case VT:
    case FF:
      return c == VT ? "VT (byte 11): it moves the cursor down a row"
                     : "FF (byte 12): it moves the cursor down a row, and some terminals clear "
                       "the screen";
    case ESC:
      return "ESC (byte 27): callers' terminals take what follows it for a command, not for text";
    default:
      return nullptr;
  }
}

// The colour sequence (ESC [, numbers and semicolons, m) that begins the n
// bytes at p: its length, or 0 where there is none.
int colourlength(const char *p, int n) {
  if (n < 3 || p[0] != ESC || p[1] != '[')
    return 0;
  for (int i = 2; i < n; i++) {
    const char c = p[i];
    if (c == 'm')
      return i + 1;
    if ((c < '0' || c > '9') && c != ';')
      return 0;
  }
  return 0;
}

// The colour sequence of length bytes at p leaves what follows it in the
// terminal's own colours, not the quote's (bright: the quote's text colour
// is a bright one): it resets them (0, or no parameter), or sets the
// default text colour or background (39, 49) or the normal intensity (22),
// and sets none of its own after that. The parameters of 38 and 48 are
// their colour's.
bool dropsquotecolours(const char *p, int length, bool bright) {
  bool fore = false, back = false, dim = false;
  int pass = 0;         // the fields still to pass over: a colour's
  bool counted = false;  // the next field is a colour's kind: 5 a number, 2 three
  for (int i = 2; i < length;) {
    long v = 0;
    int j = i;
    for (; p[j] != ';' && p[j] != 'm'; j++)
      v = std::min(v * 10 + (p[j] - '0'), 1000L);
    i = j + 1;
    if (counted) {
      counted = false;
      pass = v == 5 ? 1 : v == 2 ? 3 : 0;
    } else if (pass > 0) {
      pass--;
    } else if (v == 0) {
      fore = back = dim = true;
    } else if (v == 1 || v == 22) {
      dim = v == 22;
    } else if ((v >= 30 && v <= 38) || (v >= 90 && v <= 97)) {
      fore = false;
      counted = v == 38;
    } else if (v == 39) {
      fore = true;
    } else if ((v >= 40 && v <= 48) || (v >= 100 && v <= 107)) {
      back = false;
      counted = v == 48;
    } else if (v == 49) {
      back = true;
    }
  }
  return fore || back || (bright && dim);
}

// The columns the first n bytes of a line take on a terminal: a BS takes
// one back, other control bytes none, a tab one (as centring counts it).
int seencolumns(const char *p, int n) {
  int col = 0, most = 0;
  for (int i = 0; i < n; i++) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == BS)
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
  for (int c : {ESC, VT, FF})
    if (std::memchr(piece, c, n) != nullptr)
      return true;
  // the line's last column, if each tab went 8 columns on: the more vkn
  // writes of the line, the further it reaches, centred or not
  const int length = std::min(n, shownwidth + 1);
  const int tabs = static_cast<int>(std::count(piece, piece + length, '\t'));
  return tabs > 0 && (centred ? (columns - length) / 2 : 0) + length - 1 + 7 * tabs >= columns;
}

// A whole line, begun on a line of its own, that every check of
// quoteroom::piece passes over without a word: the common line.
inline bool needsnolook(const quotescan &s, int first, int length, bool plain) {
  return plain && !s.midline && first != s.sep && length <= shownwidth &&
         length <= std::max(s.longest, s.quotelongest) &&
         s.start != 0 && s.lines < quotelines && (!s.centred || length < shownwidth);
}

}  // namespace

void utf8reading::follow(const char *text, int n) {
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

// The quote scan's room: the file a piece at a time, with the state of
// the scan, the whole file's UTF-8 reading and what it hands on (found).
class quoteroom : room {
 public:
  quoteroom(const configuration &conf, geometry &screens, findings &sink)
      : room(conf, sink), screens(screens) {}
  void readquotes();
  quotes found;

 private:
  std::size_t plainlines(const char *data, std::size_t size);
  void keepline(int slot, const char *p, int n);
  void piece(const char *p, int n, bool plain);
  void lookcloser(const char *p, int n, long at, const void *nul, int text, int written,
                  bool shown);
  void widthnotes(const char *p, long at, int length, int written, bool plain, bool goeson,
                  long from);
  void controlbytes(const char *p, int text, int written, long at);
  void colours(const char *p, int content, std::vector<bool> *skip, long at);
  void hold(long line, finding::level level, kind type, const std::string &text) {
    scan.findings.push_back({line, level, type, text});
  }
  void closequote();
  void endquote(long at, bool text);
  long checktail(textinput &f);
  void quotetotals(long hidden);
  void checkseparator(long count);
  bool meantseparator(int *meant, long *made);
  std::string separatorname();

  geometry &screens;
  quotescan scan = {};
  std::string quotefile;
  utf8reading utf8;
};

void quoteroom::readquotes() {
  quotefile = cfg.quotepath;
  const std::string &file = quotefile;
  textinput f;
  if (!f.open(cfg.quotepath)) {
    // the reason first: the probe of the index is a fault of its own
    const std::string why = missing(cfg.quotepath, line::quotefile, "quote");
    // with no index the run stops counting the quotes; with one it moves
    // the index on and stops where it reads the chosen quote
    const bool indexed = probeinput(cfg.indexpath) != inputkind::missing;
    add(report.config, line::quotefile, finding::error, kind::open,
        why + ": runs stop with " + quoted(vknstop::openquotes) +
            (indexed ? ", the index moved on" : ", no index made"));
    return;
  }
  scan.sep = static_cast<unsigned char>(cfg.separator);
  scan.centred = cfg.centerquotes == 1;
  char copy[piecesize + 1];
  const char *data;
  std::size_t size;
  while (f.block(&data, &size)) {
#if defined(VKN_SCAN64)
    // whole lines of plain bytes first, as they lie in the block
    if (!scan.midline)
      f.skip(plainlines(data, size));
#endif
    // then one piece the careful way: across blocks, with a CR, or long
    const char *one;
    int n = f.viewpiece(&one, copy, sizeof copy);
    if (n == 0)
      break;
    piece(one, n, clean(one, n));
  }
  if (f.failed() || !utf8.whole())
    sink.withdraw(file, kind::utf8);
  if (f.failed()) {
    add(report.config, line::quotefile, finding::error, kind::read,
        "quote file " + quoted(file) + ": read error (" + systemreason() + ") at line " +
            std::to_string(scan.line) +
            ": vkn stops with " + quoted(vknstop::readquotes));
    return;
  }
  quotetotals(f.stopped() ? checktail(f) : 0);
}

#if defined(VKN_SCAN64)
// The whole plain lines at the start of data, taken as the pieces they are
// where they lie in the block: the bytes they take.
std::size_t quoteroom::plainlines(const char *data, std::size_t size) {
  const char *p = data;
  const char *end = data + size;
  bool going = true;
  for (const char *q = data; going && q + 64 <= end; q += 64) {
    std::uint64_t lfs, marks;
    scan64(q, &lfs, &marks);
    if (marks != 0) {
      // the lines that end before it are plain still
      lfs &= (marks & (0 - marks)) - 1;
      going = false;
    }
    for (; lfs != 0; lfs &= lfs - 1) {
      const char *lf = q + __builtin_ctzll(lfs);
      const int length = static_cast<int>(lf - p);
      if (length >= piecesize) {
        going = false;
        break;
      }
      if (needsnolook(scan, static_cast<unsigned char>(*p), length, true)) {
        if (screens.keeptext())
          keepline(scan.lines, p, length + 1);
        scan.lines++;
        scan.line++;
      } else {
        piece(p, length + 1, true);
      }
      p = lf + 1;
    }
    if (q + 64 - p >= piecesize)
      going = false;
  }
  return static_cast<std::size_t>(p - data);
}
#endif

// The line of slot, as vkn's reader gives it, for a closer look at the
// quote's block.
void quoteroom::keepline(int slot, const char *p, int n) {
  std::memcpy(scan.text[slot], p, n);
  scan.text[slot][n] = 0;
  scan.kept[slot] = true;
}

// The file's findings once every quote is read; hidden: the quotes a
// Ctrl-Z hides.
void quoteroom::quotetotals(long hidden) {
  const std::string &file = quotefile;
  const long count = scan.count;
  if (count == 0 && lookat(cfg.quotepath, cfg.separator) == looks::index) {
    // an index where the quotes belong, as where lines 5 and 6 are swapped
    const bool swapped = lookat(cfg.indexpath, cfg.separator) == looks::quotes;
    add(report.config, line::quotefile, finding::error, kind::notquotes,
        "the quote file " + quoted(file) + " is an index, not quotes" +
            (swapped ? " (and the index file " + quoted(cfg.indexpath) +
                           " holds quotes: lines 5 and 6 look swapped): runs stop"
                     : ": every run stops with " + quoted(vknstop::notfound)));
  } else if (count == 0) {
    int meant;
    long made;
    add(report.config, line::separator, finding::error, kind::none,
        "no line of " + quoted(file) + " begins with the separator " + separatorname() +
            (meantseparator(&meant, &made) ? ", " + std::to_string(made) + " with " +
                                                 bytename(meant)
                                           : std::string()) +
            ": every run stops with " + quoted(vknstop::notfound));
  } else if (scan.start != 0 && hidden == 0) {
    // the lines of the file, not the pieces of a long one
    const long lines = scan.line - scan.start + (scan.midline ? 1 : 0);
    add(file, scan.start, finding::warning, kind::after,
        plural(lines, "line", "lines") + " after the last separator line " +
            (lines == 1 ? "closes no quote and is never shown"
                        : "close no quote and are never shown") +
            ": end " + (lines == 1 ? "it" : "them") + " with a separator line");
  }
  if (count > 0)
    checkseparator(count);
  if (count > mostquotes)
    add(file, scan.beyond, finding::error, kind::many,
        "quotes " + std::to_string(mostquotes + 1) + " to " + std::to_string(count) +
            " are never shown: the index counts at most " + std::to_string(mostquotes) +
            " quotes; put the rest in a kit of their own");
  found.realcount = std::min<long>(count, mostquotes);
  report.quotes = count;
  if (count > 0) {
    add(file, 0, finding::note, kind::count, plural(count, "quote", "quotes"));
    add(file, scan.tallestline, finding::note, kind::tallest,
        "the tallest quote has " + plural(scan.tallest, "line", "lines"));
    if (scan.longest >= 0)
      add(file, scan.longestline, finding::note, kind::longest,
          "the longest line has " + plural(scan.longest, "character", "characters"));
  }
}

// What a separator taken from a blank that begins line 12 would be at the
// first byte after the blanks (*meant) and the quotes it makes of the file
// (*made); false where that byte is no likely separator.
bool quoteroom::meantseparator(int *meant, long *made) {
  if (scan.sep != ' ' && scan.sep != '\t')
    return false;
  // the line's text begins past its spaces and tabs
  const std::string &raw = conf.values[line::separator].text;
  const std::size_t at = raw.empty() ? std::string::npos : 0;
  *meant = at == std::string::npos ? -1 : static_cast<unsigned char>(raw[at]);
  textinput f;
  if (*meant <= ' ' || *meant >= DEL || !f.open(cfg.quotepath))
    return false;
  *made = f.skipseparators(*meant, LONG_MAX);
  return !f.failed();
}

// Line 12's separator begins lines of text too (doubtfulseparator).
// count: the quotes it makes of the file.
void quoteroom::checkseparator(long count) {
  if (!doubtfulseparator(scan.sep))
    return;
  found.doubtfulseparator = true;
  int meant;
  long made;
  add(report.config, line::separator, finding::warning, kind::separator,
      meantseparator(&meant, &made)
          ? "the line begins with a blank, so the separator is " + separatorname() + ": " +
                plural(count, "quote", "quotes") + ", where " + bytename(meant) +
                " after it makes " + std::to_string(made) + "; remove the blanks"
          : "the separator " + separatorname() + " (this line's first byte) begins lines of "
            "text too, each then ending a quote: " + plural(count, "quote", "quotes") +
                " in all; use a byte such as %");
}

std::string quoteroom::separatorname() {
  return scan.sep == ' ' ? std::string("\" \" (a space)") : bytename(scan.sep);
}

// One piece as vkn reads it; plain: it holds no byte to warn of.
void quoteroom::piece(const char *p, int n, bool plain) {
  const std::string &file = quotefile;
  const long at = scan.line;
  const bool continued = scan.midline;
  const bool lf = p[n - 1] == LF;
  const long before = continued ? scan.linebytes : 0;
  scan.linebytes = before + n;
  if (!plain)
    utf8.follow(p, n);
  if (lf)
    scan.line++;
  scan.midline = !lf;
  if (!continued && !lf && n == piecesize)
    add(file, at, finding::warning, kind::longline,
        "line of more than " + std::to_string(piecesize) + " bytes: vkn reads each further " +
            std::to_string(piecesize) + " bytes of it as a line of its own");
  if (static_cast<unsigned char>(p[0]) == scan.sep) {
    closequote();
    if (continued)
      add(file, at, finding::warning, kind::longseparator,
          "a part of this line beyond its " + std::to_string(piecesize) +
              "th byte begins with the separator and is taken for "
          "a separator line");
    // where the separator begins lines of text, every such line is one,
    // and the separator's own warning says so
    endquote(at, !continued && !doubtfulseparator(scan.sep) && holdstext(p, n));
    return;
  }
  if (scan.start == 0)
    scan.start = at;
  if (++scan.lines == quotelines + 1)
    scan.dropped = at;
  if (screens.keeptext() && scan.lines <= quotelines)
    keepline(scan.lines - 1, p, n);
  // vkn writes a line up to its first NUL byte
  const void *nul = plain ? nullptr : std::memchr(p, 0, n);
  const int text = nul != nullptr ? static_cast<int>(static_cast<const char *>(nul) - p) : n;
  const int length = text > 0 && p[text - 1] == LF ? text - 1 : text;
  if (length > scan.quotelongest) {
    scan.quotelongest = length;
    scan.quotelongestline = at;
  }
  // a line past those vkn shows of a quote is never written: what it holds
  // meets no caller
  const bool shown = scan.lines <= quotelines;
  // vkn cuts a line at a number of bytes; BS bytes among them take columns back
  const int written = std::max(std::min(length, shownwidth), 0);
  if (shown && length >= shownwidth) {
    // a line longer than a piece: the first piece is only a part of it,
    // and each further piece is a line of its own for vkn
    const bool goeson = !continued && !lf && nul == nullptr && n == piecesize;
    widthnotes(p, at, length, written, plain, goeson, continued ? before + 1 : 0);
  }
  if (!plain)
    lookcloser(p, n, at, nul, text, written, shown);
}

// A line of length bytes, written written of them, that is as wide as vkn
// shows a line or wider (goeson: it runs on past the piece; from: the
// byte of its physical line that vkn reads it from, 0 at its start).
void quoteroom::widthnotes(const char *p, long at, int length, int written, bool plain,
                           bool goeson, long from) {
  const bool overstrikes =
      !plain && std::memchr(p, BS, static_cast<std::size_t>(written)) != nullptr;
  auto lineof = [&](const char *unit) {
    return "line of " + std::string(goeson ? "more than " : "") + std::to_string(length) + " " +
           unit + (from > 0 ? " that vkn reads from byte " + std::to_string(from) + " of this line"
                            : "");
  };
  if (length > shownwidth)
    hold(at, finding::warning, kind::wide,
        overstrikes ? lineof("bytes") + ": vkn writes its first " + std::to_string(shownwidth) +
                          ", which callers see as " +
                          plural(seencolumns(p, written), "column", "columns")
                    : lineof("characters") + ": callers see its first " +
                          std::to_string(shownwidth));
  // centring moves a line as wide as a line is shown by ESC[0C, which
  // SyncTERM takes for no move, other terminals for one column
  if (scan.centred)
    hold(at, finding::note, kind::zeromove,
        "a centred line of " + std::string(goeson ? "more than " : "") + std::to_string(length) +
            " characters: vkn writes ESC[0C before " +
            (length == shownwidth ? "it" : "its first " + std::to_string(shownwidth)) +
            ", so SyncTERM callers see it a column further left");
}

// A line's bytes past the plain ones, as vkn writes them (text: up to its
// NUL, if any, at nul; written: the bytes written of it; shown: the line
// is one vkn shows): what callers' terminals make of them.
void quoteroom::lookcloser(const char *p, int n, long at, const void *nul, int text, int written,
                           bool shown) {
  const std::string &file = quotefile;
  if (readsutf8(p, n))
    add(file, at, finding::warning, kind::utf8,
        "bytes that read as UTF-8, which callers see as code page 437 characters");
  if (!shown)
    return;
  if (movescursor(p, n, cfg.centerquotes == 1))
    scan.moving.emplace_back(scan.lines - 1, std::string(p, n));
  if (nul != nullptr && text <= shownwidth)
    hold(at, finding::warning, kind::nul,
        text == 0 ? "a NUL byte (0) begins the line: vkn writes nothing of it, not even its line "
                    "end, so the next line goes on the same row"
                  : "a NUL byte (0) after " + plural(text, "byte", "bytes") +
                        " ends the line for vkn: callers see only the " +
                        plural(text - 1, "character", "characters") + " before it");
  controlbytes(p, text, written, at);
  // without centring a tab goes to the terminal's next tab stop, as in the
  // sysop's editor
  if (cfg.centerquotes == 1 && std::memchr(p, '\t', n) != nullptr)
    hold(at, finding::warning, kind::tab, "tab: centring counts it as one column");
}

// The control bytes among the shown bytes of the line at at (text: its
// bytes up to a NUL), each once, by what callers' terminals do with it; vkn
// writes written bytes of the line.
void quoteroom::controlbytes(const char *p, int text, int written, long at) {
  const int shown = std::min(text, shownwidth);
  bool seen[32] = {};
  // a sequence that acts on the caller unseen (or ENQ, byte 5) has its own
  // error, and a colour sequence its own warning: their bytes get no
  // warning of their own
  std::vector<bool> skip;
  if (std::memchr(p, ESC, shown) != nullptr || std::memchr(p, ENQ, shown) != nullptr) {
    skip.resize(shown);
    for (const trap &t : findtraps(p, shown)) {
      hold(at, finding::error, kind::trap, "the line holds " + trapwords(p, t) + ": remove it");
      std::fill(skip.begin() + t.at, skip.begin() + t.at + t.length, true);
    }
    // vkn writes the line's bytes up to the 79th, its last taken by the
    // line end
    colours(p, std::max(std::min(text, shownwidth + 1) - 1, 0), &skip, at);
  }
  for (int i = 0; i < shown; i++) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 || c == '\t' || c == LF || seen[c] || (!skip.empty() && skip[i]))
      continue;
    seen[c] = true;
    const char *effect = controleffect(c);
    std::string text = effect != nullptr ? std::string("the line holds ") + effect
                                         : "the line holds the control byte " + std::to_string(c) +
                                               ": callers' terminals act on it or drop it, but "
                                               "show no character";
    if (c == 8 && cfg.centerquotes == 1)
      text += "; centring counts " + plural(written, "column", "columns") +
              ", where callers see " + std::to_string(seencolumns(p, written));
    hold(at, finding::warning, kind::control, text);
  }
}

// The whole colour sequences among the content bytes of the line at at that
// vkn writes, their bytes marked in skip: what callers see of them, where
// it is not what the sysop wrote. Centring counts their bytes as columns,
// and vkn sets the quote colours once, before the block's first line, so
// that a sequence that drops them drops them up to the next that sets
// colours, on the quote's later lines too.
void quoteroom::colours(const char *p, int content, std::vector<bool> *skip, long at) {
  const bool known = cfg.quotefore >= 0 && cfg.quotefore <= 15 && cfg.quoteback >= 0 &&
                     cfg.quoteback <= 7;
  const ansiforeground fore = ansifore(known ? cfg.quotefore : 7);
  int bytes = 0;
  std::string dropped;
  for (int i = 0; i < content; i++) {
    const int length = (*skip)[i] ? 0 : colourlength(p + i, content - i);
    if (length == 0)
      continue;
    std::fill(skip->begin() + i, skip->begin() + i + length, true);
    bytes += length;
    if (dropped.empty() && dropsquotecolours(p + i, length, fore.bold == 1))
      dropped = length <= 12 ? "ESC" + std::string(p + i + 1, length - 1) : "a reset";
    i += length - 1;
  }
  if (bytes == 0)
    return;
  // vkn's own centring of the line, with its sequences and without them
  const int written = content + 1;
  const int off = (columns - (written - bytes)) / 2 - (columns - written) / 2;
  const bool centred = cfg.centerquotes == 1;
  const std::string left = plural(off, "column", "columns") + " left of centre";
  const std::string keep =
      known ? "ESC[" + std::to_string(fore.bold) + ";" + std::to_string(fore.fore) + ";" +
                  std::to_string(ansiback(cfg.quoteback)) + "m"
            : std::string();
  std::string text;
  if (centred && dropped.empty())
    text = "colour sequences: centring counts their " + plural(bytes, "byte", "bytes") +
           ", so the line starts " + left + "; line 11 at 0 keeps them";
  else if (!centred && !dropped.empty())
    text = "after " + dropped + " the line loses the quote colours up to the next colour "
           "sequence, later lines too; " +
           (keep.empty() ? "set colours after it" : "put " + keep + " in its place");
  else if (centred)
    text = "the line starts " + left + " (codes counted) and loses the quote colours "
           "after " + dropped + (keep.empty() ? "" : ": " + keep + " keeps them");
  else
    return;
  hold(at, finding::warning, kind::sgr, text);
}

// A separator line closes the quote being read: the findings on its lines
// stand, and its longest line counts.
void quoteroom::closequote() {
  for (const quotescan::held &f : scan.findings)
    add(quotefile, f.line, f.level, f.type, f.text);
  scan.findings.clear();
  if (scan.quotelongest > scan.longest) {
    scan.longest = scan.quotelongest;
    scan.longestline = scan.quotelongestline;
  }
  scan.quotelongest = -1;
}

// The separator line at line at closes the quote being read; text: the
// line holds text after the separator, which vkn never shows.
void quoteroom::endquote(long at, bool text) {
  const std::string &file = quotefile;
  const long count = ++scan.count;
  const long first = scan.start != 0 ? scan.start : at;
  if (text)
    add(file, at, finding::warning, kind::septext,
        (scan.lines == 0 ? "empty quote " + std::to_string(count) +
                               ": vkn never shows the text after the " + separatorname() +
                               " of its separator line"
                         : "text after the separator " + separatorname() +
                               ": vkn never shows it, and quote " + std::to_string(count) +
                               " ends here") +
            "; indent the line by a space to keep it");
  else if (scan.lines == 0)
    add(file, at, finding::warning, kind::empty,
        "empty quote " + std::to_string(count) +
            (count == 1 && at == 1 ? std::string(": the file begins with a separator line")
             : scan.textseparator
                 ? ": its separator line follows line " + std::to_string(at - 1) +
                       ", whose text is never shown: indent that one and keep this one"
                 : std::string(": its separator line follows another")));
  scan.textseparator = text;
  if (scan.lines > quotelines)
    add(file, scan.start, finding::warning, kind::tall,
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
  screens.checkblock(first, shown, scan);
  // those an index can count: past them a quote is never shown, and the
  // memory stays the same however many follow
  if (count <= mostquotes)
    report.held.push_back(static_cast<unsigned char>(shown));
  scan.start = 0;
  scan.lines = 0;
  scan.kept.reset();
  scan.moving.clear();
}

// The quote file ended at a Ctrl-Z on the line the scan stands at: the
// quotes that the bytes after it would close are never shown. Returns how
// many.
long quoteroom::checktail(textinput &f) {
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
    add(file, scan.line, finding::error, kind::ctrlz,
        "a Ctrl-Z (byte 26) ends the file here for vkn, which hides " +
            plural(hidden, "quote", "quotes") +
            " after it: " + (hidden == 1 ? "it is" : "they are") +
            " never shown; remove the Ctrl-Z");
  else if (text)
    add(file, scan.line, finding::note, kind::ctrlz,
        "a Ctrl-Z (byte 26) ends the file here for vkn: the text after it closes no quote and is "
        "never read");
  return hidden;
}

quotes checkquotes(const configuration &conf, geometry &screens, findings &sink) {
  quoteroom room(conf, screens, sink);
  room.readquotes();
  return room.found;
}

}  // namespace checkrooms
