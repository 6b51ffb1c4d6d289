// The screen geometry: the header and the footer as vkn copies them, and
// each quote's block between them on a terminal of the configured height.

#include <algorithm>
#include <cstring>

#include "check-rooms.h"

namespace checkrooms {

// The kinds of finding on the header, the footer and each block on the
// screen, each with the words the summary counts one and many by, and
// its mend. A command's output goes to a new file, as the quote scan's do.
const kindrow geometryrows[] = {
    {kind::bom, {"bom", "file begins with a byte-order mark", "files begin with a byte-order mark",
     "set -C; tail -c +4 {file} > {copy}.new drops it"}},
    {kind::screen, {"screen", "screen height fits no block", "screen heights fit no block",
     "give line 13 the rows of the callers' screens: 25 on most"}},
    {kind::tallscreen, {"tallscreen", "screen height is taller than callers' screens",
     "screen heights are taller than callers' screens",
     "give line 13 the rows of the callers' screens: 25 on most"}},
    {kind::header, {"header", "screen loses text of the header to its block",
     "screens lose text of the header to their blocks",
     "end the header above the title bar, on the row each finding gives, or give those quotes "
     "fewer lines"}},
    {kind::height, {"height", "quote's block is taller than the screen", "quotes' blocks are taller than the screen",
     "split each into shorter quotes, or give line 13 the rows of the callers' screens"}},
    {kind::overdrawn, {"overdrawn", "quote's text is cleared by the footer", "quotes' text is cleared by the footer",
     "take the clears and the cursor moves out of the footer, or move them below the blocks"}},
    {kind::unheaded, {"unheaded", "screen's footer clears text of the header",
     "screens' footers clear text of the header",
     "take the clears and the cursor moves out of the footer, or keep it below the header"}},
    {kind::footer, {"footer", "screen scrolls, and loses its top rows", "screens scroll, and lose their top rows",
     "make the header or the footer shorter, or end the footer without a line end"}},
    {kind::edge, {"edge", "line fills column 80 and ends", "lines fill column 80 and end",
     "BBS terminals (ANSI.SYS, SyncTERM) wrap as it fills, leaving a blank row: make "
     "each such line of {file} 79 columns"}},
    {kind::lastcolumn, {"lastcolumn", "line reaches column 80 of the last row",
     "lines reach column 80 of the last row",
     "BBS terminals (ANSI.SYS, SyncTERM) scroll as soon as it fills: make each such line of "
     "{file} 79 columns"}},
    {kind::tabwrap, {"tabwrap", "tab at column 73 or past it goes to the next row",
     "tabs at column 73 or past it go to the next row",
     "BBS terminals find no tab stop there: use spaces in {file}, or end the line before "
     "column 73"}},
    {kind::home, {"home", "ESC[2J is not followed by ESC[H", "ESC[2Js are not followed by ESC[H",
     "VT terminals (xterm, PuTTY) leave the cursor where it was: put ESC[H after each in {file}"}},
    {kind::escsave, {"escsave", "use of ESC 7 / ESC 8, which ANSI.SYS and DOSBox ignore",
     "uses of ESC 7 / ESC 8, which ANSI.SYS and DOSBox ignore",
     "place the cursor with ESC[row;columnH in {file} instead"}},
    {kind::csisave, {"csisave", "use of ESC[s / ESC[u, which libvterm-based terminals ignore",
     "uses of ESC[s / ESC[u, which libvterm-based terminals ignore",
     "place the cursor with ESC[row;columnH in {file} instead"}},
    {kind::unmeasured, {"unmeasured", "quote's block is not measured", "quotes' blocks are not measured",
     "draw such a quote's screen with vkncheck --as-bbs N and --as-vt N"}},
};
// The most rows a caller's screen has: a line 13 past it puts every block
// below the rows a terminal has, where the terminal stops the cursor.
const long tallestscreen = 60;

const kindtable geometrykinds = {geometryrows, sizeof geometryrows / sizeof *geometryrows};

namespace {

void append(void *bytes, const char *data, std::size_t size) {
  static_cast<std::string *>(bytes)->append(data, size);
}

// "row 4", "rows 4 to 6", "rows 2, 5 and 9", "rows 1, 3 to 8 and 10":
// each run of rows as its first and last
std::string rowlist(const std::vector<long> &rows) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
      j++;
    runs.push_back(std::to_string(rows[i]) +
                   (j > i ? " to " + std::to_string(rows[j]) : std::string()));
    i = j + 1;
  }
  std::string text = rows.size() == 1 ? "row " : "rows ";
  for (std::size_t i = 0; i < runs.size(); i++)
    text += runs[i] + (i + 2 < runs.size() ? ", " : i + 2 == runs.size() ? " and " : "");
  return text;
}

