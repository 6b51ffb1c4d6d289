// The terminal model: what a screen's bytes leave on a caller's terminal,
// for each family of terminal by its own rules.

#include <algorithm>
#include <iterator>
#include <string>

#include "check-rooms.h"
#include "pctext.h"

// SyncTERM's and ANSI.SYS's rules, and xterm's, PuTTY's and libvterm's: a
// row scrolled in takes the colours in use on both, as the background
// colour erases on VT terminals.
// Each rule set by name, the rest left off; constexpr, so that the two are
// ready before any other file's statics read them.
namespace {

constexpr terminalrules ansibbsrules() {
  terminalrules r;
  r.eagerwrap = true;
  r.clearhomes = true;
  r.tabwraps = true;
  r.scrollcolour = true;
  r.glyphs = true;
  return r;
}

constexpr terminalrules vtfamilyrules() {
  terminalrules r;
  r.zeroisone = true;
  r.scrollcolour = true;
  r.owncolours = true;
  return r;
}

}  // namespace

const terminalrules bbsrules = ansibbsrules();
const terminalrules vtrules = vtfamilyrules();

namespace checkrooms {

screenmodel::screenmodel(long rows, const terminalrules &rules)
    : rules(rules),
      rows(rows),
      grid((rows + chunkrows - 1) / chunkrows),
      marks((rows + chunkrows - 1) / chunkrows) {
  if (!rules.owncolours) {
    blank.fore = 7;
    blank.back = 0;
  }
  pen = blank;
}

// Full cells are kept only on request: an empty chars tells print, linefeed and erase to skip
// them. Call this before the first feed, as it blanks the whole screen and cells printed earlier
// are not recovered.
void screenmodel::keepcells() { chars.assign(rows * columns, blank); }

const std::bitset<80> &screenmodel::textat(long slot) const {
  static const std::bitset<80> none;
  const gridchunk *chunk = grid[slot / chunkrows].get();
  return chunk == nullptr ? none : chunk->text[slot % chunkrows];
}

std::bitset<80> &screenmodel::writetext(long slot) {
  std::shared_ptr<gridchunk> &chunk = grid[slot / chunkrows];
  if (chunk == nullptr)
    chunk = std::make_shared<gridchunk>();
  else if (chunk.use_count() > 1)
    chunk = std::make_shared<gridchunk>(*chunk);
  return chunk->text[slot % chunkrows];
}

screenmodel::markchunk &screenmodel::writemarks(long slot) {
  std::shared_ptr<markchunk> &chunk = marks[slot / chunkrows];
  if (chunk == nullptr)
    chunk = std::make_shared<markchunk>();
  else if (chunk.use_count() > 1)
    chunk = std::make_shared<markchunk>(*chunk);
  return *chunk;
}

long screenmodel::lowesttext() const {
  for (long r = rows; r >= 1;) {
    const long slot = slotof(r);
    if (grid[slot / chunkrows] == nullptr) {
      // the slots of a blank chunk down to its first
      r -= slot % chunkrows + 1;
      continue;
    }
    if (textat(slot).any())
      return r;
    r--;
  }
  return 0;
}

void screenmodel::mark(long from, long to, bool whole) {
  marking = true;
  for (long r = std::max(from, 1L); r <= std::min(to, rows); r++) {
    const long slot = slotof(r);
    if (!whole && grid[slot / chunkrows] == nullptr && marksat(slot) == nullptr) {
      // no text and no marks in the chunk's slots from this one on
      r += lastinchunk(slot);
      continue;
    }
    markchunk &chunk = writemarks(slot);
    chunk.marks[slot % chunkrows] = whole ? std::bitset<80>().set() : textat(slot);
    chunk.markedrow[slot % chunkrows] = r;
  }
}

void screenmodel::touch(long row, int from, int to) {
  const long slot = (top + row - 1) % rows;
  std::bitset<80> range;
  for (int c = from; c <= to; c++)
    range[c - 1] = true;
  if (noting != nullptr) {
    if (!noting->gone[slot])
      noting->reached[slot] |= range;
    return;
  }
  const markchunk *chunk = marksat(slot);
  if (chunk == nullptr || (chunk->marks[slot % chunkrows] & range).none())
    return;
  markchunk &mine = writemarks(slot);
  mine.marks[slot % chunkrows].reset();
  const long marked = mine.markedrow[slot % chunkrows];
  overdrawn.insert(std::lower_bound(overdrawn.begin(), overdrawn.end(), marked), marked);
}

void screenmodel::linefeed() {
  phantom = false;
  lastpending = false;
  if (cursorrow < rows) {
    cursorrow++;
    return;
  }
  if (marksat(top) != nullptr && marksat(top)->marks[top % chunkrows].any())
    writemarks(top).marks[top % chunkrows].reset();
  if (noting != nullptr) {
    noting->gone[top] = true;
    noting->written[top].set();
  }
  if (textat(top).any())
    writetext(top).reset();
  if (!chars.empty()) {
    screencell fill = rules.scrollcolour ? pen : blank;
    fill.character = ' ';
    std::fill(rowcells(1), rowcells(1) + columns, fill);
  }
  top = (top + 1) % rows;
  scrolls++;
}

// Out-of-range positions are clamped to the screen. Placing the cursor here also settles a clear
// that left it where it was, so the next character is not logged in unhomed.
void screenmodel::home(long row, int column) {
  cursorrow = std::min(std::max(row, 1L), rows);
  col = std::min(std::max(column, 1), columns);
  phantom = false;
  lastpending = false;
  wrapped = false;
  cleared = false;
}

void screenmodel::print(unsigned char c) {
  // text that goes on past column 80 of the last row scrolls VT terminals
  // too: no fault of the BBS ones alone
  if (lastpending && !lastcolumn.empty())
    lastcolumn.pop_back();
  else if (lastpending && noting != nullptr)
    noting->popped++;  // the entry of the screen the memo's bytes go on
  lastpending = false;
  if (phantom) {
    col = 1;
    linefeed();
  }
  if (cleared) {
    unhomed.push_back(clearedat);
    cleared = false;
  }
  wrapped = false;
  const long slot = slotof(cursorrow);
  if (marking || noting != nullptr)
    touch(cursorrow, col, col);
  // a space and code page 437's no-break space show nothing
  const bool text = !watching && c != ' ' && c != 0xff;
  if (text || textat(slot)[col - 1])
    writetext(slot)[col - 1] = text;
  if (noting != nullptr)
    noting->written[slot][col - 1] = true;
  if (!chars.empty()) {
    screencell &cell = rowcells(cursorrow)[col - 1];
    cell = pen;
    cell.character = c;
  }
  if (col < columns) {
    col++;
  } else if (!rules.eagerwrap) {
    phantom = true;
  } else {
    const bool last = cursorrow == rows;
    if (last)
      lastcolumn.push_back(fed);
    col = 1;
    linefeed();
    wrapped = true;
    lastpending = last;
  }
}

void screenmodel::control(unsigned char c) {
  switch (c) {
    case NUL:
    case BEL:
      break;
    case BS:
      if (col > 1) {
        col--;
        wrapped = false;
      }
      phantom = false;
      lastpending = false;
      break;
    case HT:
      if (rules.tabspaces) {
        do
          print(' ');
        while ((col - 1) % 8 != 0);
      } else if (rules.tabwraps && col >= columns - 7) {
        // no tab stop left on the row
        tabwraps.push_back(fed);
        col = 1;
        linefeed();
      } else {
        col = std::min((col - 1) / 8 * 8 + 9, columns);
      }
      wrapped = false;
      break;
    case LF:
      if (wrapped)
        blankrows.push_back(fed);
      wrapped = false;
      linefeed();
      break;
    case CR:
      col = 1;
      phantom = false;
      lastpending = false;
      break;
    case VT:
    case FF:
      if (!rules.glyphs) {
        linefeed();
        break;
      }
      [[fallthrough]];
    default:
      if (rules.glyphs && state == ground)
        print(c);
      break;
  }
}

void screenmodel::erase(long row, int from, int to) {
  const long slot = slotof(row);
  if (marking || noting != nullptr)
    touch(row, from, to);
  bool met = false;
  if (textat(slot).any()) {
    std::bitset<80> &line = writetext(slot);
    for (int c = from; c <= to; c++) {
      met = met || line[c - 1];
      line[c - 1] = false;
    }
  }
  for (int c = from; noting != nullptr && c <= to; c++)
    noting->written[slot][c - 1] = true;
  if (!chars.empty()) {
    screencell fill = pen;
    fill.character = ' ';
    std::fill(rowcells(row) + from - 1, rowcells(row) + to, fill);
  }
  if (met && watching && (erased.empty() || erased.back() != row))
    erased.push_back(row);
}

// Rows from to to, whole: those of a chunk with neither text nor marks
// passed over where nothing else notes an erase.
void screenmodel::eraserows(long from, long to) {
  const bool each = noting != nullptr || !chars.empty();
  for (long r = from; r <= to; r++) {
    const long slot = slotof(r);
    if (!each && grid[slot / chunkrows] == nullptr && marksat(slot) == nullptr)
      r += lastinchunk(slot);
    else
      erase(r, 1, columns);
  }
}

// ESC [ mode J: 0 from the cursor on, 1 up to it, 2 all.
void screenmodel::erasedisplay(long mode) {
  if (mode == 0 || mode == 2)
    eraserows(mode == 0 ? cursorrow + 1 : 1, rows);
  if (mode == 1)
    eraserows(1, cursorrow - 1);
  if (mode == 0)
    erase(cursorrow, col, columns);
  else if (mode == 1)
    erase(cursorrow, 1, col);
  if (mode == 2 && rules.clearhomes) {
    home(1, 1);
  } else if (mode == 2) {
    cleared = true;
    clearedat = fed;
  }
}

// ESC [ ... m: the colours from here on.
void screenmodel::colours() {
  // Parameters act in order, so ESC[1;33;44m gives bold, colour 3 on 4, while ESC[31;0m ends up
  // blank. The maximum makes ESC[m run once with 0, and parameters past the sixteenth are dropped.
  for (int i = 0; i < std::max(count, 1) && i < 16; i++) {
    const long v = i < count && given[i] ? args[i] : 0;
    if (v == 0) {
      pen = blank;
    } else if (v == 1 || v == 22) {
      pen.bold = v == 1;
    } else if (v == 5 || v == 25) {
      pen.blink = v == 5;
    } else if (v >= 30 && v <= 37) {
      pen.fore = static_cast<unsigned char>(v - 30);
    } else if (v == 39) {
      pen.fore = blank.fore;
    } else if (v >= 40 && v <= 47) {
      pen.back = static_cast<unsigned char>(v - 40);
    } else if (v == 49) {
      pen.back = blank.back;
    }
  }
}

void screenmodel::reset() {
  // every row touched: the marked ones met, each once
  for (std::shared_ptr<markchunk> &chunk : marks)
    for (long i = 0; chunk != nullptr && i < chunkrows; i++)
      if (chunk->marks[i].any()) {
        const long row = chunk->markedrow[i];
        overdrawn.insert(std::lower_bound(overdrawn.begin(), overdrawn.end(), row), row);
      }
  std::fill(marks.begin(), marks.end(), nullptr);
  for (long r = 1; noting != nullptr && r <= rows; r++)
    touch(r, 1, columns);
  std::fill(grid.begin(), grid.end(), nullptr);
  if (noting != nullptr)
    std::fill(noting->written.begin(), noting->written.end(), std::bitset<80>().set());
  pen = blank;
  std::fill(chars.begin(), chars.end(), blank);
  home(1, 1);
}

// One case a final byte, each a line or two: the switch is the table of
// the sequences the model knows, read against a terminal's list as it is,
// and longer than 60 lines for that.
void screenmodel::sequence(unsigned char final) {
  // a count or a position of 0 is taken for 1
  auto arg = [&](int i) { return i < count && given[i] && args[i] > 0 ? args[i] : 1L; };
  // J and K take 0 as a mode of its own, whereas the counts in n turn a missing or zero value into
  // 1.
  const long mode = count > 0 && given[0] ? args[0] : 0;
  const long n = arg(0);
  // Cases that break have moved or saved the cursor and share the lines after the switch. Those
  // that return either went through home, which clears the same flags, or must leave a pending
  // wrap alone.
  switch (final) {
    case 'H':
    case 'f':
      home(std::min(arg(0), rows), static_cast<int>(std::min<long>(arg(1), columns)));
      return;
    case 'd':
      // Only the row is given; the column is passed back unchanged.
      home(std::min(n, rows), col);
      return;
    case 'A':
      cursorrow = std::max(cursorrow - n, 1L);
      break;
    case 'B':
    case 'e':
      cursorrow = std::min(cursorrow + n, rows);
      break;
    case 'C':
      // ESC[0C moves none where a count of 0 is taken as written
      col = static_cast<int>(
          std::min<long>(col + (rules.zeroisone || count == 0 || !given[0] ? n : args[0]), columns));
      break;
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
    case 'J':
      erasedisplay(mode);
      return;
    case 'K':
      if (mode <= 2)
        erase(cursorrow, mode == 0 ? col : 1, mode == 1 ? col : columns);
      return;
    case 'X':
      // Blanks n cells from the cursor on, cut at the row's end: ESC[5X in column 78 clears 78 to
      // 80.
      erase(cursorrow, col, static_cast<int>(std::min<long>(col + n - 1, columns)));
      return;
    case 'm':
      colours();
      return;
    case 's':
      // Uses of this pair and of ESC 7 and ESC 8 are logged apart, though both pairs share one
      // saved position.
      csisaves.push_back(fed);
      savedrow = cursorrow;
      savedcol = col;
      break;
    case 'u':
      csisaves.push_back(fed);
      cursorrow = savedrow;
      col = savedcol;
      break;
    default:
      return;
  }
  // The cursor was set outright, so the wrap waiting at column 80 is off and the next character
  // prints where the cursor now is.
  phantom = false;
  lastpending = false;
  wrapped = false;
}

// The byte after an ESC, or after an ESC and its intermediate bytes.
void screenmodel::afterescape(unsigned char c) {
  // In ESC ( B the parenthesis only sets the flag and the state stays, so that B is swallowed by
  // the test below and not printed as text.
  if (c >= 0x20 && c <= 0x2f) {
    intermediate = true;
    return;
  }
  state = ground;
  if (intermediate)
    return;  // a character set chosen: nothing to see
  if (c == '[') {
    state = csi;
    // Leftovers of the sequence before must go, or its numbers would be read as this one's. The
    // intermediate flag is known to be false here.
    count = 0;
    privateleader = false;
    std::fill(std::begin(args), std::end(args), 0);
    std::fill(std::begin(given), std::end(given), false);
  } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
    // From here feed swallows every byte until the string ends, so its contents never reach the
    // screen.
    state = text_string;
    stringescape = false;
  } else if (c == '7') {
    escsaves.push_back(fed);
    savedrow = cursorrow;
    savedcol = col;
  } else if (c == '8') {
    escsaves.push_back(fed);
    cursorrow = savedrow;
    col = savedcol;
    phantom = false;
    lastpending = false;
    wrapped = false;
  } else if (c == 'D') {
    linefeed();
  } else if (c == 'E') {
    col = 1;
    linefeed();
  } else if (c == 'M') {
    cursorrow = std::max(cursorrow - 1, 1L);
    phantom = false;
    lastpending = false;
    wrapped = false;
  } else if (c == 'c') {
    reset();
  }
}

