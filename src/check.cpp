#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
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

rowspan drawnrows(const std::string &bytes, long startrow) {
  const int cols = 80;
  rowspan span;
  long row = startrow;
  int col = 1;
  bool wrap = false;  // a character in column 80 leaves the cursor there
  for (std::size_t i = 0; i < bytes.size(); i++) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        i++;
        continue;
      }
      long params[2] = {0, 0};
      int count = 0;
      std::size_t j = i + 2;
      for (; j < bytes.size(); j++) {
        unsigned char p = static_cast<unsigned char>(bytes[j]);
        if (p >= '0' && p <= '9') {
          if (count == 0)
            count = 1;
          if (count <= 2 && params[count - 1] < 100000)
            params[count - 1] = params[count - 1] * 10 + (p - '0');
        } else if (p == ';') {
          count = count == 0 ? 2 : count + 1;
        } else if (p < 0x20 || p > 0x3f) {
          break;
        }
      }
      if (j >= bytes.size())
        break;
      long n = std::max(params[0], 1L);
      switch (bytes[j]) {
        case 'H':
        case 'f':
          row = std::max(params[0], 1L);
          col = static_cast<int>(std::min(std::max(params[1], 1L), static_cast<long>(cols)));
          break;
        case 'A':
          row = std::max(row - n, 1L);
          break;
        case 'B':
          row += n;
          break;
        case 'C':
          col = static_cast<int>(std::min(col + n, static_cast<long>(cols)));
          break;
        case 'D':
          col = static_cast<int>(std::max(col - n, 1L));
          break;
        case 'J':
          // everything drawn so far is gone; the cursor stays
          if (params[0] == 2)
            span.first = span.last = 0;
          break;
        default:
          break;
      }
      wrap = false;
      i = j;
      continue;
    }
    if (c == CR) {
      col = 1;
      wrap = false;
    } else if (c == LF) {
      row++;
      wrap = false;
    } else if (c == 8) {
      col = std::max(col - 1, 1);
      wrap = false;
    } else if (c == 9) {
      col = std::min((col - 1) / 8 * 8 + 9, cols);
    } else if (c >= 0x20 && c != 0x7f) {
      if (wrap) {
        row++;
        col = 1;
        wrap = false;
      }
      if (span.last == 0 || row < span.first)
        span.first = row;
      span.last = std::max(span.last, row);
      if (col == cols)
        wrap = true;
      else
        col++;
    }
  }
  return span;
}

namespace {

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
  void checkcolors();
  void checkoutputs();
  bool readscreen(const char *path, int line, const char *which, std::string *bytes);
  void readquotes();
  void checkindex();
  void checkblock(long line, int lines);

  checkreport report;
  config cfg = {};
  std::string header, footer;
  bool haveheader = false, havefooter = false;
  rowspan head;
  // what a block of 0 to 20 lines meets on the screen, worked out once
  struct blockfit {
    bool known = false;
    bool fits, clearsheader, footerfits;
    long footerlast;
  } fits[21];
  long realcount = -1;
};

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

std::string plural(long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool checker::readconfiguration() {
  const std::string &path = report.config;
  textinput f;
  if (!f.open(path.c_str())) {
    add(path, 0, finding::error, "config",
        std::string(f.missing() ? "no such file" : "cannot be opened") +
            ": vkn stops with \"Config file not found !\"");
    return false;
  }
  fieldfault fault;
  bool cut[5] = {};
  if (!readconfig(f, &cfg, &fault, cut)) {
    add(path, fault.line, finding::error, "config",
        "vkn stops with " + quoted(fault.message("config")));
    return false;
  }
  const char *paths[] = {cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                         cfg.outputpath};
  for (int i = 0; i < 5; i++)
    if (cut[i])
      add(path, 5 + i, finding::error, "path",
          "path longer than 80 bytes: vkn uses its first 80, " + quoted(paths[i]) +
              ", another file than the one named");
  return true;
}

void checker::checkcolors() {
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
    if (c.value < 0 || c.value > c.most)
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
  struct {
    const char *path;
    int line;
    const char *what;
  } inputs[] = {
      {cfg.quotepath, 5, "the quote file"},
      {cfg.headerpath, 7, "the header file"},
      {cfg.footerpath, 8, "the footer file"},
      {report.config.c_str(), 0, "the configuration"},
  };
  struct {
    const char *path;
    int line;
    const char *what;
  } outputs[] = {{cfg.indexpath, 6, "index file"}, {cfg.outputpath, 9, "screen file"}};
  for (const auto &out : outputs) {
    for (const auto &in : inputs)
      if (samefile(out.path, in.path))
        add(report.config, out.line, finding::error, "clash",
            std::string("the ") + out.what + " is " + in.what + ": a run would overwrite it");
    fs::path folder = fs::path(out.path).parent_path();
    if (folder.empty())
      folder = ".";
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored))
      add(report.config, out.line, finding::error, "folder",
          std::string("the ") + out.what + "'s folder " + quoted(folder.string()) +
              " does not exist");
    else if (!canwrite(folder.string().c_str()))
      add(report.config, out.line, finding::error, "folder",
          std::string("the ") + out.what + "'s folder " + quoted(folder.string()) +
              " cannot be written");
  }
  if (samefile(cfg.indexpath, cfg.outputpath))
    add(report.config, 9, finding::error, "clash",
        "the screen file is the index file: each run would overwrite the other");
}