// The rows as rowlist gives them where they make two runs at most, else
// how many, from the first to the last: "12 rows from 6 to 28"
std::string somerows(const std::vector<long> &rows) {
  long runs = 0;
  for (std::size_t i = 0; i < rows.size(); i++)
    runs += i == 0 || rows[i] != rows[i - 1] + 1;
  if (runs <= 2)
    return rowlist(rows);
  return plural(static_cast<long>(rows.size()), "row", "rows") + " from " +
         std::to_string(rows.front()) + " to " + std::to_string(rows.back());
}

// Each way of saving the cursor: the model's list of its uses, what it
// does where, its kind and the families that miss it; in the order of
// blockfit::saves.
struct saveway {
  std::vector<std::size_t> screenmodel::*uses;
  const char *words;       // of a line of the header or the footer
  const char *quotewords;  // of a quote's
  kind type;
  unsigned families;
};
const saveway saveways[2] = {
    {&screenmodel::escsaves,
     "on BBS terminals, ANSI.SYS and DOSBox ignore ESC 7 / ESC 8: place the cursor with "
     "ESC[row;columnH",
     "on BBS terminals, ANSI.SYS and DOSBox ignore the quote's ESC 7 / ESC 8, which save and "
     "restore the cursor",
     kind::escsave, bbsfamily},
    {&screenmodel::csisaves,
     "on VT terminals, libvterm-based ones ignore ESC[s / ESC[u: place the cursor with "
     "ESC[row;columnH",
     "on VT terminals, libvterm-based ones ignore the quote's ESC[s / ESC[u, which save and "
     "restore the cursor",
     kind::csisave, vtfamily}};

// The families, in the order of the checker's models (bbs, vt).
struct familyrow {
  const terminalrules *rules;
  const char *name;
};
const familyrow families[2] = {{&bbsrules, "BBS terminals"}, {&vtrules, "VT terminals"}};

// A family's text of a finding marks the parts that may differ on the
// other family (a count, a list of rows) and where its fix begins, which
// may be left out.
const char partstart = '\x01', partend = '\x02', fixstart = '\x03';
std::string part(const std::string &text) { return partstart + text + partend; }
std::string fix(const std::string &text) {
  return text.empty() ? text : std::string(1, fixstart) + text;
}

// The text as it is read: no marks.
std::string unmarked(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c != partstart && c != partend && c != fixstart)
      out += c;
  return out;
}

// The text up to its fix.
std::string withoutfix(const std::string &text) { return text.substr(0, text.find(fixstart)); }

// The pieces of a marked text: what every family's text has, and each
// marked part, in turn (the parts at the odd places).
std::vector<std::string> pieces(const std::string &text) {
  std::vector<std::string> all(1);
  for (char c : text)
    if (c == partstart || c == partend)
      all.emplace_back();
    else
      all.back() += c;
  return all;
}

// The two families' texts as one, where they differ in their marked
// parts alone: each part that VT terminals have otherwise in brackets
// after BBS terminals' own ("rows 12 to 15 [11 to 14]"); else empty.
std::string inbrackets(const std::string &bbs, const std::string &vt) {
  const std::vector<std::string> b = pieces(bbs), v = pieces(vt);
  if (b.size() != v.size())
    return "";
  std::string text;
  for (std::size_t i = 0; i < b.size(); i++) {
    if (i % 2 == 0 && b[i] != v[i])
      return "";
    text += b[i];
    // "header rows 3 to 5 [rows 4 to 6]": the word once
    if (i % 2 == 1 && b[i] != v[i])
      text += " [" +
              (v[i].rfind("header row", 0) == 0 && b[i].rfind("header row", 0) == 0
                   ? v[i].substr(7)
                   : v[i]) +
              "]";
  }
  return unmarked(text);
}

// A block that meets nothing on the screen: no finding of its own.
bool quiet(const blockfit &fit) {
  return !fit.overdraws && fit.wiped.empty() && fit.unheaded.empty() && fit.scrolls == 0;
}

// The line of a text that its byte at holds, from 1.
long lineat(const std::string &text, std::size_t at) {
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The lines of bytes, fed to a model from its byte from on, that hold the
// model's bytes at, once each and in order.
std::vector<long> linesof(const std::string &bytes, std::size_t from,
                          const std::vector<std::size_t> &at) {
  std::vector<long> lines;
  for (std::size_t a : at)
    if (a >= from && a - from < bytes.size()) {
      const long line = lineat(bytes, a - from);
      if (lines.empty() || lines.back() != line)
        lines.push_back(line);
    }
  return lines;
}

}  // namespace

