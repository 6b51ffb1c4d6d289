#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "check.h"
#include "fileio.h"
#include "kit.h"
#include "testutil.h"
#include "vknfcts.h"
#include "vtscreen.h"

namespace {

// A text file as a text output gives it back: CR dropped and put back
// before each LF, nothing from a Ctrl-Z on.
std::string astext(const std::string &bytes) {
  std::string out;
  for (char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c == '\r')
      continue;
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

// The terminal's word on one quote's screen: whether the screen scrolled
// once the header was drawn, and whether a row the block clears held text.
struct verdict {
  bool scrolled = false;
  bool wiped = false;
  bool overdrawn = false;  // the footer changed a character of the block
};

bool showstext(unsigned code) { return code != ' ' && code != 0xa0; }

verdict terminal(const std::string &screen, size_t header, size_t footer, int rows) {
  vtscreen vt(rows, 80);
  vt.feedcp437(screen.substr(0, header));
  const int before = vt.scrolls();
  verdict v;
  // the block's own clearing sequences, each judged as it comes
  const std::string block = screen.substr(header, screen.size() - header - footer);
  const std::string clear = "\x1b[K";
  size_t from = 0;
  for (size_t at; (at = block.find(clear, from)) != std::string::npos; from = at + clear.size()) {
    vt.feedcp437(block.substr(from, at - from));
    for (int c = vt.cursorcol(); c <= 80; c++)
      v.wiped = v.wiped || showstext(vt.code(vt.cursorrow(), c));
    vt.feedcp437(clear);
  }
  vt.feedcp437(block.substr(from));
  // the block's characters, from its title bar (the row its first cursor
  // move names) to the row the footer begins on
  const int title = std::max(std::atoi(block.c_str() + block.find("\x1b[") + 2), 1);
  const int afterblock = vt.scrolls();
  std::vector<std::pair<std::pair<int, int>, unsigned>> shown;
  for (int r = title; r < vt.cursorrow(); r++)
    for (int c = 1; c <= 80; c++)
      if (showstext(vt.code(r, c)))
        shown.push_back({{r, c}, vt.code(r, c)});
  vt.feedcp437(screen.substr(screen.size() - footer));
  v.scrolled = vt.scrolls() > before;
  // the footer draws no letter of the quotes, so a character it writes
  // over one of theirs changes it
  for (const auto &cell : shown)
    v.overdrawn = v.overdrawn || (afterblock == before &&
                                  vt.code(cell.first.first, cell.first.second) != cell.second);
  return v;
}

// Letters, spaces, block graphics, tabs that can carry a line to the last
// column and backspaces that can take it back. A quote's line (screen
// false) and a header's or a footer's share no character but the space,
// and neither any with the title bar.
std::string randomtext(std::mt19937 &random, int most, bool screen) {
  static const char quoteletters[] = "abcdefghij   .,\t\b";
  static const char screenletters[] = "KMPQSTUWXYZ   \xb0\xdb\xc4\xff\t\b";
  const char *letters = screen ? screenletters : quoteletters;
  const size_t kinds = screen ? sizeof screenletters - 1 : sizeof quoteletters - 1;
  std::string text(random() % (most + 1), ' ');
  const bool blank = random() % 6 == 0;
  for (char &c : text)
    c = blank ? ' ' : letters[random() % kinds];
  return text;
}

// Lines 0 to 100 characters long, LF or CR LF ends, with or without one
// at the end; now and then a clear-screen first, colours, a cursor move or
// a Ctrl-Z with a record after it.
std::string randomscreen(std::mt19937 &random, int mostlines) {
  std::string text;
  if (random() % 3 == 0)
    text += random() % 2 ? "\x1b[2J" : "\x1b[0m\x1b[2J\x1b[1;1H";
  const int lines = random() % (mostlines + 1);
  const bool dos = random() % 2;
  for (int i = 0; i < lines; i++) {
    if (random() % 8 == 0)
      text += "\x1b[1;3" + std::to_string(random() % 8) + ";4" + std::to_string(random() % 8) + "m";
    if (random() % 12 == 0)
      text += "\x1b[" + std::to_string(1 + random() % 30) + ";" + std::to_string(1 + random() % 80) + "H";
    text += randomtext(random, 100, true);
    if (i + 1 < lines || random() % 2)
      text += dos ? "\r\n" : "\n";
  }
  if (random() % 10 == 0)
    text += "\x1aSAUCE00 a record\r\nwith lines\r\n";
  return text;
}

// Whole random kits; for each quote, vkn's own screen file fed to libvterm
// decides whether the screen scrolls and whether the block clears header
// text, and vkncheck's header and footer warnings say the same, quote by
// quote.
TEST(VTerm, CheckerRowWarningsMatchTheTerminal) {
  std::mt19937 random(16);
  const int kits = 400;
  int screens = 0, scrolled = 0, wiped = 0, overdrawn = 0, mismatches = 0;
  std::filesystem::path here = std::filesystem::current_path();
  for (int k = 0; k < kits; k++) {
    scopedtempdir dir;
    copykit(dir);
    const int rows = 5 + random() % 36;
    setconfigline(dir, 13, std::to_string(rows));
    setconfigline(dir, 11, random() % 2 ? "1" : "0");
    // now and then the example kit's header, drawn as ANSI art is
    const std::string header = k % 10 == 0 ? readfile(std::string(VKN_SOURCE_DIR) + "/example/HEADER.ANS")
                                           : randomscreen(random, 30);
    // now and then a footer that goes back up over the block
    std::string footer = randomscreen(random, 6);
    if (random() % 4 == 0)
      footer = "\x1b[" + std::to_string(rows / 2 + random() % (rows / 2 + 1)) + ";" +
               std::to_string(1 + random() % 40) + "H" + footer;
    dir.write("HEADER.ANS", header);
    dir.write("FOOTER.ANS", footer);
    std::string quotes;
    std::vector<long> starts;  // the line each quote begins on
    long line = 1;
    const int count = 1 + random() % 6;
    for (int q = 0; q < count; q++) {
      starts.push_back(line);
      const int lines = 1 + random() % 20;
      for (int i = 0; i < lines; i++, line++)
        quotes += randomtext(random, 100, false) + "\n";
      quotes += "%\n";
      line++;
    }
    dir.write("QUOTES.TXT", quotes);

    std::filesystem::current_path(dir.path());
    checkreport report = checkkit("VKN.CFG");
    config cfg;
    textinput f;
    fieldfault fault;
    ASSERT_TRUE(f.open("VKN.CFG") && readconfig(f, &cfg, &fault));
    for (int q = 1; q <= count; q++) {
      std::string transcript;
      ASSERT_EQ(capturerun([&] { makequote(cfg, static_cast<std::int16_t>(q)); }, &transcript), 0);
      const std::string screen = dir.read("QUOTE.ANS");
      verdict v = terminal(screen, astext(header).size(), astext(footer).size(), rows);
      bool headerwarning = false, footerwarning = false, overdrawnwarning = false;
      for (const finding &w : report.findings)
        if (w.file == "QUOTES.TXT" && w.line == starts[q - 1]) {
          headerwarning = headerwarning || w.type == "header";
          footerwarning = footerwarning || w.type == "footer";
          overdrawnwarning = overdrawnwarning || w.type == "overdrawn";
        }
      screens++;
      scrolled += v.scrolled;
      wiped += v.wiped;
      overdrawn += v.overdrawn && !v.scrolled;
      // where the screen scrolls, the rows moved: only the scroll is compared
      if (headerwarning != v.wiped || footerwarning != v.scrolled ||
          (!v.scrolled && overdrawnwarning != v.overdrawn)) {
        if (++mismatches <= 5)
          ADD_FAILURE() << "kit " << k << ", quote " << q << ", " << rows << " rows: the terminal "
                        << (v.wiped ? "clears" : "keeps") << " header text, "
                        << (v.scrolled ? "scrolls" : "does not scroll") << " and "
                        << (v.overdrawn ? "loses" : "keeps") << " the block's text\n"
                        << formatreport(report);
      }
    }
    std::filesystem::current_path(here);
  }
  EXPECT_EQ(mismatches, 0);
  // both answers come often enough to tell
  EXPECT_GT(scrolled, screens / 10);
  EXPECT_LT(scrolled, screens - screens / 10);
  EXPECT_GT(wiped, screens / 10);
  EXPECT_LT(wiped, screens - screens / 10);
  const int kept = screens - scrolled;
  EXPECT_GT(overdrawn, kept / 10);
  EXPECT_LT(overdrawn, kept - kept / 10);
  std::printf("%d kits, %d screens: %d scroll, %d clear header text, %d keep their rows and lose the block's text\n",
              kits, screens, scrolled, wiped, overdrawn);
}

}  // namespace
