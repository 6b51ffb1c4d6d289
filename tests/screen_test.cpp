// The screen file against the golden screens in tests/golden.
// VKN_UPDATE_GOLDEN=1 rewrites them; check each rewritten file by hand with
// xxd before it is committed.
#include <gtest/gtest.h>

#include <cstdlib>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "kit.h"

namespace {

// Runs the quote screen writer on small kits and compares the bytes it leaves in QUOTE.ANS with
// literals or with stored golden files. A test fills a kit's folder, adjusts its configuration,
// calls screen() with a quote number, then looks at the exit status, the transcript or the files
// left behind. Failing runs are checked for what they leave untouched as well as for their
// message. A new kit per case keeps one case's files and settings out of the next.
const std::string mark = "\xe2\x96\xa0 ";
const std::string E = "\x1b";

// Golden screens live in tests/golden; VKN_UPDATE_GOLDEN=1 rewrites them,
// to be checked by hand with xxd before they are committed.
void expectgolden(const std::string &name, const std::string &actual) {
  std::string path = std::string(VKN_SOURCE_DIR) + "/tests/golden/" + name + ".ans";
  // In update mode the comparison below reads back what was just written, so it passes whatever
  // the screen holds. Only a run without the variable tests anything.
  if (std::getenv("VKN_UPDATE_GOLDEN") != nullptr)
    writefile(path, actual);
  EXPECT_EQ(readfile(path), actual) << "golden screen " << name;
}

TEST(Screen, WorkedExample) {
  kit k;
  k.dir.write("QUOTES.TXT", "Hello\nWorld\n%\n");
  k.dir.write("HEADER.ANS", "HEAD\r\n");
  k.dir.write("FOOTER.ANS", "FOOT\r\n");
  consolerun run = k.screen(1);
  ASSERT_EQ(run.status, 0) << run.transcript;
  EXPECT_EQ(run.transcript, "\n" + mark + "Searching for selected quote\n\n" + mark +
                                "Creating new ANSI quote file\n" + mark + "Merging header file\n" +
                                mark + "Writing quote text\n" + mark + "Merging footer file\n\n" +
                                mark + "Done\n\n");
  // Header and footer bytes pass through unchanged around the block. Two quote lines put the title
  // on row 11, as in the 25 row, two line case of TitleRowCentresTheBlock. Each 5 character line
  // follows a 37 column move, and the last clear comes right before FOOT, so the footer starts on
  // a cleared row.
  EXPECT_EQ(k.dir.read("QUOTE.ANS"),
            "HEAD\r\n\r\n" + E + "[11;0H" + E + "[1;37;44m" + E + "[K Velkarin 2.0" + E +
                "[11;66HHOLBRANE  1992\r\n" + E + "[1;33;40m" + E + "[K\r\n" + E + "[K" + E +
                "[37CHello\r\n" + E + "[K" + E + "[37CWorld\r\n" + E + "[KFOOT\r\n");
  expectgolden("worked-example", k.dir.read("QUOTE.ANS"));
}

// One run and the golden file it must match. Two cases may share a golden name when different
// settings must give identical bytes.
struct screencase {
  const char *golden;
  std::string quotes;
  std::int16_t number;
  std::int16_t screen;
  // Not a plain truth value: the centring-off cases expect 2 to give the same screen as 0.
  bool16 center;
  std::string header;
  std::string footer;
};

TEST(Screen, GoldenCases) {
  // The explicit length of 17 keeps the bytes after the first NUL; built from the bare literal,
  // the string would end at "ab".
  std::string nul("ab\0cd\n\0after nul\n", 17);
  screencase cases[] = {
      {"centring", "0123456789\n" + std::string(78, 'w') + "\n" + std::string(100, 'h') +
                       "\n\nx\n%\n",
       1, 25, 1, "", ""},
      {"long-piece", std::string(300, 'p') + "\n%\n", 1, 25, 1, "", ""},
      {"over-twenty-lines", lines(25) + "%\nnext\n%\n", 1, 25, 1, "", ""},
      {"empty-quote", "one\n%\n%\nthree\n%\n", 2, 25, 1, "", ""},
      {"number-zero", "one\n%\n", 0, 25, 1, "", ""},
      {"row-zero", lines(20) + "%\nsecond\n%\n", 1, 20, 1, "", ""},
      {"row-negative", "a\nb\n%\n", 1, 0, 1, "", ""},
      {"centring-off", "left\n" + std::string(100, 'o') + "\n%\n", 1, 25, 0, "", ""},
      {"centring-off", "left\n" + std::string(100, 'o') + "\n%\n", 1, 25, 2, "", ""},
      {"dos-files", "first\r\n%\r\nsecond\r\n\r\nend\r\n%\r\n\x1a" "third\n%\n", 2, 25, 1,
       E + "[2J" + "HEAD\r\nER\r\n\x1a" "SAUCE00", "\xcd\xcd\r\n\x1a" "SAUCE00"},
      {"header-without-line-end", "q\n%\n", 1, 25, 1, "HEAD", "FOOT"},
      {"third-quote", lines(2, "one") + "%\n" + lines(3, "two") + "%\n" + lines(4, "three") +
                          "%\n" + "after\n",
       3, 24, 1, "", ""},
      {"percent-and-nul", "100% sure %d %s %n\n" + nul + "%\n", 1, 25, 1, "", ""},
  };
  for (const screencase &c : cases) {
    kit k;
    k.cfg.screen = c.screen;
    k.cfg.centerquotes = c.center;
    k.dir.write("QUOTES.TXT", c.quotes);
    k.dir.write("HEADER.ANS", c.header);
    k.dir.write("FOOTER.ANS", c.footer);
    consolerun run = k.screen(c.number);
    // Stops the whole test at the first failing run, since the screen of a failed run is not worth
    // comparing.
    ASSERT_EQ(run.status, 0) << c.golden << run.transcript;
    expectgolden(c.golden, k.dir.read("QUOTE.ANS"));
  }
}

// The row of the title bar's positioning sequence, "\n ESC [ row ;0H".
int titlerow(const std::string &screen) {
  // The line feed in the pattern ties the match to a sequence at the start of a line. The first
  // such match in the screen is taken.
  size_t at = screen.find("\n\x1b[");
  // 9999 stands for no title row. 0 and negative numbers can't serve, because the cases below
  // expect them as real rows.
  if (at == std::string::npos)
    return 9999;
  // Skips the line feed, ESC and the bracket. strtol also takes a minus sign, which rows such as
  // -21 need.
  const char *digits = screen.c_str() + at + 3;
  char *stop;
  long row = std::strtol(digits, &stop, 10);
  size_t after = static_cast<size_t>(stop - screen.c_str());
  // When no number was read, stop still equals digits. The check for ";0H" rejects other sequences
  // that merely begin with a number.
  return stop != digits && screen.compare(after, 3, ";0H") == 0 ? static_cast<int>(row) : 9999;
}

TEST(Screen, TitleRowCentresTheBlock) {
  // The rows fit (screen - 1 - lines) / 2, rounded toward zero, with at most 20 lines counted. For
  // 25 rows and 4 lines that is 20 / 2 = 10; 25 lines count as 20 and give 4 / 2 = 2. With 0 rows
  // and 2 lines, -3 / 2 gives -1. For -32768 the subtraction wraps to 32767 in 16 bits, hence
  // 16383.
  struct {
    std::int16_t screen;
    int lines;
    int row;
  } cases[] = {
      {25, 4, 10}, {24, 4, 9}, {25, 2, 11}, {25, 0, 12}, {20, 20, 0},
      {25, 25, 2}, {0, 2, -1}, {-40, 2, -21}, {32767, 1, 16382}, {-32768, 0, 16383},
  };
  for (const auto &c : cases) {
    kit k;
    k.cfg.screen = c.screen;
    k.dir.write("QUOTES.TXT", lines(c.lines) + "%\n");
    ASSERT_EQ(k.screen(1).status, 0);
    EXPECT_EQ(titlerow(k.dir.read("QUOTE.ANS")), c.row) << c.screen << " rows, " << c.lines;
  }
}

// a screen of an earlier run, which a run may replace
const std::string previous = oldscreen("PREVIOUS SCREEN\r\n");


TEST(Screen, FailedRunKeepsThePreviousScreen) {
  struct {
    const char *what;
    // Applied after the default files are written, so a case can delete or overwrite one of them,
    // or alter the configuration.
    std::function<void(kit &)> change;
    std::int16_t number;
    const char *fct;
    const char *message;
  } cases[] = {
      {"no quote file", [](kit &k) { std::remove(k.cfg.quotepath); }, 1, "makequote",
       "Error opening quote file"},
      {"no header", [](kit &k) { std::remove(k.cfg.headerpath); }, 1, "makequote",
       "Error opening header file"},
      {"no footer", [](kit &k) { std::remove(k.cfg.footerpath); }, 1, "makequote",
       "Error opening footer file"},
      {"title colour", [](kit &k) { k.cfg.titlefore = 16; }, 1, "ansicolor",
       "Invalid foreground color code"},
      {"quote background", [](kit &k) { k.cfg.quoteback = 8; }, 1, "ansicolor",
       "Invalid background color code"},
      {"number past the end", [](kit &) {}, 3, "makequote",
       "Selected quote not found in quote file"},
      {"negative number", [](kit &) {}, -3, "makequote",
       "Selected quote not found in quote file"},
      {"no separator", [](kit &k) { k.dir.write("QUOTES.TXT", "just text\n"); }, 1,
       "makequote", "Selected quote not found in quote file"},
  };
  for (const auto &c : cases) {
    kit k;
    k.dir.write("QUOTES.TXT", "one\n%\ntwo\n%\n");
    k.dir.write("QUOTE.ANS", previous);
    c.change(k);
    // Listed after the change, so a file the case removed is not taken for a difference. The same
    // list after the run shows that no partial output stays behind.
    std::vector<std::string> before = k.dir.list();
    consolerun run = k.screen(c.number);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.transcript.find(fatalreport(c.fct, c.message)), std::string::npos)
        << c.what << run.transcript;
    EXPECT_EQ(k.dir.read("QUOTE.ANS"), previous) << c.what;
    EXPECT_EQ(k.dir.list(), before) << c.what;
  }
}