// "header rows 4 to 9": rows of the header's text, each run told as its
// first and last, across the rows between that hold none of it
std::string geometry::headerrows(int family, const std::vector<long> &rows) const {
  const screenmodel &alone = *afterheader[family];
  std::vector<long> bridged;
  for (long row : rows) {
    if (!bridged.empty()) {
      long r = bridged.back() + 1;
      while (r < row && (r > cfg.screen || !alone.hastext(r)))
        r++;
      if (r == row)
        for (long between = bridged.back() + 1; between < row; between++)
          bridged.push_back(between);
    }
    bridged.push_back(row);
  }
  return "header " + rowlist(bridged);
}

bool geometry::readscreen(const char *path, int line, const char *which, const char *openstop,
                         const char *readstop, std::string *bytes) {
  textinput f;
  const std::string stops =
      std::string("runs stop with ") + quoted(openstop) + ", the index moved on";
  if (!f.open(path)) {
    add(report.config, line, finding::error, kind::open, missing(path, line, which) + ": " + stops);
    return false;
  }
  // the bytes vkn writes of it, by the very copy vkn makes
  output().open(append, bytes);
  copytext(f, output());
  if (f.failed()) {
    add(report.config, line, finding::error, kind::read,
        std::string(which) + " file " + quoted(path) + ": read error (" + systemreason() +
            "): every run stops with " + quoted(readstop));
    return false;
  }
  if (!output().close())
    return false;
  long at = 1;
  std::size_t counted = 0;
  for (const trap &t : findtraps(bytes->data(), bytes->size())) {
    at += std::count(bytes->begin() + counted, bytes->begin() + t.at, '\n');
    counted = t.at;
    add(path, at, finding::error, kind::trap,
        std::string("the ") + which + " holds " + trapwords(bytes->data(), t) + ": remove it");
  }
  checksaves(path, *bytes);
  if (bytes->rfind("\xef\xbb\xbf", 0) == 0)
    add(path, 1, finding::warning, kind::bom,
        "the file begins with a UTF-8 byte-order mark, which callers see as \"\xe2\x88\xa9\xe2\x95"
        "\x97\xe2\x94\x90\": save the file without one");
  return true;
}

// The lines of a header or a footer that save or restore the cursor, each
// once for each way of doing it.
void geometry::checksaves(const char *path, const std::string &bytes) {
  screenmodel model(smallestblock);
  model.feed(bytes);
  for (const saveway &way : saveways) {
    long line = 1, said = 0;
    std::size_t counted = 0;
    for (std::size_t at : model.*way.uses) {
      line += std::count(bytes.begin() + counted, bytes.begin() + at, '\n');
      counted = at;
      if (line != said)
        add(path, line, finding::warning, way.type, way.words, way.families);
      said = line;
    }
  }
}

geometry::geometry(const configuration &conf, findings &sink) : room(conf, sink) {
  checkheader();
}

// The header and the footer as vkn copies them, and the screen once the
// header is drawn on each family of terminal, where the rows can be
// measured.
void geometry::checkheader() {
  const bool haveheader = readscreen(cfg.headerpath, line::headerfile, "header",
                                     vknstop::openheader, vknstop::readheader, &header);
  const bool havefooter = readscreen(cfg.footerpath, line::footerfile, "footer",
                                     vknstop::openfooter, vknstop::readfooter, &footer);
  if (cfg.screen < smallestblock) {
    screentoosmall();
    return;
  }
  checktall();
  if (!haveheader || !havefooter)
    return;
  for (int family = 0; family < 2; family++) {
    afterheader[family] = std::make_unique<screenmodel>(cfg.screen, *families[family].rules);
    afterheader[family]->feed(header);
  }
  headerscrolls();
  const screenmodel &bbs = *afterheader[bbsmodel];
  checkedges(cfg.headerpath, linesof(header, 0, bbs.lastcolumn), linesof(header, 0, bbs.blankrows),
             linesof(header, 0, bbs.tabwraps), false);
  const std::vector<std::size_t> &unhomed = afterheader[vtmodel]->unhomed;
  if (!unhomed.empty())
    add(cfg.headerpath, lineat(header, unhomed[0]), finding::warning, kind::home,
        "on VT terminals, ESC[2J leaves the cursor where it was, so the header starts on the "
        "caller's row: put ESC[H after it",
        vtfamily);
  // the quotes' lines are kept for a closer look only where the footer
  // meets the rows of a block
  const quotescan::moves plain;
  for (int lines = 0; lines <= quotelines && !meets; lines++)
    for (int family = 0; family < 2; family++) {
      const blockfit *fit =
          measure(family, lines, titlerow(cfg.screen, lines), std::string(), plain);
      meets = meets || (fit != nullptr && fit->overdraws);
    }
}