// A byte of a control sequence after ESC [: a parameter, a leader, an
// intermediate byte, or the final byte that ends it.
void screenmodel::insequence(unsigned char c) {
  if (c >= 0x30 && c <= 0x3f && intermediate) {
    // a parameter after an intermediate byte: the sequence is void
    // and the byte goes with it
    state = ground;
  } else if (c >= '0' && c <= '9') {
    // A count of 0 means no parameter was begun, which sequence and colours tell apart from a
    // written 0.
    if (count == 0)
      count = 1;
    if (count <= 16) {
      // The cap keeps a long run of digits from overflowing.
      args[count - 1] = std::min(args[count - 1] * 10 + (c - '0'), 100000L);
      given[count - 1] = true;
    }
  } else if (c == ';' || c == ':') {
    // The empty parameter before a first separator counts too: ESC[;5H has two, the first not
    // given, and so goes to row 1, column 5. A count of 17 means past the arrays, and further
    // digits are ignored.
    count = count == 0 ? 2 : std::min(count + 1, 17);
  } else if (c >= 0x3c && c <= 0x3f) {
    privateleader = true;
  } else if (c >= 0x20 && c <= 0x2f) {
    intermediate = true;
  } else {
    state = ground;
    // A sequence with a leader or an intermediate byte, such as ESC[?25h, is read to its end and
    // then has no effect here.
    if (c >= 0x40 && c <= 0x7e && !intermediate && !privateleader)
      sequence(c);
  }
}

