#include <gtest/gtest.h>

#include <iterator>

#include "checkkit.h"
#include "kit.h"

// The geometry room: the header, the footer and each quote's block on the
// screen: heights that fit no block, blocks over the header, footers that
// clear text or scroll the screen.

namespace {

std::string crlfheader(int rows, int width) {
  std::string text;
  for (int i = 0; i < rows; i++)
    text += std::string(width, 'h') + "\r\n";
  return text;
}

// The geometry's rows of the broken-kit table (check_kits_test.cpp): the
// screen height, and each block against the header and the footer.
const brokenkit rows[] = {
    {"a screen height of 0",
     [](const scopedtempdir &d) { setconfigline(d, 13, "0"); }, "VKN.CFG:13", finding::error,
     "0 rows leave no room for a block (4 for one line): for every quote "
     "vkn writes rows below 0, as ESC[-1;0H: no cursor position",
     fitsnoblock},
    {"a screen height of 3",
     [](const scopedtempdir &d) { setconfigline(d, 13, "3"); }, "VKN.CFG:13", finding::error,
     "3 rows leave no room for a block", fitsnoblock},
    {"a screen height of 4, which a quote of one line fits",
     [](const scopedtempdir &d) {
       setconfigline(d, 13, "4");
       quotefile(d, "one line\n%\n");
     },
     "VKN.CFG:13", finding::error, "no room", showsevery, true},
    {"a block taller than the screen",
     [](const scopedtempdir &d) {
       setconfigline(d, 13, "10");
       quotefile(d, lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning, "needs line 13 at 15 or more: its title bar would go on row -1", showsevery},
    {"a header that the title bar lands on",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(12)); }, "QUOTES.TXT:1",
     finding::warning, "the block clears header rows 11 to 12", showsevery},
    {"a footer pushed off the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", lines(20)); }, "QUOTES.TXT:1",
     finding::warning, "the screen scrolls up 9 rows, losing header rows 1 to 4 (by the footer)", showsevery},
    {"a header that ends on the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(24)); }, "QUOTES.TXT:1",
     finding::warning,
     "the screen scrolls up 1 row, losing header row 1 (by the line end after the header)",
     showsevery},
    {"a block that runs past the last row",
     [](const scopedtempdir &d) {
       setconfigline(d, 13, "10");
       quotefile(d, lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning,
     "the screen scrolls up 12 rows, losing header rows 1 to 4 (by the block and the footer)",
     showsevery},
    {"a screen height no caller's terminal has",
     [](const scopedtempdir &d) { setconfigline(d, 13, "1000"); }, "VKN.CFG:13", finding::warning,
     "1000 rows: callers' screens have at most about 60; on 25 rows each block sits at the "
     "bottom and the header scrolls off", showsevery},
    {"a screen height of 60",
     [](const scopedtempdir &d) { setconfigline(d, 13, "60"); }, "VKN.CFG:13", finding::warning,
     "rows", showsevery, true},
    {"a footer that clears the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[2J\x1b[1;1HFOOTER\r\n"); }, "QUOTES.TXT:3",
     finding::warning, "the footer clears or writes over the quote's text on rows 11 and 13 to 14", showsevery},
};

}  // namespace

std::vector<brokenkit> geometrykits() { return {std::begin(rows), std::end(rows)}; }

namespace {

// The kits sysops have most: a header of 8 rows of 60 characters with DOS
// line ends leaves every title bar clear; a two-line footer ending in a
// line end under a quote of 20 lines scrolls the screen.
TEST(Vkncheck, RowsOfCommonKits) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", crlfheader(8, 60));
  dir.write("FOOTER.ANS", std::string(50, 'f') + "\r\n" + std::string(50, 'g'));
  checkreport clear = checkin(dir);
  for (const finding &f : clear.findings)
    EXPECT_TRUE(f.type != "header" && f.type != "footer") << formatreport(clear);

  dir.write("FOOTER.ANS", "footer one\r\nfooter two\r\n");
  quotefile(dir, "short\n%\n" + lines(20) + "%\n");
  EXPECT_EQ(findingsof(checkin(dir), "footer"),
            std::vector<std::string>{"QUOTES.TXT:3: the screen scrolls up 1 row, losing header "
                                     "row 1 (by the footer)"});
}

// A footer line is told to reach column 80 of the last row only where a
// quote of the kit brings it there: on 22 rows the footer of a quote of 11
// lines begins on row 18, that of a quote of one line on row 13.
TEST(Vkncheck, FooterEdgesAreFoundAtTheKitsOwnHeights) {
  scopedtempdir dir;
  copykit(dir);
  setconfigline(dir, 13, "22");
  dir.write("FOOTER.ANS", "x\r\nx\r\nx\r\nx\r\n" + std::string(80, 'f'));
  quotefile(dir, "one line\n%\n");
  checkreport one = checkin(dir);
  EXPECT_TRUE(findingsof(one, "lastcolumn").empty()) << formatreport(one);
  EXPECT_TRUE(findingsof(one, "footer").empty()) << formatreport(one);
  quotefile(dir, "one line\n%\n" + lines(11) + "%\n");
  checkreport eleven = checkin(dir);
  EXPECT_EQ(findingsof(eleven, "lastcolumn"),
            std::vector<std::string>{"FOOTER.ANS:5: on BBS terminals, the line reaches column 80 "
                                     "of the last row, 22, which scrolls the screen up a row: "
                                     "make it 79 columns"});
  // and the screen it scrolls loses the header's first row
  EXPECT_EQ(findingsof(eleven, "footer"),
            std::vector<std::string>{"QUOTES.TXT:3: on BBS terminals, the screen scrolls up 1 "
                                     "row, losing header row 1 (by a footer line at column 80)"});
}