// The rows the header alone scrolls on each family, every row told (a
// line at column 80 of the last row's too, which its own finding explains),
// counted with the screens that scroll and mended as they are.
void geometry::headerscrolls() {
  const long bbs = afterheader[bbsmodel]->scrolls, vt = afterheader[vtmodel]->scrolls;
  const long most = std::max(bbs, vt);
  if (most == 0)
    return;
  std::string text = "the header scrolls the screen up ";
  unsigned terminals = bbsfamily | vtfamily;
  if (bbs == vt)
    text += plural(bbs, "row", "rows");
  else if (vt == 0 || bbs == 0)
    text = "on " + std::string(families[vt == 0 ? bbsmodel : vtmodel].name) + ", " + text +
           plural(most, "row", "rows");
  else
    text += plural(bbs, "row", "rows") + " on BBS terminals, " + std::to_string(vt) +
            " on VT terminals,";
  if (bbs == 0 || vt == 0)
    terminals = vt == 0 ? bbsfamily : vtfamily;
  text += " past row " + std::to_string(cfg.screen) + ": its first " +
          (bbs == vt && bbs == 1 ? std::string("row is")
           : bbs == vt           ? plural(bbs, "row", "rows") + " are"
                                 : std::string("rows are")) +
          " lost";
  add(report.config, line::headerfile, finding::warning, kind::footer, text, terminals);
}

void geometry::checktall() {
  if (cfg.screen <= tallestscreen)
    return;
  add(report.config, line::rows, finding::warning, kind::tallscreen,
      std::to_string(cfg.screen) + " rows: callers' screens have at most about " +
          std::to_string(tallestscreen) + "; on 25 rows each block sits at the bottom and the "
          "header scrolls off: give line 13 25");
}

// The lines of a header or a footer that on BBS terminals scroll the
// screen by reaching column 80 of the last row, leave a blank row by
// filling column 80 before their end, or hold a tab that goes on to the
// next row. A footer's lines are told once, as the blocks of the quotes
// meet them.
void geometry::checkedges(const char *path, const std::vector<long> &lastcolumn,
                         const std::vector<long> &blankrows, const std::vector<long> &tabwraps,
                         bool isfooter) {
  for (long line : lastcolumn) {
    if (isfooter && !footeredges.lastcolumn.insert(line).second)
      continue;
    add(path, line, finding::warning, kind::lastcolumn,
        "on BBS terminals, the line reaches column 80 of the last row, " +
            std::to_string(cfg.screen) + ", which scrolls the screen up a row: make it 79 columns",
        bbsfamily);
  }
  for (long line : blankrows) {
    if (std::count(lastcolumn.begin(), lastcolumn.end(), line) != 0 ||
        (isfooter && !footeredges.blankrows.insert(line).second))
      continue;
    add(path, line, finding::warning, kind::edge,
        "on BBS terminals, the line fills column 80 and then ends, which leaves a blank row: "
        "drop the line end, or make it 79 columns",
        bbsfamily);
  }
  for (long line : tabwraps) {
    if (isfooter && !footeredges.tabwraps.insert(line).second)
      continue;
    add(path, line, finding::warning, kind::tabwrap,
        "on BBS terminals, a tab at column 73 or past it goes on to the next row (on VT ones to "
        "column 80): use spaces",
        bbsfamily);
  }
}

void geometry::addfamilies(const std::string &file, long line, kind type,
                          const std::string (&text)[2], bool alike) {
  const std::string &bbs = text[bbsmodel], &vt = text[vtmodel];
  if (bbs.empty() && vt.empty())
    return;
  unsigned terminals = 0;
  const std::string said = together(bbs, vt, &terminals);
  if (alike)
    addalike(file, line, finding::warning, type, said, terminals,
             together(withoutfix(bbs), withoutfix(vt), &terminals));
  else
    add(file, line, finding::warning, type, said, terminals);
}