void screenmodel::feed(const char *bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; i++, fed++) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (state == text_string) {
      // a string sequence ends at BEL or at ESC backslash
      if (c == BEL || (stringescape && c == '\\'))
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
      // a control byte acts even inside a sequence, and leaves its state
      if (shaped == nullptr)
        control(c);
      continue;
    }
    if (state == ground && (c != DEL || rules.glyphs)) {
      if (shaped == nullptr)
        print(c);
      else if (c != DEL)
        (*shaped)[i] = 'x';
    } else if (state == escape)
      afterescape(c);
    else if (state == csi)
      insequence(c);
  }
}

std::string screenmodel::shape(const std::string &bytes, bool *instring) const {
  // the state of the sequences is all that decides what is printed: the
  // probe follows it alone, and prints nothing
  screenmodel probe(1, rules);
  probe.takecursor(*this);
  probe.cursorrow = probe.savedrow = 1;
  std::string shaped = bytes;
  probe.shaped = &shaped;
  probe.feed(bytes);
  if (instring != nullptr)
    *instring = probe.state == text_string;
  return shaped;
}

// What moves with the cursor from one run of bytes to the next: all that
// the bytes' effect depends on but the grid's cells and marks.
void screenmodel::takecursor(const screenmodel &from) {
  pen = from.pen;
  cursorrow = from.cursorrow;
  col = from.col;
  phantom = from.phantom;
  wrapped = from.wrapped;
  lastpending = from.lastpending;
  cleared = from.cleared;
  savedrow = from.savedrow;
  savedcol = from.savedcol;
  state = from.state;
  stringescape = from.stringescape;
  intermediate = from.intermediate;
  privateleader = from.privateleader;
  count = from.count;
  std::copy(std::begin(from.args), std::end(from.args), std::begin(args));
  std::copy(std::begin(from.given), std::end(from.given), std::begin(given));
}