// The exact transcript goes from the search line straight to the error, without the line about
// creating the quote file. An output opened too early would also leave a QUOTE.ANS behind.
TEST(Screen, MissingQuoteIsReportedBeforeTheOutputIsOpened) {
  kit k;
  k.dir.write("QUOTES.TXT", "one\n%\n");
  consolerun run = k.screen(2);
  EXPECT_EQ(run.transcript, "\n" + mark + "Searching for selected quote\n" +
                                fatalreport("makequote", "Selected quote not found in quote file"));
  EXPECT_FALSE(k.dir.exists("QUOTE.ANS"));
}

TEST(Screen, OutputThatCannotBeCreated) {
  kit k;
  k.dir.write("QUOTES.TXT", "one\n%\n");
  // The folder "none" does not exist, so opening the output fails while the quote file is fine.
  setpath(k.cfg.outputpath, k.dir.file("none/Q.ANS"));
  consolerun run = k.screen(1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.transcript.find(fatalreport("makequote", "Error opening output file")),
            std::string::npos);
}

#if !defined(_WIN32)
TEST(Screen, FullDeviceIsAWriteError) {
  kit k;
  k.dir.write("QUOTES.TXT", "one\n%\n");
  // This device can be opened, but writes to it fail for lack of space. With buffered output such
  // a failure may show only at the flush or close, so those results matter too.
  setpath(k.cfg.outputpath, "/dev/full");
  consolerun run = k.screen(1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.transcript.find(fatalreport("makequote", "Error writing output file")),
            std::string::npos);
  // Success must not be announced before the write is known to have worked.
  EXPECT_EQ(run.transcript.find("Done"), std::string::npos);
}
#endif

#if !defined(_WIN32)
TEST(Screen, SymbolicLinkIsWrittenThrough) {
  kit k;
  k.dir.write("QUOTES.TXT", "one\n%\n");
  k.dir.write("real.ans", previous);
  // The output path itself becomes the link, with the earlier screen in its target.
  ASSERT_EQ(symlink(k.dir.file("real.ans").c_str(), k.cfg.outputpath), 0);
  ASSERT_EQ(k.screen(1).status, 0);
  char target[256] = {};
  // readlink fails on a regular file, so a positive length proves the link survived. Renaming a
  // finished file over the output path would replace the link and leave real.ans unchanged.
  EXPECT_GT(readlink(k.cfg.outputpath, target, sizeof target - 1), 0);
  EXPECT_NE(k.dir.read("real.ans"), previous);
}
#endif

}  // namespace