// The families' texts of a finding as one, and the families it names.
std::string geometry::together(const std::string &bbs, const std::string &vt,
                               unsigned *named) const {
  const std::string apart = "on BBS [VT] terminals, ";
  // a fix that would make the line long is left to the kind's summary
  const std::size_t longest = 100;
  std::string said;
  unsigned terminals = bbsfamily | vtfamily;
  if (unmarked(bbs) == unmarked(vt)) {
    said = unmarked(bbs);
  } else if (!bbs.empty() && !vt.empty() && unmarked(withoutfix(bbs)) == unmarked(withoutfix(vt))) {
    said = unmarked(withoutfix(bbs));  // the families part in their fixes alone
  } else if (vt.empty() || bbs.empty()) {
    const int family = vt.empty() ? bbsmodel : vtmodel;
    said = "on " + std::string(families[family].name) + ", " + unmarked(vt.empty() ? bbs : vt);
    terminals = vt.empty() ? bbsfamily : vtfamily;
  } else if (!inbrackets(bbs, vt).empty() && apart.size() + inbrackets(bbs, vt).size() <= longest) {
    said = apart + inbrackets(bbs, vt);
  } else if (!inbrackets(withoutfix(bbs), withoutfix(vt)).empty()) {
    said = apart + inbrackets(withoutfix(bbs), withoutfix(vt));
  } else {
    said = "on " + std::string(families[bbsmodel].name) + ", " + unmarked(withoutfix(bbs)) +
           "; on " + families[vtmodel].name + ", " + unmarked(withoutfix(vt));
  }
  *named = terminals;
  return said;
}

// A screen height that leaves no room for any block: every screen is wrong.
void geometry::screentoosmall() {
  // the fewest lines of a quote whose title bar vkn puts below row 1
  int below = -1;
  for (int lines = quotelines; lines >= 0; lines--)
    if (titlerow(cfg.screen, lines) < 0)
      below = lines;
  std::string text = plural(cfg.screen, "row leaves", "rows leave") +
                     " no room for a block (" + std::to_string(smallestblock) +
                     " for one line)";
  if (below >= 0)
    text += ": for " + (below <= 1 ? std::string("every quote")
                                   : "quotes of " + std::to_string(below) + " lines up") +
            " vkn writes rows below 0, as ESC[" +
            std::to_string(titlerow(cfg.screen, std::max(below, 1))) + ";0H: no cursor position";
  else
    text += ": every block runs past the last row, and the screen scrolls";
  add(report.config, line::rows, finding::error, kind::screen, text);
}

// The screen of a quote of lines lines as a terminal of the family shows
// it after the header, from the cache where its shape was measured before.
const blockfit *geometry::measure(int family, int lines, long title, const std::string &key,
                                  const quotescan::moves &moving) {
  if (moving.empty()) {
    if (!plainknown[family][lines]) {
      if (!fitblock(family, lines, title, moving, &plainfits[family][lines]))
        return nullptr;
      plainknown[family][lines] = true;
    }
    return &plainfits[family][lines];
  }
  auto found = ownfits[family].find(key);
  if (found != ownfits[family].end())
    return &found->second;
  blockfit fit;
  const std::size_t replayed = footerruns[bbsmodel].replayed() + footerruns[vtmodel].replayed();
  if (!fitblock(family, lines, title, moving, &fit))
    return nullptr;
  // the copies of the screen it made, a pointer a chunk of rows, and the
  // footer's rows done again
  shapework += 3 * (static_cast<std::size_t>(cfg.screen) / 64 + 1) + key.size() +
               footerruns[bbsmodel].replayed() + footerruns[vtmodel].replayed() - replayed;
  // a cache of the quotes seen last, not of every quote of a large file
  if (ownfits[family].size() >= 512)
    ownfits[family].clear();
  return &(ownfits[family][key] = std::move(fit));
}

// Both families part only on what the bytes do, not on which are printed,
// so the bytes' shape after the header is the same on both. vkn writes an
// ESC before each line, after which the sequences begin afresh: each
// moving line's shape is its own, unless a string sequence (OSC and the
// like) runs on past its line or the header, which only the whole block
// shows.
std::string geometry::shapekey(int lines, const quotescan::moves &moving) {
  bool instring = false;
  afterheader[bbsmodel]->shape(std::string(), &instring);
  const screenmodel linestart(1);
  std::string key = std::to_string(lines);
  for (std::size_t i = 0; i < moving.size() && !instring; i++)
    key += "\n" + std::to_string(moving[i].first) + ":" +
           linestart.shape(moving[i].second, &instring);
  if (!instring)
    return key;
  std::string block;
  if (!plainblock(lines, moving, &block))
    return std::string();
  return "block " + afterheader[bbsmodel]->shape(block);
}