bool checker::readscreen(const char *path, int line, const char *which, std::string *bytes) {
  textinput f;
  if (!f.open(path)) {
    add(path, 0, finding::error, "open",
        std::string(f.missing() ? "no such file" : "cannot be opened") + " (line " +
            std::to_string(line) + " of the configuration): every run stops with " +
            quoted(std::string("Error opening ") + which + " file") +
            " after moving the index on");
    return false;
  }
  const char *run;
  std::size_t size;
  while (f.getrun(&run, &size))
    bytes->append(run, size);
  if (f.failed()) {
    add(path, 0, finding::error, "read",
        std::string("read error: every run stops with ") +
            quoted(std::string("Error reading ") + which + " file"));
    return false;
  }
  return true;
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

bool readsutf8(const char *text, int n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + n;
  for (; p < end; p++)
    if (*p >= 0x80 && utf8sequence(p, end) > 0)
      return true;
  return false;
}

// 64 bytes of a quote file at once, as most quote files are plain ASCII:
// bit k of lfs is set where byte k is an LF, bit k of special where it is a
// byte to warn of (a control byte but LF, or one above 127).
#if defined(__SSE2__)
inline void scan64(const char *p, std::uint64_t *lfs, std::uint64_t *special) {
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
  *special = s;
}
#else
inline void scan64(const char *p, std::uint64_t *lfs, std::uint64_t *special) {
  std::uint64_t l = 0, s = 0;
  for (int k = 0; k < 64; k++) {
    unsigned char c = static_cast<unsigned char>(p[k]);
    l |= static_cast<std::uint64_t>(c == LF) << k;
    s |= static_cast<std::uint64_t>((c < 0x20 && c != LF) || c >= 0x80) << k;
  }
  *lfs = l;
  *special = s;
}
#endif

// How many of the first n bytes hold nothing to warn of.
std::size_t plainprefix(const char *text, std::size_t n) {
  std::size_t i = 0;
  for (std::uint64_t lfs, special; i + 64 <= n; i += 64) {
    scan64(text + i, &lfs, &special);
    if (special != 0)
      return i + __builtin_ctzll(special);
  }
  for (; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != LF) || c >= 0x80)
      return i;
  }
  return n;
}