// Where the families scroll by different counts, each is given its own:
// a first line of 80 columns and a line end leaves a blank row on BBS
// terminals alone.
TEST(Vkncheck, EachFamilyHasItsOwnCountOfRowsScrolled) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", std::string(80, 'h') + "\r\n" + crlf(lines(27, "header")));
  EXPECT_EQ(findingsof(checkin(dir), "footer").front(),
            "VKN.CFG:7: the header scrolls the screen up 5 rows on BBS terminals, 4 on VT "
            "terminals, past row 25: its first rows are lost");
}

// Quotes with the same finding are told once, at the first, with how many
// more and where; where their fixes differ (by their heights), without
// them; the counts by kind are the quotes'.
TEST(Vkncheck, AlikeQuotesAreToldOnceWithTheirCount) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", crlf(lines(12, "header")));
  std::string quotes;
  for (int i = 0; i < 20; i++)
    quotes += "one line\n%\n";
  quotefile(dir, quotes);
  EXPECT_EQ(findingsof(checkin(dir), "header"),
            std::vector<std::string>{"QUOTES.TXT:1: the block clears header rows 11 to 12: end "
                                     "the header above row 11, or set line 13 to 28"});
  EXPECT_NE(formatreport(checkin(dir)).find("or set line 13 to 28 (and 19 more quotes, lines 3 "
                                            "to 39)\n"),
            std::string::npos);
  quotes.clear();
  for (int i = 0; i < 40; i++)
    quotes += i % 2 == 0 ? "one line\n%\n" : "two\nlines\n%\n";
  quotefile(dir, quotes);
  const checkreport report = checkin(dir);
  const std::string text = formatreport(report);
  EXPECT_NE(text.find("QUOTES.TXT:1: warning: the block clears header rows 11 to 12 (and 39 "
                      "more quotes, lines 3 to 98)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n40 screens lose text of the header"), std::string::npos) << text;
  // each told at its own quote, where asked
  scopedfolder in(dir.path());
  EXPECT_EQ(findingsof(checkkit("VKN.CFG", 100, false), "header").size(), 40u);
}

// A header that runs past the last row is counted with the screens that
// scroll, and given their mend, not the one of a block over the header.
TEST(Vkncheck, AHeaderThatScrollsIsCountedAsAScroll) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", lines(26));
  const std::string report = formatreport(checkin(dir));
  EXPECT_NE(report.find("\n1 screen scrolls, and loses its top rows: make the header or the footer shorter"),
            std::string::npos)
      << report;
}

// A quote line that erases moves the header warning only by the header's
// text it meets: its own line cleared is no fault, a clear screen names
// the header's rows and not the title bar's.
TEST(Vkncheck, ABlockThatErasesNamesTheHeaderRowsOnly) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, "first\nabc\x1b[1K\n%\ncls\x1b[2J\n%\n");
  EXPECT_EQ(findingsof(checkin(dir), "header"),
            std::vector<std::string>{"QUOTES.TXT:4: the block clears header rows "
                                     "1 to 4: the quote's own cursor moves reach it"});
}

// Each way the header warning gives to keep the header's text is one: the
// kit changed that way gets no such warning, and the way one step short of
// it still does. A header of two rows has no room above a title bar on row
// 2, and that way is not given.
TEST(Vkncheck, EachWayToKeepTheHeaderKeepsIt) {
  struct way {
    const char *what;
    int headerrows, quotelines;
    std::string says;
    // the kit mended that way, and one step short
    int rows, shortrows, fewer, shortfewer;
  } ways[] = {
      {"a header of 10 rows over a quote of 3 lines", 10, 3,
       "clears header row 10: end the header above row 10, cut the quote to 2 lines, or set line "
       "13 to 26",
       26, 25, 2, 3},
      {"a header of 2 rows over a quote of 20 lines", 2, 20,
       "clears header row 2: cut the quote to 18 lines, or set line 13 to 27",
       27, 26, 18, 19},
  };
  for (const way &w : ways) {
    SCOPED_TRACE(w.what);
    scopedtempdir dir;
    copykit(dir);
    dir.write("HEADER.ANS", crlf(lines(w.headerrows, "header")));
    quotefile(dir, lines(w.quotelines) + "%\n");
    const std::vector<std::string> found = findingsof(checkin(dir), "header");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(w.says), std::string::npos) << found[0];
    for (int rows : {w.rows, w.shortrows}) {
      setconfigline(dir, 13, std::to_string(rows));
      EXPECT_EQ(findingsof(checkin(dir), "header").empty(), rows == w.rows) << rows << " rows";
    }
    setconfigline(dir, 13, "25");
    for (int n : {w.fewer, w.shortfewer}) {
      quotefile(dir, lines(n) + "%\n");
      EXPECT_EQ(findingsof(checkin(dir), "header").empty(), n == w.fewer) << n << " lines";
    }
  }
}

}  // namespace