// The screen of a quote of lines lines, built with vkn's own writer, as a
// terminal of the family and of the configured height shows it after the
// header.
bool geometry::fitblock(int family, int lines, long title, const quotescan::moves &moving,
                        blockfit *fit) {
  std::string block;
  if (!plainblock(lines, moving, &block))
    return false;
  const screenmodel &after = *afterheader[family];
  screenmodel screen = after;
  screen.scrolls = 0;
  // each cell of the header's text, by its row as the header left it:
  // whatever prints on it or erases it later, the caller loses it
  screen.mark(1, cfg.screen, false);
  screen.watching = true;
  // the line end vkn writes first, then the block
  const std::size_t lineend = std::min<std::size_t>(2, block.size());
  screen.feed(block.data(), lineend);
  fit->afterheader = screen.scrolls > 0;
  const long first = screen.scrolls;
  std::size_t saves[2];
  for (int way = 0; way < 2; way++)
    saves[way] = (screen.*saveways[way].uses).size();
  screen.feed(block.data() + lineend, block.size() - lineend);
  for (int way = 0; way < 2; way++)
    fit->saves[way] = (screen.*saveways[way].uses).size() > saves[way];
  fit->byblock = screen.scrolls > first;
  fit->wiped = screen.overdrawn;
  screen.watching = false;
  const long footerrow = screen.row();
  const long byblock = screen.scrolls;
  // any cell of the block's rows: where the footer meets none, it hides
  // none of the block's text, whatever the lines hold
  screenmodel blockrows = screen;
  blockrows.unmark();
  blockrows.mark(std::max(title, 1L) - (byblock - first), footerrow - 1, true);
  const std::size_t footerat = screen.fed;
  screen.feed(footer, footerruns[family]);
  blockrows.feed(footer, footerruns[family]);
  for (long row : screen.overdrawn)
    if (!std::binary_search(fit->wiped.begin(), fit->wiped.end(), row))
      fit->unheaded.push_back(row);
  if (!fit->unheaded.empty())
    keepredrawn(family, block, fit);
  const long edges = std::count_if(screen.lastcolumn.begin(), screen.lastcolumn.end(),
                                   [&](std::size_t at) { return at >= footerat; });
  fit->byedges = edges;
  fit->byfooter = screen.scrolls - edges > byblock;
  fit->overdraws = !blockrows.overdrawn.empty();
  fit->scrolls = screen.scrolls;
  // the rows of the header's text that scroll off the top, but those
  // already lost to the block or the footer
  for (long row = 1; row <= std::min(fit->scrolls, cfg.screen * 1L); row++)
    if (after.hastext(row) &&
        !std::binary_search(screen.overdrawn.begin(), screen.overdrawn.end(), row))
      fit->scrolledoff.push_back(row);
  if (family == bbsmodel) {
    fit->lastcolumn = linesof(footer, footerat, screen.lastcolumn);
    fit->blankrows = linesof(footer, footerat, screen.blankrows);
    fit->tabwraps = linesof(footer, footerat, screen.tabwraps);
  }
  return true;
}

// The rows of the header's text that a footer only wrote over with the
// same characters are no rows lost: callers see them as they were. Looked
// at cell by cell on the whole screen, only for a block whose footer meets
// the header's text at all.
void geometry::keepredrawn(int family, const std::string &block, blockfit *fit) {
  if (headeralone[family] == nullptr)
    headeralone[family] = std::make_unique<shownscreen>(
        showscreen(header, cfg.screen, *families[family].rules));
  const shownscreen &alone = *headeralone[family];
  const shownscreen whole =
      showscreen(header + block + footer, cfg.screen, *families[family].rules);
  // every row of the screen, drawn whole: counted with the measures' work
  shapework += static_cast<std::size_t>(cfg.screen) + header.size() + block.size() + footer.size();
  const long s = whole.scrolls - alone.scrolls;
  std::vector<long> lost;
  for (long row : fit->unheaded) {
    bool changed = false;
    for (int c = 1; c <= columns && !changed; c++) {
      const unsigned char was = alone.at(row, c).character;
      changed = was != ' ' && was != 0xff && was != 0 &&
                (row - s < 1 || whole.at(row - s, c).character != was);
    }
    if (changed)
      lost.push_back(row);
  }
  fit->unheaded = lost;
}

