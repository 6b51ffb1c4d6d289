// The screen and the console as a terminal (libvterm) shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "check-rooms.h"
#include "check.h"
#include "checkkit.h"
#include "kit.h"
#include "testutil.h"
#include "vtscreen.h"

namespace {

const std::string blank(80, ' ');

// A row's text padded with spaces to 80 cells (each code point one cell).
std::string padded(const std::string &text) {
  // UTF-8 continuation bytes (10xxxxxx) are not counted: "■ Done" is 8 bytes but 6 cells, so it
  // gets 74 spaces. The text must not exceed 80 cells, or the unsigned subtraction wraps.
  size_t cells = 0;
  for (unsigned char c : text)
    cells += (c & 0xC0) != 0x80;
  return text + std::string(80 - cells, ' ');
}

// What expectblock looks for: a title bar, a blank row, then the quote lines. Colours are PC
// codes, by default bright white on blue for the title and yellow on black for the quote.
struct block {
  int row;  // the title bar's
  std::vector<std::string> lines;
  bool centred;
  int titlefore = 15, titleback = 1, quotefore = 14, quoteback = 0;
};

void expectblock(const vtscreen &vt, const block &b, const std::string &what) {
  SCOPED_TRACE(what);
  const vtscreen::colors title = pccolors(b.titlefore, b.titleback);
  const vtscreen::colors quote = pccolors(b.quotefore, b.quoteback);
  const int l = b.row;
  // A failed ASSERT leaves this function but not the test that called it, so later checks there
  // still run.
  ASSERT_LE(l + 2 + static_cast<int>(b.lines.size()), vt.rows);

  // 13 characters, 52 spaces and 15 characters make up the 80 columns.
  EXPECT_EQ(vt.row(l), " Velkarin 2.0" + std::string(52, ' ') + "HOLBRANE  1992 ");
  for (int c = 1; c <= 80; c++)
    EXPECT_EQ(vt.at(l, c).back, title.back) << "title bar, column " << c;
  // Columns 2 and 79 hold the first and last visible characters; the text colour is checked there,
  // as a space does not show one.
  EXPECT_EQ(vt.at(l, 2), title);
  EXPECT_EQ(vt.at(l, 79), title);

  EXPECT_EQ(vt.row(l + 1), blank);
  // Runs to lines.size() inclusive because the blank row under the title counts too: two lines
  // mean three rows of quote background.
  for (int i = 0; i <= static_cast<int>(b.lines.size()); i++) {
    for (int c = 1; c <= 80; c++)
      EXPECT_EQ(vt.at(l + 1 + i, c).back, quote.back) << "row " << l + 1 + i << ", column " << c;
  }
  for (size_t i = 0; i < b.lines.size(); i++) {
    const std::string &line = b.lines[i];
    const int r = l + 2 + static_cast<int>(i);
    ASSERT_LE(line.size(), 78u);
    // a forward move of 0 moves one column, as ECMA-48 has it
    const int forward = (80 - static_cast<int>(line.size() + 1)) / 2;
    // "Hello" gives forward (80 - 6) / 2 = 37 and starts in column 38. A line of 78 gives 0, which
    // moves one column all the same, so it starts in column 2 and ends in 79.
    const int start = b.centred ? 1 + std::max(forward, 1) : 1;
    EXPECT_EQ(vt.row(r), std::string(start - 1, ' ') + line +
                             std::string(80 - (start - 1) - line.size(), ' '))
        << "quote row " << r;
    // An empty line has no character whose colour could be checked.
    if (!line.empty()) {
      EXPECT_EQ(vt.at(r, start), quote) << "quote row " << r;
    }
  }
}

TEST(Terminal, ExampleKitOnTwentyFiveAndTwentyFourRows) {
  // The block moves with the screen height: one row fewer puts the title bar one row higher.
  struct {
    int rows;
    int titlerow;
  } heights[] = {{25, 11}, {24, 10}};
  for (const auto &h : heights) {
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, 13, std::to_string(h.rows));
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);  // quote 2, of two lines
    vtscreen vt(h.rows, 80);
    vt.feedcp437(dir.read("QUOTE.ANS"));
    std::string what = std::to_string(h.rows) + " rows";