void checker::readquotes() {
  const std::string file = cfg.quotepath;
  textinput f;
  if (!f.open(cfg.quotepath)) {
    add(file, 0, finding::error, "open",
        std::string(f.missing() ? "no such file" : "cannot be opened") +
            ": vkn stops with \"Error opening quote file\"");
    return;
  }
  const int sep = static_cast<unsigned char>(cfg.separator);
  long line = 1;         // the physical line the next piece begins on or in
  bool midline = false;  // the next piece goes on with a line over 254 bytes
  long start = 0;        // where the quote being read begins; 0 before its first line
  int lines = 0;
  long dropped = 0;      // the first line of the quote beyond 20
  long count = 0;
  long tallestline = 0, longestline = 0;
  int tallest = -1, longest = -1;
  // one piece as vkn reads it; simple: known to hold no byte to warn of
  auto take = [&](const char *piece, int n, bool simple) {
    if (n <= 0)
      return;
    const long at = line;
    const bool continued = midline;
    const bool lf = piece[n - 1] == LF;
    if (lf)
      line++;
    midline = !lf;
    if (!continued && !lf && n == 254)
      add(file, at, finding::warning, "long",
          "line of more than 254 bytes: vkn reads each further 254 bytes of it as a line of "
          "its own");
    if (static_cast<unsigned char>(piece[0]) == sep) {
      if (continued)
        add(file, at, finding::warning, "long",
            "a part of this line beyond its 254th byte begins with the separator and is taken "
            "for a separator line");
      count++;
      if (lines == 0)
        add(file, at, finding::warning, "empty",
            "empty quote " + std::to_string(count) + ": its separator line follows another");
      if (lines > 20)
        add(file, start, finding::warning, "tall",
            "quote " + std::to_string(count) + " has " + std::to_string(lines) +
                " lines: lines " + std::to_string(dropped) + " to " + std::to_string(at - 1) +
                " are never shown");
      if (lines > tallest) {
        tallest = lines;
        tallestline = start != 0 ? start : at;
      }
      checkblock(start != 0 ? start : at, std::min(lines, 20));
      report.held.push_back(static_cast<unsigned char>(std::min(lines, 20)));
      start = 0;
      lines = 0;
      return;
    }
    if (start == 0)
      start = at;
    if (++lines == 21)
      dropped = at;
    simple = simple || plainprefix(piece, n) == static_cast<std::size_t>(n);
    // vkn writes a line up to its first NUL byte
    const void *nul = simple ? nullptr : std::memchr(piece, 0, n);
    int text = nul != nullptr ? static_cast<int>(static_cast<const char *>(nul) - piece) : n;
    int length = text > 0 && piece[text - 1] == LF ? text - 1 : text;
    if (length > longest) {
      longest = length;
      longestline = at;
    }
    if (length > 78)
      add(file, at, finding::warning, "wide",
          "line of " + std::to_string(length) + " characters: callers see its first 78");
    if (simple)
      return;
    if (std::memchr(piece, '\t', n) != nullptr)
      add(file, at, finding::warning, "tab", "tab: centring counts it as one column");
    if (readsutf8(piece, n))
      add(file, at, finding::warning, "utf8",
          "bytes that read as UTF-8, shown to callers as code page 437 characters; to convert "
          "the file: iconv -f UTF-8 -t CP437//TRANSLIT " + file + " > " + file + ".437");
  };
  char copy[256];
  const char *data;
  std::size_t size;
  while (f.block(&data, &size)) {
    // whole lines of plain bytes are pieces as they lie in the block
    const char *p = data;
    if (!midline) {
      const char *end = data + size;
      bool plainlines = true;
      for (const char *q = data; plainlines && q + 64 <= end; q += 64) {
        std::uint64_t lfs, special;
        scan64(q, &lfs, &special);
        if (special != 0) {
          // the lines that end before it are plain still
          lfs &= (special & (0 - special)) - 1;
          plainlines = false;
        }
        for (; lfs != 0; lfs &= lfs - 1) {
          const char *lf = q + __builtin_ctzll(lfs);
          const int length = static_cast<int>(lf - p);
          if (length > 253) {
            plainlines = false;
            break;
          }
          // the common line: a short one inside a quote of few lines
          if (static_cast<unsigned char>(*p) != sep && length <= 78 && length <= longest &&
              start != 0 && lines < 20) {
            lines++;
            line++;
          } else {
            take(p, length + 1, true);
          }
          p = lf + 1;
        }
        if (q + 64 - p > 253)
          plainlines = false;
      }
      f.skip(p - data);
    }
    // then one piece the careful way: across blocks, with a CR, or long
    const char *piece;
    int n = f.viewpiece(&piece, copy, 255);
    if (n == 0)
      break;
    take(piece, n, false);
  }
  if (f.failed()) {
    add(file, line, finding::error, "read", "read error: vkn stops with \"Error reading quote file\"");
    return;
  }
  if (f.stopped()) {
    // what lies after the Ctrl-Z, read as plain bytes
    std::FILE *raw = std::fopen(cfg.quotepath, "rb");
    long subline = 1, hidden = 0;
    bool seen = false, linestart = true;
    for (int c; raw != nullptr && (c = std::fgetc(raw)) != EOF;) {
      if (!seen && c == SUB) {
        seen = true;
      } else if (seen && linestart && c == sep) {
        hidden++;
      }
      if (!seen && c == LF)
        subline++;
      linestart = c == LF;
    }
    if (raw != nullptr)
      std::fclose(raw);
    add(file, subline, finding::warning, "ctrlz",
        "Ctrl-Z before the end of the file: nothing after it is ever read, which hides " +
            plural(hidden, "quote", "quotes"));
  }
  if (count == 0) {
    add(file, 0, finding::error, "none",
        "no separator line " + quoted(std::string(1, cfg.separator)) +
            ": there is no quote to show, and every run stops with \"Selected quote not found in "
            "quote file\"");
  } else if (start != 0) {
    add(file, start, finding::warning, "after",
        plural(lines, "line", "lines") + " after the last separator line " +
            (lines == 1 ? "belongs to no quote and is never shown"
                        : "belong to no quote and are never shown"));
  }
  if (count > INT16_MAX)
    add(file, 0, finding::warning, "many",
        std::to_string(count) + " quotes: the index counts at most 32767, so the rest are never "
        "shown");
  realcount = std::min<long>(count, INT16_MAX);
  report.quotes = count;
  if (count > 0) {
    add(file, 0, finding::note, "count", plural(count, "quote", "quotes"));
    add(file, tallestline, finding::note, "tallest",
        "the tallest quote has " + plural(tallest, "line", "lines"));
    if (longest >= 0)
      add(file, longestline, finding::note, "longest",
          "the longest line has " + plural(longest, "character", "characters"));
  }
}