// The block of lines lines as vkn writes it, into bytes, the lines that
// move the cursor put in buffer's slots first.
bool geometry::writescreen(char (*buffer)[slotsize], int lines, const quotescan::moves &moving,
                           std::string *block) {
  for (const auto &m : moving) {
    std::memcpy(buffer[m.first], m.second.data(), m.second.size());
    buffer[m.first][m.second.size()] = 0;
  }
  // the colours move nothing; those out of range are reported already
  config colours = cfg;
  colours.titlefore = colours.titleback = colours.quotefore = colours.quoteback = 0;
  output().open(append, block);
  writeblock(output(), colours, buffer, lines);
  return output().close();
}

// The block of a quote of lines lines whose lines but those of moving are
// plain: a plain line takes a row as any other plain line does.
bool geometry::plainblock(int lines, const quotescan::moves &moving, std::string *block) {
  char buffer[quotelines + 1][slotsize];
  for (int i = 0; i < lines; i++)
    std::strcpy(buffer[i], "x\n");
  return writescreen(buffer, lines, moving, block);
}

// The rows, as the block drew them, where the footer prints over or erases
// the text of the quote just read.
std::vector<long> geometry::overdrawn(int family, int lines, long title,
                                     const quotescan &scan) {
  char buffer[quotelines + 1][slotsize];
  std::memcpy(buffer, scan.text, sizeof scan.text);
  // a line passed over unkept (its block alone met the footer, by the
  // quote's own cursor moves) is taken as wide as a line is shown
  for (int i = 0; i < lines; i++)
    if (!scan.kept[i]) {
      std::memset(buffer[i], 'x', shownwidth);
      std::strcpy(buffer[i] + shownwidth, "\n");
    }
  std::string block;
  if (!writescreen(buffer, lines, scan.moving, &block))
    return {};
  screenmodel screen = *afterheader[family];
  screen.scrolls = 0;
  const std::size_t lineend = std::min<std::size_t>(2, block.size());
  screen.feed(block.data(), lineend);
  const long first = screen.scrolls;
  screen.feed(block.data() + lineend, block.size() - lineend);
  screen.mark(std::max(title, 1L) - (screen.scrolls - first), screen.row() - 1, false);
  screen.feed(footer, footerruns[family]);
  return screen.overdrawn;
}

// The quote at line of lines lines, whose block's title bar would go on
// row l, above the first.
void geometry::toohigh(long line, int lines, long l) {
  addalike(cfg.quotepath, line, finding::warning, kind::height,
           "its block of " + plural(lines + 3, "row", "rows") + " needs line 13 at " +
               std::to_string(lines + 3) + " or more: its title bar would go on row " +
               std::to_string(l) +
               (l < 0 ? ", and ESC[" + std::to_string(l) + ";0H is no cursor position" : ""));
}

// The quote of lines lines that begins at line: its block on the screen.
void geometry::checkblock(long line, int lines, const quotescan &scan) {
  // no block fits: the configuration's error says so, once
  if (cfg.screen < smallestblock)
    return;
  const long l = titlerow(cfg.screen, lines);
  if (l < 1)
    toohigh(line, lines, l);
  if (afterheader[bbsmodel] == nullptr || (scan.moving.empty() && plainquiet[lines]))
    return;
  // the shape of a quote whose lines move the cursor, once for both families
  const std::string key = scan.moving.empty() ? std::string() : shapekey(lines, scan.moving);
  if (!key.empty()) {
    // each quote read allows the work of a few measures on the tallest
    // screen; a shape past that is counted, not measured
    shapeallowance += 4096;
    if (shapework > shapeallowance &&
        (ownfits[bbsmodel].count(key) == 0 || ownfits[vtmodel].count(key) == 0)) {
      addalike(cfg.quotepath, line, finding::note, kind::unmeasured,
          "its block is not measured: the quotes move the cursor in more ways than vkncheck "
          "measures in one run; --as-bbs and --as-vt draw its screen");
      return;
    }
  }
  const blockfit *fits[2];
  for (int family = 0; family < 2; family++) {
    fits[family] = measure(family, lines, l, key, scan.moving);
    if (fits[family] == nullptr)
      return;
  }
  for (int way = 0; way < 2; way++)
    if (fits[bbsmodel]->saves[way])
      addalike(cfg.quotepath, line, finding::warning, saveways[way].type,
               saveways[way].quotewords,
               saveways[way].families);
  // the footer's lines that this block brings to column 80 of the last row
  const blockfit &bbs = *fits[bbsmodel];
  checkedges(cfg.footerpath, bbs.lastcolumn, bbs.blankrows, bbs.tabwraps, true);
  // nearly every block of a collection: nothing to say on either family
  if (quiet(*fits[bbsmodel]) && quiet(*fits[vtmodel])) {
    plainquiet[lines] = scan.moving.empty() && bbs.lastcolumn.empty() && bbs.blankrows.empty() &&
                        bbs.tabwraps.empty();
    return;
  }
  std::string overdrawing[2], wiping[2], unheading[2], scrolling[2];
  // where either family loses header rows to a scroll, both say how many
  const bool lose = !fits[bbsmodel]->scrolledoff.empty() || !fits[vtmodel]->scrolledoff.empty();
  for (int family = 0; family < 2; family++) {
    const blockfit *fit = fits[family];
    const std::vector<long> hidden =
        fit->overdraws ? overdrawn(family, lines, l, scan) : std::vector<long>();
    if (!hidden.empty())
      overdrawing[family] =
          "the footer clears or writes over the quote's text on " + part(somerows(hidden));
    if (!fit->wiped.empty())
      wiping[family] =
          "the block clears " + part(headerrows(family, fit->wiped)) +
          fix(keepheader(family, lines, l + (fit->afterheader ? 1 : 0), fit->wiped));
    if (!fit->unheaded.empty())
      unheading[family] =
          "the footer clears or writes over " + part(headerrows(family, fit->unheaded));
    if (fit->scrolls > 0)
      scrolling[family] = scrolltext(family, *fit, lose);
  }
  const std::string quotes = cfg.quotepath;
  addfamilies(quotes, line, kind::overdrawn, overdrawing, true);
  addfamilies(quotes, line, kind::header, wiping, true);
  addfamilies(quotes, line, kind::unheaded, unheading, true);
  addfamilies(quotes, line, kind::footer, scrolling, true);
}