    // the header's drawing, above the block
    EXPECT_EQ(vt.text(1, 1, 3), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90") << what;  // ╔══
    EXPECT_EQ(vt.text(1, 79, 1), "\xe2\x95\x97") << what;                         // ╗
    EXPECT_NE(vt.row(2).find("The Lantern Cellar BBS"), std::string::npos) << what;
    EXPECT_EQ(vt.text(4, 1, 1), "\xe2\x95\x9a") << what;  // ╚
    EXPECT_EQ(vt.text(4, 79, 1), "\xe2\x95\x9d") << what;  // ╝

    block b{h.titlerow, {"The modem sings loudest for the caller", "who waited out the handshake."},
            true};
    expectblock(vt, b, what);

    // the footer, on the row after the block, in its own colours
    int footer = h.titlerow + 4;
    // Title, blank row and two quote lines take rows 11 to 14 on the 25-row screen, so the footer
    // begins on row 15.
    EXPECT_EQ(vt.text(footer, 1, 2), "\xe2\x94\x80\xe2\x94\x80") << what;  // ──
    EXPECT_EQ(vt.at(footer, 1), (vtscreen::colors{false, 4, -1})) << what;  // its own ESC[0;34m
    EXPECT_NE(vt.row(footer + 1).find("Quotes change at every call."), std::string::npos) << what;
  }
}

TEST(Terminal, GoldenScreens) {
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; i++)
    twenty.push_back("line " + std::to_string(i));
  struct {
    const char *golden;
    block b;
  } cases[] = {
      {"over-twenty-lines", {2, twenty, true}},
      {"centring",
       {9, {"0123456789", std::string(78, 'w'), std::string(78, 'h'), "", "x"}, true}},
      {"centring-off", {11, {"left", std::string(78, 'o')}, false}},
      {"worked-example", {11, {"Hello", "World"}, true}},
  };
  // Nothing is run here: the stored screens are read from the source tree and must show these
  // blocks on 25 rows.
  for (const auto &c : cases) {
    vtscreen vt(25, 80);
    vt.feedcp437(readfile(std::string(VKN_SOURCE_DIR) + "/tests/golden/" + c.golden + ".ans"));
    expectblock(vt, c.b, c.golden);
  }
}

// The console as a sysop sees it when running the tool by hand.
TEST(Terminal, ConsoleColoursOfARun) {
  scopedtempdir dir;
  copykit(dir);
  runoptions terminal;
  terminal.terminal = true;
  processrun run = runvkn(dir.path(), {}, terminal);
  ASSERT_EQ(run.status, 0);
  // Taller than a usual screen, so that the output can stay in view and the banner keep rows 1 and
  // 2.
  vtscreen vt(50, 80);
  // The X is a probe: it lands where the run left the cursor, in the colours the run left set.
  vt.feedutf8(run.output + "X");

  for (int c = 1; c <= 80; c++) {
    // The emulator reports ANSI indexes, so blue is 4 here though pccolors takes it as 1; magenta
    // is 5 in both orders.
    EXPECT_EQ(vt.at(1, c).back, 4) << "banner row 1, column " << c;
    EXPECT_EQ(vt.at(2, c).back, 5) << "banner row 2, column " << c;
  }
  EXPECT_EQ(vt.at(2, 2), pccolors(15, 5));
  EXPECT_EQ(vt.at(1, 2), pccolors(15, 1));
  EXPECT_EQ(vt.text(1, 1, 8), " VKN 2.0");
  EXPECT_EQ(vt.text(2, 1, 9), " HOLBRANE");
  EXPECT_EQ(vt.row(3), blank);
  EXPECT_EQ(vt.row(4), padded("\xe2\x96\xa0 Reading configuration data file"));
  EXPECT_EQ(vt.at(4, 1), pccolors(7, 0));

  int thanks = 0;
  for (int r = 1; r <= 50; r++)
    if (vt.row(r).find("Thank you for using VELKARIN 2.0 !") == 0)
      thanks = r;
  // Stays 0 when the line is missing; stopping here keeps the row arithmetic below on the screen.
  ASSERT_GT(thanks, 4);
  EXPECT_EQ(vt.at(thanks, 1), pccolors(14, 0));
  EXPECT_EQ(vt.text(thanks + 1, 1, 35), "Another fine program from HOLBRANE.");
  EXPECT_EQ(vt.at(thanks + 1, 1), pccolors(14, 0));
  EXPECT_EQ(vt.row(thanks + 2), blank);
  // what comes next is light gray on black again
  EXPECT_EQ(vt.text(thanks + 3, 1, 1), "X");
  EXPECT_EQ(vt.at(thanks + 3, 1), pccolors(7, 0));
  EXPECT_EQ(vt.row(thanks - 2), padded("\xe2\x96\xa0 Done"));
}

