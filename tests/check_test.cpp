#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "check.h"
#include "fileio.h"
#include "kit.h"
#include "testutil.h"

namespace {

struct brokenkit {
  const char *what;
  std::function<void(const scopedtempdir &)> change;
  std::string where;  // FILE or FILE:LINE of the finding
  finding::level kind;
  std::string text;  // a part of its text
};

const brokenkit kits[] = {
    {"a config line without its value", [](const scopedtempdir &d) { setconfigline(d, 3, "zero"); },
     "VKN.CFG:3", finding::error, "Error reading line 3 of config file"},
    {"a config file cut short",
     [](const scopedtempdir &d) { d.write("VKN.CFG", d.read("VKN.CFG").substr(0, 40)); },
     "VKN.CFG:1", finding::error, "No line after line 1"},
    {"a path over 80 bytes",
     [](const scopedtempdir &d) { setconfigline(d, 5, std::string(90, 'q')); }, "VKN.CFG:5",
     finding::error, "longer than 80 bytes"},
    {"a title background out of range", [](const scopedtempdir &d) { setconfigline(d, 1, "9"); },
     "VKN.CFG:1", finding::error, "Invalid background color code"},
    {"a quote colour out of range", [](const scopedtempdir &d) { setconfigline(d, 4, "16"); },
     "VKN.CFG:4", finding::error, "Invalid foreground color code"},
    {"the screen file is the quote file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.TXT"); }, "VKN.CFG:9", finding::error,
     "is the quote file"},
    {"the index is the configuration", [](const scopedtempdir &d) { setconfigline(d, 6, "VKN.CFG"); },
     "VKN.CFG:6", finding::error, "is the configuration"},
    {"the screen and the index are one file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.IDX"); }, "VKN.CFG:9", finding::error,
     "is the index file"},
    {"the screen's folder is missing",
     [](const scopedtempdir &d) { setconfigline(d, 9, "none/QUOTE.ANS"); }, "VKN.CFG:9",
     finding::error, "does not exist"},
    {"no header", [](const scopedtempdir &d) { std::remove(d.file("HEADER.ANS").c_str()); },
     "HEADER.ANS", finding::error, "Error opening header file"},
    {"no quote file", [](const scopedtempdir &d) { std::remove(d.file("QUOTES.TXT").c_str()); },
     "QUOTES.TXT", finding::error, "Error opening quote file"},
    {"an index counting too many", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "40\n3\n"); },
     "QUOTES.IDX:1", finding::error, "stop with \"Selected quote not found in quote file\""},
    {"an index counting too few", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "30\n3\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 31 to 34 are never shown"},
    {"an index without numbers", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "x\n"); },
     "QUOTES.IDX:1", finding::error, "Error reading line 1 of index file"},
    {"a last quote beyond the count",
     [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n50\n"); }, "QUOTES.IDX:2",
     finding::error, "not from 0 to the count 34"},
    {"no separator line", [](const scopedtempdir &d) { d.write("QUOTES.TXT", "a\nb\n"); },
     "QUOTES.TXT", finding::error, "no separator line"},
    {"text after the last separator",
     [](const scopedtempdir &d) { d.write("QUOTES.TXT", quotes(2) + "tail\nend\n"); },
     "QUOTES.TXT:5", finding::warning, "2 lines after the last separator"},
    {"an empty quote", [](const scopedtempdir &d) { d.write("QUOTES.TXT", "a\n%\n%\nb\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "empty quote 2"},
    {"a quote of 25 lines",
     [](const scopedtempdir &d) { d.write("QUOTES.TXT", "a\n%\n" + lines(25) + "%\n"); },
     "QUOTES.TXT:3", finding::warning, "lines 23 to 27 are never shown"},
    {"a line of 90 characters",
     [](const scopedtempdir &d) { d.write("QUOTES.TXT", "a\n%\n" + std::string(90, 'w') + "\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "line of 90 characters"},
    {"a line of 300 bytes with a separator inside",
     [](const scopedtempdir &d) {
       d.write("QUOTES.TXT", "a\n%\n" + std::string(254, 'w') + "%" + std::string(45, 'w') + "\n%\n");
     },
     "QUOTES.TXT:3", finding::warning, "taken for a separator line"},
    {"a tab", [](const scopedtempdir &d) { d.write("QUOTES.TXT", "a\tb\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "tab"},
    {"UTF-8", [](const scopedtempdir &d) { d.write("QUOTES.TXT", "x\nna\xc3\xafve\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "iconv -f UTF-8 -t CP437"},
    {"a Ctrl-Z in the middle",
     [](const scopedtempdir &d) { d.write("QUOTES.TXT", quotes(2) + "\x1a" + quotes(3)); },
     "QUOTES.TXT:5", finding::warning, "hides 3 quotes"},
    {"a block taller than the screen",
     [](const scopedtempdir &d) {
       setconfigline(d, 13, "10");
       d.write("QUOTES.TXT", lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning, "does not fit the configured 10 rows"},
    {"a header that the title bar lands on",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(12)); }, "QUOTES.TXT:1",
     finding::warning, "into the header, which draws down to row 12"},
    {"a footer pushed off the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", lines(20)); }, "QUOTES.TXT:1",
     finding::warning, "past the last row 25"},
    {"more than 32767 quotes",
     [](const scopedtempdir &d) {
       std::string many;
       for (int i = 0; i < 32800; i++)
         many += "q\n%\n";
       d.write("QUOTES.TXT", many);
     },
     "QUOTES.TXT", finding::warning, "at most 32767"},
};

void PrintTo(const brokenkit &k, std::ostream *os) { *os << k.what; }

std::string where(const finding &f) {
  return f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "");
}

class Checker : public ::testing::TestWithParam<brokenkit> {};

// Each broken kit gets its finding, at its place; and the promise holds: a
// kit with no error runs, a kit whose reading stops vkn has an error.
TEST_P(Checker, FindsTheFaultAndKeepsThePromise) {
  const brokenkit &k = GetParam();
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  k.change(dir);

  checkreport report;
  {
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    report = checkkit("VKN.CFG");
    std::filesystem::current_path(here);
  }
  bool found = false;
  for (const finding &f : report.findings)
    found |= where(f) == k.where && f.kind == k.kind && f.text.find(k.text) != std::string::npos;
  EXPECT_TRUE(found) << formatreport(report);

  processrun run = runvkn(dir.path(), {});
  if (report.errors() == 0) {
    EXPECT_EQ(run.status, 0) << run.output;
  }
  if (run.status != 0) {
    EXPECT_GT(report.errors(), 0) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(BrokenKits, Checker, ::testing::ValuesIn(kits),
                         [](const ::testing::TestParamInfo<brokenkit> &info) {
                           std::string name;
                           for (const char *p = info.param.what; *p != 0; p++)
                             if (std::isalnum(static_cast<unsigned char>(*p)))
                               name += *p;
                           return name;
                         });

TEST(Vkncheck, ExampleKitIsClean) {
  scopedtempdir dir;
  copykit(dir);
  processrun run = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("VKN.CFG: 0 errors, 0 warnings; 34 quotes; index will be created\n"),
            std::string::npos)
      << run.output;
}

// A stale index is an error at its first line; a recount mends it, and the
// kit then checks clean and runs.
TEST(Vkncheck, RecountMendsAStaleIndex) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.IDX", "40\n7\n");
  processrun stale = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.output.find("QUOTES.IDX:1: error: the index counts 40 quotes"), std::string::npos)
      << stale.output;
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  EXPECT_EQ(dir.read("QUOTES.IDX"), "   34   Number of quote in file\r\n    7   Last quote read\r\n");
  processrun clean = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
  EXPECT_EQ(dir.list().size(), 6u);
}

TEST(Vkncheck, RecountDropsALastBeyondTheCount) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.IDX", "40\n38\n");
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  EXPECT_EQ(dir.read("QUOTES.IDX"), "   34   Number of quote in file\r\n    0   Last quote read\r\n");
}

// --show N writes the very bytes vkn writes for quote N, and touches no file.
TEST(Vkncheck, ShowWritesTheScreenVknWrites) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.IDX", "34\n2\n");
  processrun shown = runvkn(dir.path(), {"--show", "3"}, vkncheck());
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(dir.read("QUOTES.IDX"), "34\n2\n");
  EXPECT_FALSE(dir.exists("QUOTE.ANS"));
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  EXPECT_EQ(shown.output, dir.read("QUOTE.ANS"));
}

TEST(Vkncheck, BadUsageExitsTwo) {
  scopedtempdir dir;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--show"}, {"--show", "x"}, {"--show", "-1"}, {"--bogus"},
        {"a.cfg", "b.cfg"}, {"--show", "1", "--recount"}}) {
    processrun run = runvkn(dir.path(), args, vkncheck());
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_NE(run.output.find("usage: vkncheck"), std::string::npos);
  }
  EXPECT_EQ(runvkn(dir.path(), {"--help"}, vkncheck()).status, 0);
  EXPECT_EQ(runvkn(dir.path(), {"--version"}, vkncheck()).output, std::string("vkncheck (Velkarin) ") + VKN_VERSION + "\n");
}

// Each kind of finding stops after 10, with a note of how many more.
TEST(Vkncheck, TenOfAKindThenANote) {
  scopedtempdir dir;
  copykit(dir);
  std::string many;
  for (int i = 0; i < 25; i++)
    many += "a\tb\n%\n";
  dir.write("QUOTES.TXT", many);
  processrun run = runvkn(dir.path(), {}, vkncheck());
  size_t tabs = 0;
  for (size_t at = 0; (at = run.output.find("warning: tab", at)) != std::string::npos; at++)
    tabs++;
  EXPECT_EQ(tabs, 10u) << run.output;
  EXPECT_NE(run.output.find("QUOTES.TXT:21: note: 15 more like the one above left out"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("VKN.CFG: 0 errors, 25 warnings; 25 quotes"), std::string::npos);
}

// The checker's quotes are the pieces vkn reads, whatever the bytes: the
// same count, the same lines held for each quote, and its warnings about
// lines at the lines a plain reading of every piece finds.
TEST(Vkncheck, QuotesAreThePiecesVknReads) {
  std::mt19937 random(7);
  const std::string units[] = {"%", "\n", "\n", "a", "b", " ", "\r", "\t", "\xc3\xaf", std::string(1, '\0'),
                               "\x1a"};
  for (int round = 0; round < 300; round++) {
    std::string bytes;
    size_t size = random() % (round < 250 ? 2000 : 300000);
    while (bytes.size() < size) {
      const std::string &unit = units[random() % (round % 4 == 0 ? 11 : round % 4 == 1 ? 6 : 10)];
      size_t times = random() % 5 == 0 ? 1 + random() % 300 : 1;
      for (size_t i = 0; i < times; i++)
        bytes += unit;
    }
    scopedtempdir dir;
    copykit(dir);
    dir.write("QUOTES.TXT", bytes);

    textinput in;
    ASSERT_TRUE(in.open(dir.file("QUOTES.TXT").c_str()));
    std::vector<unsigned char> held;
    std::set<std::pair<long, std::string>> expected;
    int lines = 0;
    long line = 1;
    char piece[256];
    for (int n; (n = in.getpiece(piece, 255)) > 0;) {
      long at = line;
      if (piece[n - 1] == '\n')
        line++;
      if (piece[0] == '%') {
        held.push_back(static_cast<unsigned char>(std::min(lines, 20)));
        lines = 0;
        continue;
      }
      lines++;
      std::string text(piece, strnlen(piece, n));
      if (!text.empty() && text.back() == '\n')
        text.pop_back();
      if (text.size() > 78)
        expected.insert({at, "wide"});
      if (std::memchr(piece, '\t', n) != nullptr)
        expected.insert({at, "tab"});
      if (std::string(piece, n).find("\xc3\xaf") != std::string::npos)
        expected.insert({at, "utf8"});
    }
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    checkreport report = checkkit("VKN.CFG");
    std::filesystem::current_path(here);
    ASSERT_EQ(report.held, held) << "round " << round;
    EXPECT_EQ(report.quotes, static_cast<long>(held.size()));
    std::set<std::pair<long, std::string>> found;
    for (const finding &f : report.findings)
      if (f.type == "wide" || f.type == "tab" || f.type == "utf8")
        found.insert({f.line, f.type});
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

// The rows a header takes, as a terminal draws them.
TEST(Rows, LineEndsWrapsPositionsAndClearing) {
  struct {
    std::string bytes;
    long first, last;
  } cases[] = {
      {"", 0, 0},
      {"a\r\nb\r\nc", 1, 3},
      {"a\r\nb\r\n", 1, 2},
      {std::string(80, 'x'), 1, 1},
      {std::string(81, 'x'), 1, 2},
      {"\x1b[5;10Hx", 5, 5},
      {"top\x1b[2J\x1b[3;1Hx", 3, 3},
      {"\x1b[1;34m\xc9\xcd\xbb\r\n\xba \xba\r\n\xc8\xcd\xbc\r\n", 1, 3},
      {"\x1b[10B\x1b[2Ax", 9, 9},
  };
  for (const auto &c : cases) {
    rowspan span = drawnrows(c.bytes, 1);
    EXPECT_EQ(span.first, c.first) << c.bytes;
    EXPECT_EQ(span.last, c.last) << c.bytes;
  }
}

}  // namespace
