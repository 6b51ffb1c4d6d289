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
     "tail -c +4 {file} > {file}.new drops it"}},
    {kind::screen, {"screen", "screen height fits no block", "screen heights fit no block",
     "give line 13 the rows of the callers' screens: 25 on most"}},
    {kind::header, {"header", "screen loses text of the header", "screens lose text of the header",
     "keep the header's text above each block's title bar, as each finding says: end the "
     "header higher where its title bar is on row 3 or below, or else give the quote fewer "
     "lines, or line 13 more rows"}},
    {kind::height, {"height", "quote's block is taller than the screen", "quotes' blocks are taller than the screen",
     "split each into shorter quotes, or give line 13 the rows of the callers' screens"}},
    {kind::overdrawn, {"overdrawn", "quote's text is cleared by the footer", "quotes' text is cleared by the footer",
     "take the clears and the cursor moves out of the footer, or move them below the blocks"}},
    {kind::unheaded, {"unheaded", "screen's footer clears text of the header",
     "screens' footers clear text of the header",
     "take the clears and the cursor moves out of the footer, or keep it below the header"}},
    {kind::footer, {"footer", "screen scrolls", "screens scroll",
     "make the header or the footer shorter, or end the footer without a line end"}},
    {kind::edge, {"edge", "line fills column 80 and ends, which leaves a blank row",
     "lines fill column 80 and end, which leaves blank rows",
     "make each such line of {file} 79 columns, or drop its line end"}},
    {kind::lastcolumn, {"lastcolumn", "line reaches column 80 on the last row, which scrolls",
     "lines reach column 80 on the last row, which scrolls",
     "make each such line of {file} 79 columns"}},
    {kind::tabwrap, {"tabwrap", "tab at column 73 or past it goes to the next row",
     "tabs at column 73 or past it go to the next row",
     "use spaces in the place of each such tab of {file}, or end its line before column 73"}},
    {kind::home, {"home", "ESC[2J is not followed by ESC[H", "ESC[2Js are not followed by ESC[H",
     "put ESC[H after the ESC[2J in {file}"}},
    {kind::escsave, {"escsave", "use of ESC 7 / ESC 8, which ANSI.SYS and DOSBox ignore",
     "uses of ESC 7 / ESC 8, which ANSI.SYS and DOSBox ignore",
     "place the cursor with ESC[row;columnH in {file} instead"}},
    {kind::csisave, {"csisave", "use of ESC[s / ESC[u, which libvterm-based terminals ignore",
     "uses of ESC[s / ESC[u, which libvterm-based terminals ignore",
     "place the cursor with ESC[row;columnH in {file} instead"}},
    {kind::unmeasured, {"unmeasured", "quote's block is not measured", "quotes' blocks are not measured",
     "draw such a quote's screen with vkncheck --as-bbs N and --as-vt N"}},
};
const kindtable geometrykinds = {geometryrows, sizeof geometryrows / sizeof *geometryrows};

