#include "console.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console-platform.h"
#include "pctext.h"

namespace {

const char ESC = 0x1b;
const char CR = '\r';
const char LF = '\n';

struct consolestate {
  std::FILE *out = nullptr;
  std::string *sink = nullptr;
  bool chosen = false;
  consolekind how = consolekind::plain;
  // false under NO_COLOR: the screen is still cleared, in no colour
  bool colors = true;
  int fore = 7;
  int back = 0;
  // the colours last sent to the terminal; -1 before the first
  int shownfore = -1;
  int shownback = -1;
};

consolestate con;
// where the console went before each capture still on
const int capturedepth = 4;
consolestate released[capturedepth];
int captures = 0;

void choose() {
  if (!con.chosen)
    consoleopen(stdout);
}

void emit(const std::string &bytes) {
  if (con.sink != nullptr)
    con.sink->append(bytes);
  else if (con.out != nullptr)
    std::fwrite(bytes.data(), 1, bytes.size(), con.out);
}

void showcolors(std::string &out) {
  if (con.how == consolekind::plain || !con.colors ||
      (con.fore == con.shownfore && con.back == con.shownback))
    return;
  con.shownfore = con.fore;
  con.shownback = con.back;
  if (con.how == consolekind::attributes) {
    attributecolors(con.fore, con.back);
    return;
  }
  char sgr[24];
  const ansiforeground f = ansifore(con.fore);
  std::snprintf(sgr, sizeof sgr, "%c[0;%s%d;%dm", ESC, f.bold ? "1;" : "",
                f.fore, ansiback(con.back));
  out += sgr;
}

void control(const char *sequence, bool screen) {
  choose();
  std::string out;
  showcolors(out);
  if (con.how == consolekind::attributes) {
    // in the console's usual light gray on black when colours are off
    attributeclear(screen, con.colors ? con.fore : 7, con.colors ? con.back : 0);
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

void consoleopen(std::FILE *out) {
  captures = 0;
  con = consolestate();
  con.out = out;
  con.chosen = true;
  con.how = consoleprepare(out);
  // the conventions of the environment: a terminal that says it is dumb
  // takes no escape sequence at all, and NO_COLOR (set, not empty) asks
  // for no colours
  const char *term = std::getenv("TERM");
  if (con.how == consolekind::ansi && term != nullptr && std::strcmp(term, "dumb") == 0)
    con.how = consolekind::plain;
  const char *nocolor = std::getenv("NO_COLOR");
  con.colors = nocolor == nullptr || nocolor[0] == 0;
}

bool streamprepare(std::FILE *out) { return consoleprepare(out) != consolekind::plain; }

void consolecapture(std::string *sink, bool terminal) {
  // deeper than that, a capture takes the place of the innermost one
  if (captures < capturedepth)
    released[captures++] = con;
  con = consolestate();
  con.sink = sink;
  con.chosen = true;
  con.how = terminal ? consolekind::ansi : consolekind::plain;
}

void consolerelease() {
  if (captures > 0)
    con = released[--captures];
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
