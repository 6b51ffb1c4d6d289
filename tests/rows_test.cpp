// vkncheck's header and footer warnings against libvterm, on random whole
// kits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "check.h"
#include "checkkit.h"
#include "fileio.h"
#include "kit.h"
#include "pctext.h"
#include "randomkit.h"
#include "testutil.h"
#include "vknfcts.h"
#include "vtscreen.h"

namespace {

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

// Whole random kits; for each quote, vkn's own screen file fed to libvterm
// decides whether the screen scrolls and whether the block clears header
// text, and vkncheck's header and footer warnings on VT terminals say the
// same, quote by quote; the checker's model under the VT rules leaves
// libvterm's every cell.
TEST(VTerm, CheckerRowWarningsMatchTheTerminal) {
  std::mt19937 random(16);
  const int kits = 400;
  int screens = 0, scrolled = 0, wiped = 0, overdrawn = 0, mismatches = 0, cellmismatches = 0;
  for (int k = 0; k < kits; k++) {
    scopedtempdir dir;
    const int rows = 5 + random() % 36;
    const randomkit kit = makerandomkit(random, dir, k, rows);
    const std::string &header = kit.header, &footer = kit.footer;
    const std::vector<long> &starts = kit.starts;
    const int count = kit.count;

    scopedfolder in(dir.path());
    // every finding kept, not only the first of each kind
    checkreport report = checkkit("VKN.CFG", 1L << 30, false);
    expectshortlines(report, dir.path());
    config cfg;
    textinput f;
    fieldfault fault;
    ASSERT_TRUE(f.open("VKN.CFG") && readconfig(f, &cfg, &fault));
    for (int q = 1; q <= count; q++) {
      std::string transcript;
      ASSERT_EQ(capturerun([&] { makequote(cfg, static_cast<std::int16_t>(q)); }, &transcript), 0);
      const std::string screen = dir.read("QUOTE.ANS");
      verdict v = terminal(screen, astext(header).size(), astext(footer).size(), rows);
      // and the model under the VT rules leaves libvterm's characters,
      // colours and cursor
      {
        vtscreen vt(rows, 80);
        vt.feedcp437(screen);
        const shownscreen model = showscreen(screen, rows, vtrules);
        bool same = vt.cursorrow() == model.cursorrow && vt.cursorcol() == model.cursorcolumn;
        for (int r = 1; r <= rows && same; r++)
          for (int c = 1; c <= 80 && same; c++) {
            const screencell &cell = model.at(r, c);
            const vtscreen::colors shown = vt.at(r, c);
            same = vt.code(r, c) == cp437tounicode(cell.character) &&
                   shown.fore == (cell.fore > 7 ? -1 : cell.fore) &&
                   shown.back == (cell.back > 7 ? -1 : cell.back) && shown.bold == cell.bold;
            if (!same && cellmismatches < 5)
              ADD_FAILURE() << "kit " << k << ", quote " << q << ", cell " << r << ";" << c << ": libvterm " << vt.code(r, c) << " "
                            << shown.fore << "/" << shown.back << (shown.bold ? " bold" : "")
                            << ", the model " << int(cell.character) << " " << int(cell.fore)
                            << "/" << int(cell.back) << (cell.bold ? " bold" : "");
          }
        cellmismatches += !same;
      }
      bool headerwarning = false, footerwarning = false, overdrawnwarning = false;
      for (const finding &w : report.findings)
        if (w.file == "QUOTES.TXT" && w.line == starts[q - 1] && (w.terminals & vtfamily) != 0) {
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
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(cellmismatches, 0);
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