namespace {

void append(void *bytes, const char *data, std::size_t size) {
  static_cast<std::string *>(bytes)->append(data, size);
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

// Each way of saving the cursor: the model's list of its uses, what it
// does where, its kind and the families that miss it; in the order of
// blockfit::saves.
struct saveway {
  std::vector<std::size_t> screenmodel::*uses;
  const char *words;
  kind type;
  unsigned families;
};
const saveway saveways[2] = {
    {&screenmodel::escsaves,
     "ESC 7 / ESC 8 save and restore the cursor on SyncTERM and VT terminals, but ANSI.SYS and "
     "DOSBox ignore them: place the cursor with ESC[row;columnH",
     kind::escsave, bbsfamily},
    {&screenmodel::csisaves,
     "ESC[s / ESC[u save and restore the cursor on BBS terminals (ANSI.SYS, SyncTERM, DOSBox), "
     "xterm and PuTTY, but not every VT terminal knows them (libvterm-based ones ignore them): "
     "place the cursor with ESC[row;columnH",
     kind::csisave, vtfamily}};

// The families, in the order of the checker's models (bbs, vt).
struct familyrow {
  const terminalrules *rules;
  const char *name;
};
const familyrow families[2] = {{&bbsrules, "BBS terminals (ANSI.SYS, SyncTERM)"},
                               {&vtrules, "VT terminals (xterm, PuTTY)"}};

// A block that meets nothing on the screen: no finding of its own.
bool quiet(const blockfit &fit) {
  return !fit.overdraws && fit.wiped.empty() && fit.unheaded.empty() && fit.scrolls == 0;
}

// The line of a text that its byte at holds, from 1.
long lineat(const std::string &text, std::size_t at) {
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
}

}  // namespace

bool geometry::readscreen(const char *path, int line, const char *which, const char *openstop,
                         const char *readstop, std::string *bytes) {
  textinput f;
  const std::string stops =
      std::string("every run stops with ") + quoted(openstop) + " after moving the index on";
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
  if (!haveheader || !havefooter)
    return;
  std::string scrolled[2];
  for (int family = 0; family < 2; family++) {
    afterheader[family] = std::make_unique<screenmodel>(cfg.screen, *families[family].rules);
    screenmodel &screen = *afterheader[family];
    screen.feed(header);
    // a line that reaches column 80 of the last row has its finding at
    // that line (checkedges), not this one as well
    const long scrolls = screen.scrolls - static_cast<long>(screen.lastcolumn.size());
    if (scrolls > 0)
      scrolled[family] = "the header runs past the last row " + std::to_string(cfg.screen) +
                         ": the screen scrolls up " + plural(scrolls, "row", "rows") +
                         " before the quote is drawn";
  }
  // counted with the screens that scroll, and mended as they are
  addfamilies(report.config, line::headerfile, kind::footer, scrolled);
  const screenmodel &bbs = *afterheader[bbsmodel];
  checkedges(cfg.headerpath, header, false, 0, bbs.blankrows, bbs.lastcolumn, bbs.tabwraps);
  const std::vector<std::size_t> &unhomed = afterheader[vtmodel]->unhomed;
  if (!unhomed.empty())
    add(cfg.headerpath, lineat(header, unhomed[0]), finding::warning, kind::home,
        "ESC[2J clears the screen, but on " + std::string(families[vtmodel].name) +
            " leaves the cursor where it was: the header starts on the row the caller's "
            "cursor is on, not on the top row; put ESC[H after the ESC[2J",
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

// The lines of a header or a footer (its bytes from the model's byte from
// on) that leave a blank row on ANSI-BBS terminals, or scroll there, by
// reaching column 80, and those whose tab there goes on to the next row.
void geometry::checkedges(const char *path, const std::string &bytes, bool isfooter,
                         std::size_t from, const std::vector<std::size_t> &blankrows,
                         const std::vector<std::size_t> &lastcolumn,
                         const std::vector<std::size_t> &tabwraps) {
  std::set<long> scrolls;
  for (std::size_t at : lastcolumn) {
    if (at < from || at - from >= bytes.size())
      continue;
    const long line = lineat(bytes, at - from);
    scrolls.insert(line);
    if (isfooter && !footeredges.lastcolumn.insert(line).second)
      continue;
    add(path, line, finding::warning, kind::lastcolumn,
        "the line reaches column 80 on the last row, " + std::to_string(cfg.screen) + ": on " +
            families[bbsmodel].name +
            " the cursor goes on to the next row at once, which scrolls the screen up a "
            "row; make the line 79 columns",
        bbsfamily);
  }
  for (std::size_t at : blankrows) {
    if (at < from || at - from >= bytes.size())
      continue;
    const long line = lineat(bytes, at - from);
    if (scrolls.count(line) != 0 || (isfooter && !footeredges.blankrows.insert(line).second))
      continue;
    add(path, line, finding::warning, kind::edge,
        "the line fills column 80 and then ends: on " + std::string(families[bbsmodel].name) +
            " the cursor goes on to the next row as soon as column 80 is filled, so the line "
            "end leaves a blank row, and everything below it moves down a row; drop the line "
            "end, or make the line 79 columns",
        bbsfamily);
  }
  for (std::size_t at : tabwraps) {
    if (at < from || at - from >= bytes.size())
      continue;
    const long line = lineat(bytes, at - from);
    if (isfooter && !footeredges.tabwraps.insert(line).second)
      continue;
    add(path, line, finding::warning, kind::tabwrap,
        "a tab at column 73 or past it: on " + std::string(families[bbsmodel].name) +
            " it finds no tab stop left and takes the cursor to column 1 of the next row, so "
            "everything below it moves down a row (" + families[vtmodel].name +
            " take it to column 80); use spaces, or end the line before column 73",
        bbsfamily);
  }
}

void geometry::addfamilies(const std::string &file, long line, kind type,
                          const std::string (&text)[2]) {
  const std::string &bbs = text[bbsmodel], &vt = text[vtmodel];
  if (bbs.empty() && vt.empty())
    return;
  std::string said;
  unsigned terminals = bbsfamily | vtfamily;
  if (bbs == vt) {
    said = "on both BBS and VT terminals, " + bbs;
  } else if (vt.empty()) {
    said = "on " + std::string(families[bbsmodel].name) + ", " + bbs;
    terminals = bbsfamily;
  } else if (bbs.empty()) {
    said = "on " + std::string(families[vtmodel].name) + ", " + vt;
    terminals = vtfamily;
  } else {
    said = "on " + std::string(families[bbsmodel].name) + ", " + bbs + "; on " +
           families[vtmodel].name +
           ", " + vt;
  }
  add(file, line, finding::warning, type, said, terminals);
}

// A screen height that leaves no room for any block: every screen is wrong.
void geometry::screentoosmall() {
  // the fewest lines of a quote whose title bar vkn puts below row 1
  int below = -1;
  for (int lines = quotelines; lines >= 0; lines--)
    if (titlerow(cfg.screen, lines) < 0)
      below = lines;
  std::string text = "a screen height of " + plural(cfg.screen, "row", "rows") +
                     " leaves no room for a block, which takes " +
                     std::to_string(smallestblock) +
                     " rows for a quote of one line (its title bar, a blank row, the line and the "
                     "row under it)";
  if (below >= 0)
    text += ": for " + (below == 0   ? std::string("every quote")
                        : below == 1 ? std::string("every quote of a line or more")
                                     : "a quote of " + std::to_string(below) + " lines or more") +
            ", vkn writes the title bar's row as a number below 0, such as ESC[" +
            std::to_string(titlerow(cfg.screen, std::max(below, 1))) + ";0H" +
            ", which is no cursor position: terminals draw the block where the cursor stands, "
            "and some show a part of the sequence as text (DOSBox's ANSI console shows \"" +
            std::to_string(-titlerow(cfg.screen, std::max(below, 1))) + ";0H\")";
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
  char buffer[quotelines + 1][slotsize];
  for (int i = 0; i < lines; i++)
    std::strcpy(buffer[i], "x\n");
  for (const auto &m : moving) {
    std::memcpy(buffer[m.first], m.second.data(), m.second.size());
    buffer[m.first][m.second.size()] = 0;
  }
  std::string block;
  if (!writescreen(buffer, lines, &block))
    return std::string();
  return "block " + afterheader[bbsmodel]->shape(block);
}

// The screen of a quote of lines lines, built with vkn's own writer, as a
// terminal of the family and of the configured height shows it after the
// header.
bool geometry::fitblock(int family, int lines, long title, const quotescan::moves &moving,
                        blockfit *fit) {
  // a plain line takes a row as any other plain line does
  char buffer[quotelines + 1][slotsize];
  for (int i = 0; i < lines; i++)
    std::strcpy(buffer[i], "x\n");
  for (const auto &m : moving) {
    std::memcpy(buffer[m.first], m.second.data(), m.second.size());
    buffer[m.first][m.second.size()] = 0;
  }
  std::string block;
  if (!writescreen(buffer, lines, &block))
    return false;
  screenmodel screen = *afterheader[family];
  screen.scrolls = 0;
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
  fit->wiped = screen.erased;
  screen.watching = false;
  fit->footerrow = screen.row();
  const long byblock = screen.scrolls;
  // the header's text left: the block's own prints hold none
  screenmodel headerleft = screen;
  headerleft.mark(1, cfg.screen, false);
  headerleft.feed(footer, footerruns[family]);
  fit->unheaded = headerleft.overdrawn;
  // any cell of the block's rows: where the footer meets none, it hides
  // none of the block's text, whatever the lines hold
  screen.mark(std::max(title, 1L) - (byblock - first), fit->footerrow - 1, true);
  const std::size_t footerat = screen.fed;
  screen.feed(footer, footerruns[family]);
  if (family == bbsmodel)
    checkedges(cfg.footerpath, footer, true, footerat, screen.blankrows, screen.lastcolumn,
               screen.tabwraps);
  // a footer line that reaches column 80 of the last row has its finding
  // at that line (checkedges), not at every quote as well
  const long edges = std::count_if(screen.lastcolumn.begin(), screen.lastcolumn.end(),
                                   [&](std::size_t at) { return at >= footerat; });
  fit->byfooter = screen.scrolls - edges > byblock;
  fit->overdraws = !screen.overdrawn.empty();
  fit->scrolls = screen.scrolls - edges;
  return true;
}

// The block of lines lines as vkn writes it, into bytes.
bool geometry::writescreen(char (*buffer)[slotsize], int lines, std::string *block) {
  // the colours move nothing; those out of range are reported already
  config colours = cfg;
  colours.titlefore = colours.titleback = colours.quotefore = colours.quoteback = 0;
  output().open(append, block);
  writeblock(output(), colours, buffer, lines);
  return output().close();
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
  for (const auto &m : scan.moving) {
    std::memcpy(buffer[m.first], m.second.data(), m.second.size());
    buffer[m.first][m.second.size()] = 0;
  }
  std::string block;
  if (!writescreen(buffer, lines, &block))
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
  add(cfg.quotepath, line, finding::warning, kind::height,
      "its block of " + plural(lines + 3, "row", "rows") + " does not fit the configured " +
          std::to_string(cfg.screen) + " rows: its title bar would go on row " +
          std::to_string(l) + "; it needs a screen height of at least " +
          std::to_string(lines + 3) +
          (l < 0 ? "; vkn writes ESC[" + std::to_string(l) + ";0H for its title bar, which is no "
                   "cursor position, so terminals draw the block where the cursor stands"
                 : ""));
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
      add(cfg.quotepath, line, finding::note, kind::unmeasured,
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
      add(cfg.quotepath, line, finding::warning, saveways[way].type,
          std::string("a line of the quote saves or restores the cursor: ") + saveways[way].words,
          saveways[way].families);
  // nearly every block of a collection: nothing to say on either family
  if (quiet(*fits[bbsmodel]) && quiet(*fits[vtmodel])) {
    plainquiet[lines] = scan.moving.empty();
    return;
  }
  std::string overdrawing[2], wiping[2], unheading[2], scrolling[2];
  for (int family = 0; family < 2; family++) {
    const blockfit *fit = fits[family];
    const std::vector<long> hidden =
        fit->overdraws ? overdrawn(family, lines, l, scan) : std::vector<long>();
    if (!hidden.empty())
      overdrawing[family] = "the footer " + quoted(cfg.footerpath) + " (" + report.config + ":" +
                            std::to_string(valueline(line::footerfile)) +
                            ") clears or writes over the text its block shows on " +
                            rowlist(hidden) + ", so callers do not see it there";
    if (!fit->wiped.empty())
      wiping[family] = "its block, from row " + std::to_string(std::max(l, 1L)) +
                       ", clears the header's text on " + rowlist(fit->wiped) +
                       keepheader(family, lines, l, fit->wiped);
    if (!fit->unheaded.empty())
      unheading[family] = "the footer " + quoted(cfg.footerpath) + " (" + report.config + ":" +
                          std::to_string(valueline(line::footerfile)) +
                          ") clears or writes over the header's text on " +
                          rowlist(fit->unheaded);
    if (fit->scrolls > 0)
      scrolling[family] = scrolltext(*fit);
  }
  const std::string quotes = cfg.quotepath;
  addfamilies(quotes, line, kind::overdrawn, overdrawing);
  addfamilies(quotes, line, kind::header, wiping);
  addfamilies(quotes, line, kind::unheaded, unheading);
  addfamilies(quotes, line, kind::footer, scrolling);
}

// What keeps the header's text clear of a block of lines lines whose title
// bar is on row title, where the block's own rows cleared it (rows wiped):
// the header ended above the title bar, fewer lines, or a taller screen.
std::string geometry::keepheader(int family, int lines, long title,
                                const std::vector<long> &wiped) {
  if (wiped.front() < title)
    return "";  // the quote's own sequences cleared rows above its block
  const long lowest = std::max(afterheader[family]->lowesttext(), wiped.back());
  std::vector<std::string> ways;
  // the header's text on row 1 alone, at the least, and the title bar below it
  if (title > 2)
    ways.push_back("end the header's text above row " + std::to_string(title));
  int fewer = 0;
  for (int n = lines - 1; n >= 1 && fewer == 0; n--)
    if (titlerow(cfg.screen, n) > lowest)
      fewer = n;
  if (fewer > 0)
    ways.push_back("give the quote at most " + plural(fewer, "line", "lines"));
  const long taller = 2 * lowest + lines + 3;
  if (taller <= 32767)
    ways.push_back("give line 13 at least " + std::to_string(taller) +
                   " rows, where the callers' screens have them");
  std::string text;
  for (std::size_t i = 0; i < ways.size(); i++)
    text += (i == 0 ? ": " : i + 1 == ways.size() ? ", or " : ", ") + ways[i];
  return text;
}

// Why a block's screen scrolls, and by how much.
std::string geometry::scrolltext(const blockfit &fit) {
  const std::string lost = "the screen scrolls up " + plural(fit.scrolls, "row", "rows") +
                           " and loses its top " +
                           (fit.scrolls == 1 ? std::string("row")
                                             : plural(fit.scrolls, "row", "rows"));
  const std::string last = std::to_string(cfg.screen);
  std::string why;
  if (fit.afterheader)
    why = "the header ends on the last row " + last +
          ", so the line end vkn writes after it scrolls the screen";
  if (fit.byblock || fit.byfooter)
    why += (why.empty() ? "" : ", and ") +
           (fit.byblock ? "its block runs past the last row " + last +
                              (fit.byfooter ? ", and the footer after it" : "")
                        : "the footer, from row " + std::to_string(fit.footerrow) +
                              ", runs past the last row " + last);
  return why + ": " + lost;
}

}  // namespace checkrooms