TEST(Terminal, ConsoleFatalReportBelowTheProgress) {
  scopedtempdir dir;
  runoptions terminal;
  terminal.terminal = true;
  // The folder has no kit copied into it, so the run fails on the missing VKN.CFG.
  processrun run = runvkn(dir.path(), {}, terminal);
  ASSERT_EQ(run.status, 1);
  vtscreen vt(25, 80);
  vt.feedutf8(run.output);
  auto line = padded;
  EXPECT_EQ(vt.row(4), line("\xe2\x96\xa0 Reading configuration data file"));
  EXPECT_EQ(vt.row(5), blank);
  EXPECT_EQ(vt.row(6), line("A fatal error as occured !"));
  EXPECT_EQ(vt.row(7), blank);
  EXPECT_EQ(vt.row(8), line("Error reported in function: initdata"));
  EXPECT_EQ(vt.row(9), line("Error reported by function: Config file not found !"));
  EXPECT_EQ(vt.at(6, 1), pccolors(7, 0));
  // the system's reason, on standard error: the same terminal here
  EXPECT_EQ(vt.row(10), line("vkn: VKN.CFG: No such file or directory"));
  for (int r = 11; r <= 25; r++)
    EXPECT_EQ(vt.row(r), blank) << "row " << r;
}

// libvterm answers some requests into the host's input: every sequence of
// a broad sweep that it answers is one trap to the checker, the whole
// sequence, whose words say the terminal answers; and --show on a terminal
// sends it escaped, so that it asks nothing of the sysop's. The sweep: each
// C0 byte, ESC and each byte after it, control sequences of each leader,
// parameter, intermediate and final byte, and DCS and OSC requests.
TEST(Terminal, WhatLibvtermAnswersIsATrap) {
  std::vector<std::string> sweep;
  for (int c = 0; c < 0x20; c++)
    sweep.push_back(std::string(1, static_cast<char>(c)));
  for (int c = 0x20; c < 0x7f; c++)
    sweep.push_back(std::string("\x1b") + static_cast<char>(c));
  const char *leaders[] = {"", "?", ">", "=", "<"};
  const char *numbers[] = {"",   "0",   "1",  "2",  "3",  "4",  "5",    "6",    "7",    "8",
                           "11", "12",  "13", "14", "15", "16", "17",   "18",   "19",   "20",
                           "21", "22",  "23", "24", "25", "26", "53",   "55",   "56",   "62",
                           "63", "75",  "85", "996", "1000", "1004", "1049", "2004", "2026",
                           "1;2", "13;2", "14;2", "25;1", "0;0"};
  const char *middles[] = {"", " ", "!", "\"", "#", "$", "&", "'", "*", "+"};
  for (const char *leader : leaders)
    for (const char *number : numbers)
      for (const char *middle : middles)
        for (int final = 0x40; final < 0x7f; final++)
          sweep.push_back(std::string("\x1b[") + leader + number + middle +
                          static_cast<char>(final));
  // not $q"p nor an unknown setting: libvterm 0.1.4 answers those with a
  // format that reads past its arguments
  for (const char *request : {"$qm", "$q\"q", "$q q", "$qr", "$qs", "+q544e", "+q436f", "$p1",
                              "1$r0m"})
    sweep.push_back(std::string("\x1bP") + request + "\x1b\\");
  for (int n = 0; n <= 120; n++)
    for (const char *end : {"\x07", "\x1b\\"}) {
      sweep.push_back("\x1b]" + std::to_string(n) + ";?" + end);
      sweep.push_back("\x1b]" + std::to_string(n) + ";1;?" + end);
    }
  sweep.push_back("\x1b]52;c;?\x07");

  int answered = 0;
  for (const std::string &sent : sweep) {
    vtscreen vt(25, 80);
    // a character first, for ESC[b to repeat: with none libvterm loops
    vt.feedutf8("x");
    vt.feedutf8(sent);
    if (vt.answers().empty())
      continue;
    answered++;
    const std::vector<checkrooms::trap> traps = checkrooms::findtraps(sent.data(), sent.size());
    const std::string shown = printable(sent);
    EXPECT_EQ(traps.size(), 1u) << shown << " answers " << printable(vt.answers());
    if (traps.size() != 1)
      continue;
    EXPECT_EQ(traps[0].at, 0u) << shown;
    EXPECT_EQ(traps[0].length, sent.size()) << shown;
    EXPECT_NE(std::string(traps[0].effect).find("type"), std::string::npos)
        << shown << ": " << traps[0].name << ", which " << traps[0].effect;
    vtscreen defused(25, 80);
    defused.feedutf8(::defused("x" + sent + "y"));
    EXPECT_EQ(defused.answers(), "") << shown;
  }
  // the sweep meets the requests libvterm knows: the device attributes,
  // the status and cursor reports, the settings and the modes
  EXPECT_GE(answered, 10);
}