// The fields takecursor takes, and the height, as bytes.
std::string screenmodel::cursorkey() const {
  std::string key;
  auto put = [&key](const auto &value) {
    key.append(reinterpret_cast<const char *>(&value), sizeof value);
  };
  put(rows);
  for (int v : {int(pen.character), int(pen.fore), int(pen.back), int(pen.bold), int(pen.blink)})
    put(v);
  put(cursorrow);
  put(col);
  for (bool b : {phantom, wrapped, lastpending, cleared, stringescape, intermediate, privateleader})
    put(b);
  put(savedrow);
  put(savedcol);
  put(static_cast<int>(state));
  put(count);
  for (int i = 0; i < 16; i++) {
    put(args[i]);
    put(given[i]);
  }
  return key;
}

namespace {

// A place among the bytes fed before a memo's run: ESC[2J's, where the
// run met text after a clear that came before it.
const std::size_t before = static_cast<std::size_t>(-1);

// The most slots that a memo keeps of its runs: a few screens' worth.
const std::size_t keptslots = std::size_t(1) << 16;

}  // namespace

void screenmodel::feed(const std::string &bytes, screenmemo &memo) {
  if (watching || !chars.empty()) {
    feed(bytes);
    return;
  }
  const std::string key = cursorkey();
  auto found = memo.runs.find(key);
  if (found == memo.runs.end()) {
    // the bytes on a blank screen of the same height, from the same state
    screenmodel probe(rows, rules);
    probe.takecursor(*this);
    probe.clearedat = before;
    recording notes;
    notes.reached.resize(rows);
    notes.written.resize(rows);
    notes.gone.resize(rows);
    probe.noting = &notes;
    probe.feed(bytes);
    probe.noting = nullptr;
    screenmemo::run made;
    for (long slot = 0; slot < rows; slot++)
      if (notes.reached[slot].any() || notes.written[slot].any())
        made.slots.push_back({slot, notes.reached[slot], notes.written[slot], probe.textat(slot),
                              static_cast<bool>(notes.gone[slot])});
    made.popped = notes.popped;
    probe.grid = std::vector<std::shared_ptr<gridchunk>>();
    probe.marks = std::vector<std::shared_ptr<markchunk>>();
    made.after = std::make_unique<screenmodel>(std::move(probe));
    if (memo.slotcount + made.slots.size() > keptslots) {
      memo.runs.clear();
      memo.slotcount = 0;
    }
    memo.slotcount += made.slots.size();
    found = memo.runs.emplace(key, std::move(made)).first;
  }
  const screenmemo::run &run = found->second;
  memo.slotsdone += run.slots.size() + 1;
  const screenmodel &after = *run.after;
  for (const screenmemo::slotrun &s : run.slots) {
    const long slot = (top + s.slot) % rows;
    const markchunk *marked = marksat(slot);
    if (marked != nullptr && marked->marks[slot % chunkrows].any()) {
      // a marked row is met where any of the run's prints or erases met it
      // before it scrolled off
      const bool met = (marked->marks[slot % chunkrows] & s.reached).any();
      const long row = marked->markedrow[slot % chunkrows];
      if (met)
        overdrawn.insert(std::lower_bound(overdrawn.begin(), overdrawn.end(), row), row);
      if (met || s.gone)
        writemarks(slot).marks[slot % chunkrows].reset();
    }
    const std::bitset<80> text = (textat(slot) & ~s.written) | s.values;
    if (text != textat(slot))
      writetext(slot) = text;
  }
  for (long i = 0; i < run.popped && !lastcolumn.empty(); i++)
    lastcolumn.pop_back();
  auto append = [this](std::vector<std::size_t> &to, const std::vector<std::size_t> &from) {
    for (std::size_t at : from)
      to.push_back(at == before ? clearedat : fed + at);
  };
  append(blankrows, after.blankrows);
  append(lastcolumn, after.lastcolumn);
  append(unhomed, after.unhomed);
  append(tabwraps, after.tabwraps);
  append(escsaves, after.escsaves);
  append(csisaves, after.csisaves);
  const std::size_t clearedbefore = clearedat;
  takecursor(after);
  clearedat = after.clearedat == before ? clearedbefore : fed + after.clearedat;
  top = (top + after.top) % rows;
  scrolls += after.scrolls;
  fed += bytes.size();
}

