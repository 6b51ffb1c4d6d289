// The terminal model under the ANSI-BBS rules against DOSBox's console, cell
// by cell, on the screens of random whole kits typed in one start of DOSBox
// and read back by SCREEN.COM; and a kit's step that fails leaving the
// working folder where it was. Run by packaging/check-dos.sh, which names
// SCREEN.COM in VKN_SCREEN_COM (skipped without it); alone, once that has
// built it:
//   VKN_SCREEN_COM=$PWD/build-dos/SCREEN.COM build/tests/vkn_tests --gtest_filter='DOSBox.*'
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "check.h"
#include "fileio.h"
#include "kit.h"
#include "randomkit.h"
#include "testutil.h"
#include "vknfcts.h"

namespace {

const int rows = 25;  // DOSBox's text screen

// The PC's attribute byte of a cell: its colours in the PC's order (blue
// 1, red 4), intensity and blink.
unsigned attribute(const screencell &c) {
  auto pc = [](unsigned ansi) { return (ansi & 2) | (ansi & 1) << 2 | (ansi & 4) >> 2; };
  return pc(c.fore) | (c.bold ? 8 : 0) | pc(c.back) << 4 | (c.blink ? 0x80 : 0);
}

// What SCREEN.COM read back of DOSBox's text screen: the cursor, then
// each row's characters, then their attributes in hex.
struct readback {
  bool whole = false;
  int cursorrow = 0, cursorcolumn = 0;
  std::string text;                // rows times 80
  std::vector<unsigned> attributes;
};

readback parse(const std::string &bytes) {
  readback r;
  const size_t textat = 7, attrat = textat + rows * 82;
  if (bytes.size() != attrat + rows * 162 ||
      std::sscanf(bytes.c_str(), "%2d %2d", &r.cursorrow, &r.cursorcolumn) != 2)
    return r;
  for (int row = 0; row < rows; row++) {
    r.text += bytes.substr(textat + row * 82, 80);
    for (int c = 0; c < 80; c++)
      r.attributes.push_back(static_cast<unsigned>(
          std::stoul(bytes.substr(attrat + row * 162 + c * 2, 2), nullptr, 16)));
  }
  r.whole = true;
  return r;
}

// The rows of both screens where they differ, for the failure's message.
std::string difference(const shownscreen &model, const readback &dos) {
  std::string text = "cursor: model " + std::to_string(model.cursorrow) + ";" +
                     std::to_string(model.cursorcolumn) + ", DOSBox " +
                     std::to_string(dos.cursorrow) + ";" + std::to_string(dos.cursorcolumn) + "\n";
  for (int r = 1; r <= rows; r++) {
    std::string mine, theirs, colours;
    bool differs = false;
    for (int c = 1; c <= 80; c++) {
      const screencell &cell = model.at(r, c);
      const size_t at = (r - 1) * 80 + c - 1;
      mine += static_cast<char>(cell.character < 0x20 ? '?' : cell.character);
      const char shown = dos.text[at];
      theirs += static_cast<unsigned char>(shown) < 0x20 ? '?' : shown;
      const bool same = static_cast<unsigned char>(shown) == cell.character &&
                        dos.attributes[at] == attribute(cell);
      colours += same ? ' ' : '^';
      differs = differs || !same;
    }
    if (differs)
      text += "row " + std::to_string(r) + "\n model  |" + mine + "|\n DOSBox |" + theirs +
              "|\n        |" + colours + "|\n";
  }
  return text;
}

// A kit's step that fails ends the test at once: the working folder, moved
// into the kit's, goes back before the kit's folder is removed, so that
// the tests after it do not run in a folder that is gone.
TEST(DOSBox, AFailedStepLeavesTheWorkingFolderWhereItWas) {
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_FATAL_FAILURE(
      {
        scopedtempdir dir;
        scopedfolder in(dir.path());
        ASSERT_TRUE(false) << "a kit's step";
      },
      "a kit's step");
  EXPECT_EQ(std::filesystem::current_path(), here);
}

// Random whole kits, each quote's screen written by vkn's own writer; all
// of them typed in one start of DOSBox, whose console is an ANSI.SYS, each
// on a cleared screen, and its text memory read back by SCREEN.COM. The
// checker's model under the ANSI-BBS rules must leave the same characters,
// colours and cursor.
//
// DOSBox's console parts from SyncTERM, whose rules the checker takes for
// ANSI-BBS terminals, in three places, where the model follows DOSBox
// here:
// - ESC[0C moves one column, as on VT terminals; SyncTERM moves none;
// - a row scrolled in is light grey on black; SyncTERM gives it the
//   colours in use;
// - a tab writes spaces up to its tab stop, over any text there; SyncTERM
//   moves over the text.
// DOSBox also takes ESC[J and ESC[1J for ESC[2J, ESC[1K and ESC[2K for
// ESC[K, and knows no ESC[E, ESC[F, ESC[G, ESC[X or ESC[d; vkn writes none
// of them, nor do these screens. And it ends ESC[-1;0H, which vkn writes
// for a block taller than the screen, at the "-", and shows "1;0H": the
// model takes the sequence whole, as VT terminals do, and those screens,
// whose block the checker finds too tall already, are left out.
TEST(DOSBox, TheBbsModelShowsWhatTheConsoleShows) {
  const char *screencom = std::getenv("VKN_SCREEN_COM");
  if (screencom == nullptr || *screencom == 0)
    GTEST_SKIP() << "VKN_SCREEN_COM names no SCREEN.COM: packaging/check-dos.sh runs this test";
  terminalrules dosbox = bbsrules;
  dosbox.zeroisone = true;
  dosbox.scrollcolour = false;
  dosbox.tabspaces = true;

  std::mt19937 random(24);
  const int kits = 170;
  scopedtempdir drive;  // DOSBox's drive C:
  drive.write("SCREEN.COM", readfile(screencom));
  // each screen from the first colours, on a cleared screen
  drive.write("RESET.ANS", "\x1b[0m");
  std::string batch = "@echo off\r\n";
  std::vector<std::string> screens;
  for (int k = 0; k < kits; k++) {
    scopedtempdir dir;
    const int configured = random() % 3 == 0 ? rows : 16 + random() % 12;
    const randomkit kit = makerandomkit(random, dir, k, configured, true);
    scopedfolder in(dir.path());
    config cfg;
    textinput f;
    fieldfault fault;
    ASSERT_TRUE(f.open("VKN.CFG") && readconfig(f, &cfg, &fault));
    for (int q = 1; q <= kit.count; q++) {
      std::string transcript;
      ASSERT_EQ(capturerun([&] { makequote(cfg, static_cast<std::int16_t>(q)); }, &transcript), 0);
      screens.push_back(dir.read("QUOTE.ANS"));
      char name[16];
      std::snprintf(name, sizeof name, "%04d", static_cast<int>(screens.size()));
      drive.write(std::string("S") + name + ".ANS", screens.back());
      batch += std::string("type RESET.ANS\r\ncls\r\ntype S") + name + ".ANS\r\nSCREEN.COM O" +
               name + ".TXT\r\n";
    }
  }
  batch += "exit\r\n";
  drive.write("RUN.BAT", batch);
  scopedtempdir settings;
  settings.write("dosbox.conf", "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\nmount c \"" +
                                    drive.path() + "\"\nc:\nRUN.BAT\n");
  runoptions options;
  options.program = VKN_DOSBOX;
  options.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  processrun run =
      runvkn(settings.path(), {"-conf", settings.file("dosbox.conf"), "-noconsole", "-exit"}, options);
  ASSERT_EQ(run.status, 0) << run.output;

  int mismatches = 0, cells = 0, text = 0, tall = 0;
  for (size_t i = 0; i < screens.size(); i++) {
    if (screens[i].find("\x1b[-") != std::string::npos) {
      tall++;
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "O%04d.TXT", static_cast<int>(i + 1));
    ASSERT_TRUE(drive.exists(name)) << "DOSBox left no " << name << "\n" << run.output;
    const readback dos = parse(drive.read(name));
    ASSERT_TRUE(dos.whole) << name << " is not a whole read-back";
    const shownscreen model = showscreen(screens[i], rows, dosbox);
    bool same = model.cursorrow == dos.cursorrow && model.cursorcolumn == dos.cursorcolumn;
    for (int at = 0; at < rows * 80; at++) {
      const screencell &cell = model.cells[at];
      same = same && static_cast<unsigned char>(dos.text[at]) == cell.character &&
             dos.attributes[at] == attribute(cell);
      cells++;
      text += cell.character != ' ';
    }
    if (!same && ++mismatches <= 3)
      ADD_FAILURE() << "screen " << i + 1 << " differs\n" << difference(model, dos);
  }
  EXPECT_EQ(mismatches, 0) << "of " << screens.size() - tall << " screens";
  EXPECT_LT(tall, static_cast<int>(screens.size()) / 10);
  // the screens are not mostly empty
  EXPECT_GT(text, cells / 10);
  std::printf("%d kits, %zu screens typed in DOSBox, %d of them with a block too tall left out: "
              "%d differ from the model\n", kits, screens.size(), tall, mismatches);
}

}  // namespace