// What vkncheck says of a quote line's colour sequences is what libvterm
// shows of vkn's screen: the columns the line starts left of where it
// starts with them removed, and, past a sequence that drops the quote
// colours, the terminal's own colours on the rest of the line and on the
// quote's next line, which holds no sequence.
TEST(Terminal, ColourSequencesAsTheCheckerSaysThem) {
  const char *sequences[] = {"0", "", "39", "49", "22", "0;33;40", "0;1;33;40", "1;33;40",
                             "38;5;0", "31;1", "0;31;44"};
  const vtscreen::colors quote = pccolors(14, 0);
  // the line's length odd and even, which centring halves
  for (const char *centred : {"1", "0"})
    for (const char *sequence : sequences)
      for (const std::string tail : {" word", " words"}) {
        const std::string line = "A \x1b[1;31mred \x1b[" + std::string(sequence) + "m" + tail;
        SCOPED_TRACE(printable(line) + (centred[0] == '1' ? ", centred" : ""));
        scopedtempdir dir;
        copykit(dir);
        setconfigline(dir, 11, centred);
        // where a row of the quote starts, and its row, for the line written
        auto show = [&](const std::string &first, int *row, int *column) {
          dir.write("QUOTES.TXT", first + "\nnext\n%\n");
          std::remove(dir.file("QUOTES.IDX").c_str());
          ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
          vtscreen vt(25, 80);
          vt.feedcp437(dir.read("QUOTE.ANS"));
          for (int r = 1; r <= 25; r++)
            if (vt.row(r).find("red") != std::string::npos) {
              *row = r;
              *column = static_cast<int>(vt.row(r).find('A')) + 1;
            }
        };
        int plainrow = 0, plaincolumn = 0, row = 0, column = 0;
        show("A red " + tail, &plainrow, &plaincolumn);
        show(line, &row, &column);
        ASSERT_GT(row, 0);
        vtscreen vt(25, 80);
        vt.feedcp437(dir.read("QUOTE.ANS"));
        const int word = static_cast<int>(vt.row(row).find("word")) + 1;
        const int next = static_cast<int>(vt.row(row + 1).find("next")) + 1;
        const vtscreen::colors after = vt.at(row, word);
        const bool dropped = after.fore == -1 || after.back == -1 || (quote.bold && !after.bold);
        // a sequence holds on to the next line of the quote
        EXPECT_EQ(vt.at(row + 1, next), after);

        const std::vector<std::string> found = findingsof(checkin(dir), "sgr");
        const int left = plaincolumn - column;
        if (centred[0] == '1') {
          ASSERT_EQ(found.size(), 1u);
          EXPECT_GT(left, 0);
          EXPECT_NE(found[0].find(" " + std::to_string(left) + " columns left of centre"),
                    std::string::npos)
              << found[0];
        } else {
          EXPECT_EQ(left, 0);
          EXPECT_EQ(found.size(), dropped ? 1u : 0u);
        }
        const std::string lost = "loses the quote colours";
        EXPECT_EQ(!found.empty() && found[0].find(lost) != std::string::npos, dropped)
            << (found.empty() ? "no finding" : found[0]);
      }
}

}  // namespace
