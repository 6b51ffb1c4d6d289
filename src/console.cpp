#include "console.h"

#include <cstdarg>
#include <vector>

#include "console-platform.h"
#include "stdfcts.h"

namespace {

const char ESC = 0x1b;
const char CR = '\r';
const char LF = '\n';

// Unicode code points of the code page 437 bytes 128 to 255.
const char16_t highhalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct consolestate {
  std::FILE *out = nullptr;
  std::string *sink = nullptr;
  bool chosen = false;
  consolekind how = consolekind::plain;
  int fore = 7;
  int back = 0;
  // the colours last sent to the terminal; -1 before the first
  int shownfore = -1;
  int shownback = -1;
};

consolestate con;

void choose() {
  if (!con.chosen)
    consoleopen(stdout);
}

void emit(const std::string &bytes) {
  if (con.sink != nullptr)
    con.sink->append(bytes);
  else
    std::fwrite(bytes.data(), 1, bytes.size(), con.out);
}

void showcolors(std::string &out) {
  if (con.how == consolekind::plain || (con.fore == con.shownfore && con.back == con.shownback))
    return;
  con.shownfore = con.fore;
  con.shownback = con.back;
  if (con.how == consolekind::attributes) {
    attributecolors(con.fore, con.back);
    return;
  }
  char sgr[24];
  const ansiforeground &f = foretable[con.fore];
  std::snprintf(sgr, sizeof sgr, "%c[0;%s%d;%dm", ESC, f.bold ? "1;" : "",
                f.fore, backtable[con.back]);
  out += sgr;
}

void control(const char *sequence, bool screen) {
  choose();
  std::string out;
  showcolors(out);
  if (con.how == consolekind::attributes) {
    attributeclear(screen, con.fore, con.back);
    return;
  }
  if (con.how == consolekind::plain)
    return;
  out += sequence;
  emit(out);
}

// A terminal takes each colour change at once, so that the colours the run
// ends with are the terminal's afterwards.
void recolor() {
  choose();
  std::string out;
  showcolors(out);
  if (!out.empty())
    emit(out);
}

}  // namespace

void appendutf8(unsigned code, std::string &out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
}

unsigned cp437tounicode(unsigned char byte) {
  return byte < 0x80 ? byte : highhalf[byte - 0x80];
}

void cp437toutf8(unsigned char byte, std::string &out) { appendutf8(cp437tounicode(byte), out); }

void consoleopen(std::FILE *out) {
  con = consolestate();
  con.out = out;
  con.chosen = true;
  con.how = consoleprepare(out);
}

void consolecapture(std::string *sink, bool terminal) {
  con = consolestate();
  con.sink = sink;
  con.chosen = true;
  con.how = terminal ? consolekind::ansi : consolekind::plain;
}

void textcolor(int color) {
  con.fore = color & 15;
  recolor();
}

void textbackground(int color) {
  con.back = color & 7;
  recolor();
}

void clrscr() {
  const char sequence[] = {ESC, '[', 'H', ESC, '[', '2', 'J', 0};
  control(sequence, true);
}

void clreol() {
  const char sequence[] = {ESC, '[', 'K', 0};
  control(sequence, false);
}

void cputs(const char *text) {
  choose();
  std::string out;
  showcolors(out);
  if (con.how == consolekind::attributes) {
    attributewrite(text);
    return;
  }
  for (const char *p = text; *p != 0; p++) {
    // a log wants plain LF line ends
    if (con.how == consolekind::plain && p[0] == CR && p[1] == LF)
      continue;
    cp437toutf8(static_cast<unsigned char>(*p), out);
  }
  emit(out);
}

void cprintf(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n >= 0) {
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    cputs(text.data());
  }
  va_end(again);
}