void checker::checkindex() {
  const std::string file = cfg.indexpath;
  textinput f;
  if (!f.open(cfg.indexpath)) {
    if (f.missing()) {
      add(file, 0, finding::note, "index",
          "no index yet: the next run counts the quotes into a new one");
      report.index = "index will be created";
    } else {
      add(file, 0, finding::error, "index",
          "cannot be opened: every run stops with \"Error opening index file\"");
      report.index = "index unreadable";
    }
    return;
  }
  std::int16_t count, last;
  fieldfault fault;
  if (!readindex(f, &count, &last, &fault)) {
    add(file, fault.line, finding::error, "index",
        "every run stops with " + quoted(fault.message("index")));
    report.index = "index unreadable";
    return;
  }
  report.index = "index up to date";
  if (realcount < 0)
    return;
  if (count != realcount) {
    std::string effect =
        count > realcount
            ? "runs that reach quote " + std::to_string(realcount + 1) +
                  " stop with \"Selected quote not found in quote file\""
            : std::max<long>(count, 0) + 1 == realcount
                  ? "quote " + std::to_string(realcount) + " is never shown"
                  : "quotes " + std::to_string(std::max<long>(count, 0) + 1) + " to " +
                        std::to_string(realcount) + " are never shown";
    add(file, 1, finding::error, "count",
        "the index counts " + std::to_string(count) + " quotes, the quote file holds " +
            std::to_string(realcount) + ": " + effect + " (vkncheck --recount mends it)");
    report.index = "index out of date";
  }
  if (last < 0 || last > count) {
    add(file, 2, finding::error, "last",
        "the last quote shown, " + std::to_string(last) + ", is not from 0 to the count " +
            std::to_string(count));
    report.index = "index out of date";
  }
}

// The quote of lines lines that begins at line: its block on the screen.
void checker::checkblock(long line, int lines) {
  blockfit &fit = fits[lines];
  const long l = titlerow(cfg.screen, lines);
  const long bottom = l + lines + 2;
  if (!fit.known) {
    fit.known = true;
    fit.fits = l >= 1 && bottom <= cfg.screen;
    fit.clearsheader = !haveheader || head.last == 0 || head.last < l;
    fit.footerlast = havefooter ? drawnrows(footer, bottom).last : 0;
    fit.footerfits = fit.footerlast <= cfg.screen;
  }
  if (fit.fits && fit.clearsheader && fit.footerfits)
    return;
  if (!fit.fits)
    add(cfg.quotepath, line, finding::warning, "height",
        "its block of " + plural(lines + 3, "row", "rows") + " does not fit the configured " +
            std::to_string(cfg.screen) + " rows: its title bar goes on row " + std::to_string(l));
  if (!fit.clearsheader)
    add(cfg.quotepath, line, finding::warning, "header",
        "its title bar goes on row " + std::to_string(l) + ", " +
            plural(head.last - l + 1, "row", "rows") +
            " into the header, which draws down to row " + std::to_string(head.last));
  if (!fit.footerfits)
    add(cfg.quotepath, line, finding::warning, "footer",
        "the footer, from row " + std::to_string(bottom) + ", reaches row " +
            std::to_string(fit.footerlast) + ", past the last row " + std::to_string(cfg.screen));
}

checkreport checker::run() {
  report.index = "index not checked";
  if (!readconfiguration())
    return report;
  checkcolors();
  checkoutputs();
  haveheader = readscreen(cfg.headerpath, 7, "header", &header);
  havefooter = readscreen(cfg.footerpath, 8, "footer", &footer);
  if (haveheader)
    head = drawnrows(header, 1);
  readquotes();
  checkindex();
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

}  // namespace

checkreport checkkit(const std::string &path) { return checker(path).run(); }

std::string formatreport(const checkreport &report) {
  static const char *const levels[] = {"error", "warning", "note"};
  const int most = 10;
  std::map<std::string, int> shown;
  std::map<std::string, int> total;
  for (const finding &f : report.findings)
    total[f.file + "\n" + f.type]++;
  std::string out;
  for (const finding &f : report.findings) {
    const std::string key = f.file + "\n" + f.type;
    int n = ++shown[key];
    if (n > most + 1)
      continue;
    std::string where = f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "");
    if (n == most + 1) {
      out += where + ": note: " + std::to_string(total[key] - most) +
             " more like the one above left out\n";
      continue;
    }
    out += where + ": " + levels[f.kind] + ": " + f.text + "\n";
  }
  out += report.config + ": " + plural(report.errors(), "error", "errors") + ", " +
         plural(report.warnings(), "warning", "warnings");
  if (report.quotes >= 0)
    out += "; " + plural(report.quotes, "quote", "quotes");
  out += "; " + report.index + "\n";
  return out;
}