namespace {

// The characters the PC shows for code page 437's control bytes, 1 to 31.
const char16_t controlglyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Begins with a reset, so the result does not depend on the colours before it. Colours of 8 or
// more are left out, which leaves the viewer's own; bold 3 on 4 gives ESC[0;1;33;44m.
std::string sgr(const screencell &c) {
  std::string text = "\x1b[0";
  if (c.bold)
    text += ";1";
  if (c.blink)
    text += ";5";
  if (c.fore < 8)
    text += ";3" + std::to_string(c.fore);
  if (c.back < 8)
    text += ";4" + std::to_string(c.back);
  return text + "m";
}

}  // namespace

}  // namespace checkrooms

using namespace checkrooms;

shownscreen showscreen(const std::string &bytes, long rows, const terminalrules &rules) {
  shownscreen shown;
  if (rows < 1)
    return shown;
  screenmodel model(rows, rules);
  model.keepcells();
  model.feed(bytes);
  shown.rows = rows;
  shown.cells.reserve(static_cast<std::size_t>(rows) * columns);
  for (long r = 1; r <= rows; r++)
    for (int c = 1; c <= columns; c++)
      shown.cells.push_back(model.cell(r, c));
  shown.cursorrow = model.row();
  shown.cursorcolumn = model.column();
  shown.scrolls = model.scrolls;
  return shown;
}

