#include "console.h"

#include <cstdarg>
#include <cstring>

#include "console-platform.h"
#include "controlbytes.h"
#include "pctext.h"
#include "system.h"
#include "textformat.h"

namespace {

struct consolestate {
  consolesink sink = nullptr;
  void *context = nullptr;
  bool captured = false;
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
// the error code of the first write to standard output that failed
long writefailure = 0;
// where the console went before each capture still on
const int capturedepth = 4;
consolestate released[capturedepth];
int captures = 0;

void choose() {
  if (!con.chosen)
    consoleopen();
}

// The bytes of one console call, gathered and sent in pieces. Each piece
// holds whole units (a character's UTF-8, a control sequence): a console
// that decodes each write on its own (Windows's, Wine's) shows a unit cut
// in two as U+FFFD or as the sequence's text.
class outbytes {
 public:
  ~outbytes() { send(); }
  void add(const char *bytes, std::size_t size) {
    if (used + size > sizeof buffer)
      send();
    for (std::size_t i = 0; i < size; i++) {
      if (used == sizeof buffer)
        send();
      buffer[used++] = bytes[i];
    }
  }
  void add(char c) { add(&c, 1); }
  void send() {
    if (used == 0)
      return;
    if (con.sink != nullptr)
      con.sink(con.context, buffer, used);
    else if (!con.captured) {
      long code = consolewrite(buffer, used);
      if (writefailure == 0)
        writefailure = code;
    }
    used = 0;
  }

 private:
  char buffer[256];
  std::size_t used = 0;
};

bool colorless() { return con.how == consolekind::plain || con.how == consolekind::dostext; }

void showcolors(outbytes &out) {
  if (colorless() || !con.colors || (con.fore == con.shownfore && con.back == con.shownback))
    return;
  con.shownfore = con.fore;
  con.shownback = con.back;
  if (con.how == consolekind::attributes) {
    attributecolors(con.fore, con.back);
    return;
  }
  char sgr[24];
  const ansiforeground f = ansifore(con.fore);
  int n = formattext(sgr, sizeof sgr, "%c[0;%s%d;%dm", ESC, f.bold ? "1;" : "", f.fore,
                     ansiback(con.back));
  if (n > 0)
    out.add(sgr, static_cast<std::size_t>(n));
}

void control(const char *sequence, bool screen) {
  choose();
  outbytes out;
  showcolors(out);
  if (con.how == consolekind::attributes) {
    // in the console's usual light gray on black when colours are off
    attributeclear(screen, con.colors ? con.fore : 7, con.colors ? con.back : 0);
    return;
  }
  if (colorless())
    return;
  out.add(sequence, std::strlen(sequence));
}

// A terminal takes each colour change at once, so that the colours the run
// ends with are the terminal's afterwards.
void recolor() {
  choose();
  outbytes out;
  showcolors(out);
}

}  // namespace

void consoleopen() {
  captures = 0;
  con = consolestate();
  con.chosen = true;
  con.how = consoleprepare();
  // the conventions of the environment: a terminal that says it is dumb
  // takes no escape sequence at all, and NO_COLOR (set, not empty) asks
  // for no colours
  const char *term = environment("TERM");
  if (con.how == consolekind::ansi && term != nullptr && std::strcmp(term, "dumb") == 0)
    con.how = consolekind::plain;
  const char *nocolor = environment("NO_COLOR");
  con.colors = nocolor == nullptr || nocolor[0] == 0;
}

bool consolefinish(long *code) {
  if (writefailure == 0 && !con.captured)
    writefailure = consoleflush();
  *code = writefailure;
  return writefailure == 0;
}

void consolepush() {
  if (con.captured)
    return;
  const long code = consoleflush();
  if (writefailure == 0)
    writefailure = code;
}

bool streamprepare() { return consoleprepare() != consolekind::plain; }

void streamwrite(const char *bytes, std::size_t size) {
  const long code = consolewrite(bytes, size);
  if (writefailure == 0)
    writefailure = code;
}

void consolecapture(consolesink sink, void *context, consolekind how) {
  // deeper than that, a capture takes the place of the innermost one
  if (captures < capturedepth)
    released[captures++] = con;
  con = consolestate();
  con.sink = sink;
  con.context = context;
  con.captured = true;
  con.chosen = true;
  con.how = how;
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
  outbytes out;
  showcolors(out);
  if (con.how == consolekind::attributes) {
    attributewrite(text);
    return;
  }
  for (const char *p = text; *p != 0; p++) {
    if (con.how == consolekind::dostext) {
      // DOS text: every line end CR LF, the bytes as they are
      if (p[0] == LF && (p == text || p[-1] != CR))
        out.add(CR);
      out.add(*p);
      continue;
    }
    // a log wants plain LF line ends
    if (con.how == consolekind::plain && p[0] == CR && p[1] == LF)
      continue;
    char utf8[3];
    out.add(utf8, cp437toutf8(static_cast<unsigned char>(*p), utf8));
  }
}

void cprintf(const char *format, ...) {
  // the longest report line with room to spare; a longer text is cut
  char text[256];
  std::va_list args;
  va_start(args, format);
  vformattext(text, sizeof text, format, args);
  va_end(args);
  cputs(text);
}