// How to keep the header's text clear of a block of lines lines whose
// title bar is on row title (as the header left its rows), where the
// block's own rows cleared it (rows wiped): the header ended above the
// title bar, fewer lines, or a taller screen.
std::string geometry::keepheader(int family, int lines, long title,
                                const std::vector<long> &wiped) {
  if (wiped.front() < title)
    return ": the quote's own cursor moves reach it";
  const long lowest = std::max(afterheader[family]->lowesttext(), wiped.back());
  std::vector<std::string> ways;
  // the header's text on row 1 alone, at the least, and the title bar below it
  if (title > 2)
    ways.push_back("end the header above row " + part(std::to_string(title)));
  for (int n = lines - 1; n >= 1; n--)
    if (titlerow(cfg.screen, n) > lowest) {
      ways.push_back("cut the quote to " + part(plural(n, "line", "lines")));
      break;
    }
  // a taller screen, one that callers have, where the header drawn on it
  // stands as it does here (it scrolls on neither)
  if (afterheader[family]->scrolls == 0)
    for (long rows = cfg.screen + 1; rows <= tallestscreen; rows++)
      if (titlerow(static_cast<std::int16_t>(rows), lines) > lowest) {
        ways.push_back("set line 13 to " + part(std::to_string(rows)));
        break;
      }
  std::string text;
  for (std::size_t i = 0; i < ways.size(); i++)
    text += (i == 0 ? ": " : i + 1 == ways.size() ? ", or " : ", ") + ways[i];
  return text;
}

// What scrolls a block's screen: "the block and the footer".
std::string geometry::causes(const blockfit &fit) {
  std::vector<std::string> by;
  if (fit.afterheader)
    by.push_back("the line end after the header");
  if (fit.byblock)
    by.push_back("the block");
  if (fit.byfooter)
    by.push_back("the footer");
  if (fit.byedges > 0)
    by.push_back(fit.byedges == 1 ? "a footer line at column 80" : "footer lines at column 80");
  std::string text;
  for (std::size_t i = 0; i < by.size(); i++)
    text += (i == 0 ? "" : i + 1 == by.size() ? " and " : ", ") + by[i];
  return text;
}

// By how much a block's screen scrolls, the header's rows lost (where
// either family loses some) and what scrolls it, which a long line leaves
// out.
std::string geometry::scrolltext(int family, const blockfit &fit, bool saylost) {
  std::string text = "the screen scrolls up " + part(plural(fit.scrolls, "row", "rows"));
  if (saylost)
    text += ", losing " + part(fit.scrolledoff.empty() ? std::string("no header row")
                                                       : headerrows(family, fit.scrolledoff));
  return text + fix(" (by " + causes(fit) + ")");
}

}  // namespace checkrooms