std::string drawscreen(const shownscreen &screen, bool colours) {
  std::string out;
  for (long r = 1; r <= screen.rows; r++) {
    for (int c = 1; c <= columns; c++) {
      const screencell &cell = screen.at(r, c);
      const screencell *before = c > 1 ? &screen.at(r, c - 1) : nullptr;
      if (colours && (before == nullptr || before->fore != cell.fore ||
                      before->back != cell.back || before->bold != cell.bold ||
                      before->blink != cell.blink))
        out += sgr(cell);
      char utf8text[3];
      const unsigned code = cell.character < 0x20   ? controlglyphs[cell.character]
                            : cell.character == DEL ? 0x2302
                                                      : cp437tounicode(cell.character);
      out.append(utf8text, utf8(code, utf8text));
    }
    if (colours)
      out += "\x1b[0m";
    out += "\n";
  }
  return out;
}

namespace checkrooms {

namespace {

const std::size_t longestcsi = 256;

// Where a command string that begins at at ends: after its BEL or ST, at
// a CAN, SUB or another ESC that cuts it short, or at the end.
std::size_t stringend(const unsigned char *p, std::size_t at, std::size_t size) {
  for (; at < size; at++) {
    if (p[at] == BEL || p[at] == CAN || p[at] == SUB)
      return at + 1;
    if (p[at] == ESC)
      return at + 1 < size && p[at + 1] == '\\' ? at + 2 : at;
  }
  return size;
}

struct csitrap {
  const char *name, *effect;
};
const csitrap keyredefinition = {"a key redefinition",
                                 "redefines the caller's keys on ANSI.SYS terminals"};
const csitrap positionreport = {"a cursor position report",
                                "makes the terminal type where its cursor is as input"},
              statusreport = {"a status report",
                              "makes the terminal type its status as input"},
              schemereport = {"a colour scheme report",
                              "makes the terminal type whether its colours are dark or light as input"},
              attributes = {"a device attributes request",
                            "makes the terminal type what terminal it is as input"},
              identification = {"a terminal identification request",
                                "makes the terminal type what terminal it is as input"},
              version = {"a terminal version request",
                         "makes the terminal type its name and version as input"},
              parameters = {"a terminal parameters request",
                            "makes the terminal type its line's parity and speeds as input"},
              modereport = {"a mode request",
                            "makes the terminal type whether one of its modes is set as input"},
              keyboardreport = {"a keyboard mode request",
                                "makes the terminal type how its keys are sent as input"},
              titlereport = {"a window title report",
                             "makes the terminal type its window's title as input"},
              windowreport = {"a window report",
                              "makes the terminal type its window's state, place or size as input"},
              mousereports = {"a switch to mouse reports",
                              "makes each click of the caller's mouse input to the board"},
              focusreports = {"a switch to focus reports",
                              "makes each change of the caller's window focus type ESC[I or ESC[O "
                              "as input"},
              printermode = {"a switch to printer mode",
                             "sends all that follows to a VT caller's printer, not the screen"};

// The DEC status requests, CSI ? Ps n, besides the cursor position: the
// terminal's own (as ESC[5n, which libvterm answers), the printer, the
// user-defined keys, the keyboard, the locator (two), its type, the macro
// space, the memory checksum, data integrity and sessions.
bool decstatus(long n) {
  const long asked[] = {5, 15, 25, 26, 53, 55, 56, 62, 63, 75, 85};
  return std::find(std::begin(asked), std::end(asked), n) != std::end(asked);
}

// The control sequence of parameter and intermediate bytes params and
// final byte final, where it makes the caller's terminal answer into the
// board's input, or sends its clicks or the screen elsewhere; else
// nullptr. Control bytes among the parameters act, and leave the sequence
// whole.
const csitrap *csiasks(const unsigned char *params, std::size_t size, unsigned char final) {
  unsigned char leader = 0, middle = 0;
  bool begun = false, numbers = false;
  long args[16] = {};
  int count = 1;
  for (std::size_t k = 0; k < size; k++) {
    const unsigned char c = params[k];
    if (c < 0x20)
      continue;
    if (c >= 0x3c && c <= 0x3f && !begun)
      leader = c;
    else if (c >= '0' && c <= '9' && middle == 0)
      args[count - 1] = std::min(args[count - 1] * 10 + (c - '0'), 100000L);
    else if (c == ';' && middle == 0)
      count = std::min(count + 1, 16);
    else if (c >= 0x20 && c <= 0x2f && middle == 0)
      middle = c;
    else
      return nullptr;  // two intermediates, a parameter after one, or a quoted string
    numbers |= c >= '0' && c <= ';';
    begun = true;
  }
  const long first = args[0];
  if (middle == '$')
    return final == 'p' && (leader == 0 || leader == '?') ? &modereport : nullptr;
  if (middle != 0)
    return nullptr;
  if (final == 'n' && (leader == 0 || leader == '?') && first == 6)
    return &positionreport;
  if (final == 'n' && ((leader == 0 && first == 5) || (leader == '?' && decstatus(first))))
    return &statusreport;
  if (final == 'n' && leader == '?' && first == 996)
    return &schemereport;
  // the secondary attributes whatever the parameter, as libvterm answers them
  if (final == 'c' && (((leader == 0 || leader == '=') && first == 0) || leader == '>'))
    return &attributes;
  if (final == 'q' && leader == '>' && first == 0)
    return &version;
  if (final == 'x' && leader == 0 && (first == 0 || first == 1))
    return &parameters;
  if (final == 'u' && leader == '?' && !numbers)
    return &keyboardreport;
  if (final == 't' && leader == 0 && (first == 20 || first == 21))
    return &titlereport;
  if (final == 't' && leader == 0 &&
      (first == 11 || (first >= 13 && first <= 16) || first == 18 || first == 19))
    return &windowreport;
  if (final == 'i' && leader == 0 && first == 5)
    return &printermode;
  if (final == 'h' && leader == '?') {
    const csitrap *t = nullptr;
    for (int k = 0; k < count; k++)
      if (args[k] == 9 || (args[k] >= 1000 && args[k] <= 1003))
        return &mousereports;
      else if (args[k] == 1004)
        t = &focusreports;
    return t;
  }
  return nullptr;
}

// Whether the fields of an OSC string's text, after its number, hold a
// "?" alone, which asks the terminal for the colour or the clipboard
// named before it.
bool asksback(const std::string &text) {
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(';', at), text.size());
    if (text.compare(at, end - at, "?") == 0)
      return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

namespace {

// The command string of kind text[at + 1] (OSC, DCS, APC or PM) from at up
// to end, its end included: its name and what it does.
trap stringtrap(const char *text, std::size_t at, std::size_t end) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char kind = p[at + 1];
  const std::size_t i = at;
  std::string name = kind == ']' ? "OSC" : kind == 'P' ? "DCS" : kind == '_' ? "APC" : "PM";
  const char *effect = "hands the caller's terminal a command string that it acts on unseen";
  // the string's text, without its end
  std::size_t last = end;
  if (last > i + 2 && (p[last - 1] == BEL || p[last - 1] == CAN || p[last - 1] == SUB))
    last--;
  else if (last > i + 3 && p[last - 1] == '\\' && p[last - 2] == ESC)
    last -= 2;
  const std::string body(text + i + 2, last - i - 2);
  if (kind == ']') {
    std::size_t j = 0;
    while (j < body.size() && j < 6 && body[j] >= '0' && body[j] <= '9')
      j++;
    const std::string number = body.substr(0, j);
    const long n = number.empty() ? -1 : std::stol(number);
    const bool asks = j < body.size() && body[j] == ';' && asksback(body.substr(j + 1));
    if (!number.empty())
      name += " " + number;
    if (number == "52")
      effect = asks ? "makes the terminal type what its clipboard holds as input"
                    : "writes the caller's clipboard";
    else if (number == "0" || number == "2")
      effect = "sets the window title";
    else if (asks && (n == 4 || n == 5 || (n >= 10 && n <= 19)))
      effect = "makes the terminal type its colours as input";
  } else if (kind == 'P' && (body.rfind("$q", 0) == 0 || body.rfind("+q", 0) == 0)) {
    effect = body[0] == '$' ? "makes the terminal type its settings as input"
                            : "makes the terminal type entries of its terminal description as input";
  }
  return {i, end - i, name, effect};
}

}  // namespace

std::vector<trap> findtraps(const char *text, std::size_t size) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  std::vector<trap> found;
  for (std::size_t i = 0; i < size; i++) {
    if (p[i] == ENQ) {
      // code page 437's club, to ANSI.SYS and SyncTERM
      found.push_back({i, 1, "an answerback request",
                       "makes the terminal type its answerback as input on VT ones (BBS ones "
                       "show \xe2\x99\xa3)"});
      continue;
    }
    if (p[i] != ESC || i + 1 == size)
      continue;
    const unsigned char kind = p[i + 1];
    if (kind == '[') {
      // ANSI.SYS reads numbers and quoted strings up to the command's
      // letter, into a buffer of its own: one far longer is none
      std::size_t j = i + 2;
      bool quote = false;
      for (; j < size && j < i + longestcsi; j++) {
        if (p[j] == '"')
          quote = !quote;
        else if (!quote && (p[j] == ESC || (p[j] >= 0x40 && p[j] <= 0x7e)))
          break;
      }
      if (j >= size || j >= i + longestcsi || p[j] == ESC)
        continue;
      const csitrap *t = csiasks(p + i + 2, j - i - 2, p[j]);
      if (t == nullptr && p[j] == 'p')
        t = &keyredefinition;
      if (t != nullptr) {
        found.push_back({i, j + 1 - i, t->name, t->effect});
        i = j;
      }
    } else if (kind == 'c') {
      found.push_back({i, 2, "a full reset",
                       "resets the caller's terminal as at power-on, its screen and settings"});
      i++;
    } else if (kind == 'Z') {
      found.push_back({i, 2, identification.name, identification.effect});
      i++;
    } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
      const std::size_t end = stringend(p, i + 2, size);
      found.push_back(stringtrap(text, i, end));
      i = end - 1;
    }
  }
  return found;
}

// The text must be the one the trap was found in, as only its offset is stored. The cut to 40
// counts raw bytes, before printable rewrites them.
std::string trapwords(const char *text, const trap &t) {
  const std::size_t most = 40;
  const std::string bytes(text + t.at, std::min(t.length, most));
  return t.name + ", " + printable(bytes) + (t.length > most ? "..." : "") + ", which " + t.effect;
}

}  // namespace checkrooms

// Copies the screen with each trap passed through printable and the bytes between them unchanged.
// With no trap found, the last append copies the whole screen.
std::string defused(const std::string &screen) {
  std::string out;
  std::size_t from = 0;
  for (const checkrooms::trap &t : checkrooms::findtraps(screen.data(), screen.size())) {
    out.append(screen, from, t.at - from);
    out += printable(screen.substr(t.at, t.length));
    from = t.at + t.length;
  }
  out.append(screen, from, std::string::npos);
  return out;
}
