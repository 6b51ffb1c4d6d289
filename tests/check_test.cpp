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
#include "vknfcts.h"

namespace {

// What vkn does with a kit over a round of runs, quote after quote.
enum vkndoes { stops, showsevery, leavesunshown };

struct brokenkit {
  const char *what;
  std::function<void(const scopedtempdir &)> change;
  std::string where;  // FILE or FILE:LINE of the finding
  finding::level kind;
  std::string text;  // a part of its text
  vkndoes does;
  // no fault: no finding at where holds text
  bool none = false;
};

// A new quote file, with no index: the next run counts it.
void quotefile(const scopedtempdir &d, const std::string &text) {
  d.write("QUOTES.TXT", text);
  std::remove(d.file("QUOTES.IDX").c_str());
}

std::string crlfheader(int rows, int width) {
  std::string text;
  for (int i = 0; i < rows; i++)
    text += std::string(width, 'h') + "\r\n";
  return text;
}

const brokenkit kits[] = {
    {"a config line without its value", [](const scopedtempdir &d) { setconfigline(d, 3, "zero"); },
     "VKN.CFG:3", finding::error, "no number on this line, and vkn stops with \"Error reading line 3 of config file\"", stops},
    {"a config file cut short",
     [](const scopedtempdir &d) { d.write("VKN.CFG", d.read("VKN.CFG").substr(0, 40)); },
     "VKN.CFG:1", finding::error, "ends after line 1, without a line end, and vkn stops with \"No line after line 1\"", stops},
    {"no line end after line 13",
     [](const scopedtempdir &d) {
       std::string cfg = d.read("VKN.CFG");
       d.write("VKN.CFG", cfg.substr(0, cfg.size() - 2));
     },
     "VKN.CFG:13", finding::error, "end it with a line end", stops},
    {"an empty separator line",
     [](const scopedtempdir &d) {
       std::string cfg = d.read("VKN.CFG");
       size_t start = 0;
       for (int i = 1; i < 12; i++)
         start = cfg.find('\n', start) + 1;
       d.write("VKN.CFG", cfg.erase(start, cfg.find('\r', start) - start));
     },
     "VKN.CFG:12", finding::error,
     "the line of the separator is empty, so vkn takes its line end for the separator and passes "
     "over the line after it, and vkn stops with \"Error reading line 13 of config file\"",
     stops},
    {"a byte-order mark",
     [](const scopedtempdir &d) { d.write("VKN.CFG", "\xef\xbb\xbf" + d.read("VKN.CFG")); },
     "VKN.CFG:1", finding::error, "save the file without one", stops},
    {"a path over 80 bytes",
     [](const scopedtempdir &d) { setconfigline(d, 5, std::string(90, 'q')); }, "VKN.CFG:5",
     finding::error, "longer than 80 bytes", stops},
    {"a path with a space", [](const scopedtempdir &d) { setconfigline(d, 5, "MY QUOTES.TXT"); },
     "VKN.CFG:5", finding::error,
     "quote file \"MY\" not found: a path ends at its first space, so vkn opens \"MY\" and takes "
     "\"QUOTES.TXT\" for a description (paths are taken from the current folder, ",
     stops},
    {"a screen path with a space", [](const scopedtempdir &d) { setconfigline(d, 9, "MY SCREEN.ANS"); },
     "VKN.CFG:9", finding::warning,
     "the screen file's path ends at its first space, so vkn writes \"MY\" and takes \"SCREEN.ANS\" for a description",
     showsevery},
    {"an index path with a space", [](const scopedtempdir &d) { setconfigline(d, 6, "MY INDEX.IDX"); },
     "VKN.CFG:6", finding::warning, "so vkn writes \"MY\" and takes \"INDEX.IDX\"", showsevery},
    {"an empty separator line, a number after line 13",
     [](const scopedtempdir &d) {
       setconfigline(d, 12, "\r\n25");
       quotefile(d, "a\n\nb\n\n");
     },
     "VKN.CFG:12", finding::warning,
     "the line is empty, so vkn takes its line end, LF, for the separator (quotes end at empty "
     "lines) and line 13's value from the line after it",
     showsevery},
    {"an empty separator line, no empty line to end a quote",
     [](const scopedtempdir &d) { setconfigline(d, 12, "\r\n25"); }, "VKN.CFG:12", finding::error,
     "begins with the separator LF (byte 10)", stops},
    {"a title background out of range", [](const scopedtempdir &d) { setconfigline(d, 1, "9"); },
     "VKN.CFG:1", finding::error, "Invalid background color code", stops},
    {"a quote colour out of range", [](const scopedtempdir &d) { setconfigline(d, 4, "16"); },
     "VKN.CFG:4", finding::error, "Invalid foreground color code", stops},
    {"a colour run on into a letter", [](const scopedtempdir &d) { setconfigline(d, 1, "1l"); },
     "VKN.CFG:1", finding::warning, "runs on into \"l\" with no space between: vkn reads 1",
     showsevery},
    {"a screen height run on into a letter", [](const scopedtempdir &d) { setconfigline(d, 13, "25x"); },
     "VKN.CFG:13", finding::warning, "vkn reads 25", showsevery},
    {"a value after a blank line",
     [](const scopedtempdir &d) {
       setconfigline(d, 3, "\r\n0");
       setconfigline(d, 5, "1x");
     },
     "VKN.CFG:5", finding::warning, "runs on into \"x\" with no space between: vkn reads 1",
     showsevery},
    {"a path with a space after a blank line",
     [](const scopedtempdir &d) {
       setconfigline(d, 3, "\r\n0");
       setconfigline(d, 6, "MY QUOTES.TXT");
     },
     "VKN.CFG:6", finding::error, "a path ends at its first space, so vkn opens \"MY\"", stops},
    {"a value past 16 bits", [](const scopedtempdir &d) { setconfigline(d, 11, "65536"); },
     "VKN.CFG:11", finding::warning,
     "the value 65536 is outside -32768 to 32767: vkn keeps its low 16 bits and reads 0",
     showsevery},
    {"a screen height past 16 bits, after leading zeros",
     [](const scopedtempdir &d) { setconfigline(d, 13, "-00065511"); }, "VKN.CFG:13",
     finding::warning, "the value -00065511 is outside -32768 to 32767: vkn keeps its low 16 bits "
     "and reads 25", showsevery},
    {"the screen file is the quote file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.TXT"); }, "VKN.CFG:9", finding::error,
     "is the quote file", stops},
    {"the screen file is the header file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "HEADER.ANS"); }, "VKN.CFG:9",
     finding::warning, "is the header file: a run would overwrite it, so callers see the screens "
     "before in its place", showsevery},
    {"the screen file is the footer file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "FOOTER.ANS"); }, "VKN.CFG:9",
     finding::warning, "is the footer file", showsevery},
    {"the index is the header file", [](const scopedtempdir &d) { setconfigline(d, 6, "HEADER.ANS"); },
     "VKN.CFG:6", finding::error, "the index file is the header file: a run would overwrite it",
     stops},
    {"the index is the configuration", [](const scopedtempdir &d) { setconfigline(d, 6, "VKN.CFG"); },
     "VKN.CFG:6", finding::error, "is the configuration", stops},
    {"the screen and the index are one file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.IDX"); }, "VKN.CFG:9", finding::error,
     "is the index file", stops},
    {"the screen's folder is missing",
     [](const scopedtempdir &d) { setconfigline(d, 9, "none/QUOTE.ANS"); }, "VKN.CFG:9",
     finding::error, "does not exist", stops},
#if !defined(_WIN32)
    {"a screen link that leads nowhere",
     [](const scopedtempdir &d) { std::filesystem::create_symlink("gone.ANS", d.file("QUOTE.ANS")); },
     "VKN.CFG:9", finding::error, "the screen file \"QUOTE.ANS\" is a link to \"gone.ANS\", which does not exist", stops},
    {"an index link into a missing folder",
     [](const scopedtempdir &d) {
       std::remove(d.file("QUOTES.IDX").c_str());
       std::filesystem::create_symlink("other/IDX", d.file("QUOTES.IDX"));
     },
     "VKN.CFG:6", finding::error, "(nor does its folder \"other\"): every run stops with \"Unable to create index file\"", stops},
    {"a chain of links that ends nowhere",
     [](const scopedtempdir &d) {
       std::filesystem::create_symlink("a", d.file("QUOTE.ANS"));
       std::filesystem::create_symlink("b", d.file("a"));
     },
     "VKN.CFG:9", finding::error, "is a link to \"b\", which does not exist", stops},
    {"a screen link to itself",
     [](const scopedtempdir &d) { std::filesystem::create_symlink("QUOTE.ANS", d.file("QUOTE.ANS")); },
     "VKN.CFG:9", finding::error, "cannot be followed", stops},
#endif
    {"the index's folder is missing",
     [](const scopedtempdir &d) { setconfigline(d, 6, "none/QUOTES.IDX"); }, "VKN.CFG:6",
     finding::error, "does not exist: every run stops with \"Unable to create index file\"", stops},
    {"the index's folder is missing, and no index promised",
     [](const scopedtempdir &d) { setconfigline(d, 6, "none/QUOTES.IDX"); }, "none/QUOTES.IDX",
     finding::note, "no index yet", stops, true},
    {"the index is a folder",
     [](const scopedtempdir &d) {
       std::remove(d.file("QUOTES.IDX").c_str());
       std::filesystem::create_directory(d.file("QUOTES.IDX"));
     },
     "VKN.CFG:6", finding::error, "the index file \"QUOTES.IDX\" is a folder", stops},
    {"the screen file is a folder",
     [](const scopedtempdir &d) { std::filesystem::create_directory(d.file("SCREEN")); setconfigline(d, 9, "SCREEN"); },
     "VKN.CFG:9", finding::error, "the screen file \"SCREEN\" is a folder", stops},
    {"no header", [](const scopedtempdir &d) { std::remove(d.file("HEADER.ANS").c_str()); },
     "VKN.CFG:7", finding::error,
     "header file \"HEADER.ANS\" not found (paths are taken from the current folder, ", stops},
    {"no quote file", [](const scopedtempdir &d) { std::remove(d.file("QUOTES.TXT").c_str()); },
     "VKN.CFG:5", finding::error, "Error opening quote file", stops},
    {"no quote file and no index",
     [](const scopedtempdir &d) {
       std::remove(d.file("QUOTES.TXT").c_str());
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "QUOTES.IDX", finding::note, "no index yet: vkn makes one only from a quote file it can read",
     stops},
    {"an index counting too many", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "40\n32\n"); },
     "QUOTES.IDX:1", finding::error, "stop with \"Selected quote not found in quote file\"", stops},
    {"an index counting too few", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "30\n28\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 31 to 34 are never shown", leavesunshown},
    {"an index counting none", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "0\n0\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 2 to 34 are never shown", leavesunshown},
    {"an index counting none of a one-quote file",
     [](const scopedtempdir &d) {
       d.write("QUOTES.TXT", "only\n%\n");
       d.write("QUOTES.IDX", "0\n0\n");
     },
     "QUOTES.IDX:1", finding::note, "every quote is shown all the same", showsevery},
    {"an index without numbers", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "x\n"); },
     "QUOTES.IDX:1", finding::error, "Error reading line 1 of index file", stops},
    {"an index of no number", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "abc\r\n"); },
     "QUOTES.IDX:1", finding::error,
     "every run stops with \"Error reading line 1 of index file\": vkncheck --recount writes it anew "
     "from the quote file, or delete it",
     stops},
    {"a last quote beyond the count",
     [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n50\n"); }, "QUOTES.IDX:2",
     finding::warning, "beyond the count 34: the next run goes on at quote 1", showsevery},
    {"a last quote of -2", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n-2\n"); },
     "QUOTES.IDX:2", finding::error, "is below 0: the next run stops with", stops},
    {"a last quote below 0", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n-3\n"); },
     "QUOTES.IDX:2", finding::error, "the next 2 runs stop", stops},
    {"no separator line", [](const scopedtempdir &d) { quotefile(d, "a\nb\n"); },
     "VKN.CFG:12", finding::error, "begins with the separator \"%\"", stops},
    {"no separator line, and an index a recount cannot mend",
     [](const scopedtempdir &d) {
       quotefile(d, "a\nb\n");
       d.write("QUOTES.IDX", "34\n32\n");
     },
     "QUOTES.IDX:1", finding::error, "vkncheck --recount mends it", stops, true},
    {"text after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "tail\nend\n"); },
     "QUOTES.TXT:5", finding::warning, "2 lines after the last separator line close no quote and are never shown: end them with a separator line", showsevery},
    {"an empty quote", [](const scopedtempdir &d) { quotefile(d, "a\n%\n%\nb\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "empty quote 2: its separator line follows another", showsevery},
    {"a separator first", [](const scopedtempdir &d) { quotefile(d, "%\na\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "empty quote 1: the file begins with a separator line", showsevery},
    {"a quote of 21 lines",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n" + lines(21) + "%\n"); },
     "QUOTES.TXT:3", finding::warning, "quote 2 has 21 lines: line 23 is never shown", showsevery},
    {"a quote of 25 lines",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n" + lines(25) + "%\n"); },
     "QUOTES.TXT:3", finding::warning, "lines 23 to 27 are never shown", showsevery},
    {"a line of 90 characters",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n" + std::string(90, 'w') + "\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "line of 90 characters", showsevery},
    {"a line of 300 bytes with a separator inside",
     [](const scopedtempdir &d) {
       quotefile(d, "a\n%\n" + std::string(254, 'w') + "%" + std::string(45, 'w') + "\n%\n");
     },
     "QUOTES.TXT:3", finding::warning, "taken for a separator line", showsevery},
    {"a tab", [](const scopedtempdir &d) { quotefile(d, "a\tb\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "tab", showsevery},
    {"UTF-8", [](const scopedtempdir &d) { quotefile(d, "x\nna\xc3\xafve\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "iconv -f UTF-8 -t CP437", showsevery},
    {"code page 437 box drawing with pairs that read as UTF-8",
     [](const scopedtempdir &d) { quotefile(d, "\xda\xc4\xc4\xbf\n%\n\xc9\xcd\xcd\xbb\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "UTF-8", showsevery, true},
    {"an escape", [](const scopedtempdir &d) { quotefile(d, "x\ncls\x1b[2J\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "ESC (byte 27)", showsevery},
    {"an overstrike", [](const scopedtempdir &d) { quotefile(d, "_\x08u_\x08nder\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "BS (byte 8)", showsevery},
    {"a long overstruck line",
     [](const scopedtempdir &d) {
       std::string line;
       for (int i = 0; i < 30; i++)
         line += "_\bX";
       quotefile(d, line + "\n%\n");
     },
     "QUOTES.TXT:1", finding::warning,
     "line of 90 bytes: vkn writes its first 78, which callers see as 26 columns", showsevery},
    {"an overstruck line, centred",
     [](const scopedtempdir &d) { quotefile(d, "_\bu_\bn_\bder\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "the line is centred as if each BS were a column, as 11 columns, where callers see 5 columns",
     showsevery},
    {"a bell", [](const scopedtempdir &d) { quotefile(d, "ring\x07\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "BEL (byte 7)", showsevery},
    {"a NUL", [](const scopedtempdir &d) { quotefile(d, std::string("abc\0def\n%\n", 10)); },
     "QUOTES.TXT:1", finding::warning, "after 3 bytes ends the line for vkn", showsevery},
    {"a Ctrl-Z that hides quotes",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "\x1a" + quotes(3)); },
     "QUOTES.TXT:5", finding::error, "hides 3 quotes", leavesunshown},
    {"a Ctrl-Z before a record",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "\x1aSAUCE00 record"); },
     "QUOTES.TXT:5", finding::note, "closes no quote", showsevery},
    {"a block taller than the screen",
     [](const scopedtempdir &d) {
       setconfigline(d, 13, "10");
       quotefile(d, lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning, "its title bar would go on row -1; it needs a screen height of at least 15", showsevery},
    {"a header that the title bar lands on",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(12)); }, "QUOTES.TXT:1",
     finding::warning, "its block, from row 11, clears the header's text on rows 11 to 12", showsevery},
    {"a footer pushed off the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", lines(20)); }, "QUOTES.TXT:1",
     finding::warning, "the footer, from row 14, runs past the last row 25: the screen scrolls up 9 rows", showsevery},
    {"a header that ends on the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(24)); }, "QUOTES.TXT:1",
     finding::warning,
     "the header ends on the last row 25, so the line end vkn writes after it scrolls the "
     "screen: the screen scrolls up 1 row and loses its top row",
     showsevery},
    {"a block that runs past the last row",
     [](const scopedtempdir &d) {
       setconfigline(d, 13, "10");
       quotefile(d, lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning,
     "its block runs past the last row 10, and the footer after it: the screen scrolls up 12 rows",
     showsevery},
    {"a footer that clears the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[2J\x1b[1;1HFOOTER\r\n"); }, "QUOTES.TXT:3",
     finding::warning, "the footer \"FOOTER.ANS\" (VKN.CFG:8) clears or writes over the text its block shows on rows 11, 13 and 14", showsevery},
    {"more than 32767 quotes",
     [](const scopedtempdir &d) {
       std::string many;
       for (int i = 1; i <= 32800; i++)
         many += std::to_string(i) + "\n%\n";
       d.write("QUOTES.TXT", many);
       d.write("QUOTES.IDX", "32767\n32765\n");
     },
     "QUOTES.TXT:65535", finding::error, "quotes 32768 to 32800 are never shown", leavesunshown},
};

void PrintTo(const brokenkit &k, std::ostream *os) { *os << k.what; }

std::string where(const finding &f) {
  return f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "");
}

// The findings of one kind, each as FILE:LINE: TEXT.
std::vector<std::string> findingsof(const checkreport &report, const std::string &type) {
  std::vector<std::string> found;
  for (const finding &f : report.findings)
    if (f.type == type)
      found.push_back(where(f) + ": " + f.text);
  return found;
}

checkreport checkin(const scopedtempdir &dir) {
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  checkreport report = checkkit("VKN.CFG");
  std::filesystem::current_path(here);
  return report;
}

// The quote file's separator lines as the sysop wrote them, a Ctrl-Z or
// not.
long writtenquotes(const scopedtempdir &dir) {
  if (!dir.exists("QUOTES.TXT"))
    return 0;
  std::string text = "\n" + dir.read("QUOTES.TXT");
  long n = 0;
  for (size_t at = 0; (at = text.find("\n%", at)) != std::string::npos; at++)
    n++;
  return n;
}

// Runs vkn, quotes in turn, until the round comes back to quote 1: it
// stops, or the round ends at the last quote written, or before it.
vkndoes round(const scopedtempdir &dir) {
  const long written = writtenquotes(dir);
  // the index as vkn reads its name
  std::string index = "QUOTES.IDX";
  config cfg;
  textinput f;
  fieldfault fault;
  if (f.open(dir.file("VKN.CFG").c_str()) && readconfig(f, &cfg, &fault))
    index = cfg.indexpath;
  long previous = 0;
  for (int i = 0; i < 50; i++) {
    if (runvkn(dir.path(), {}).status != 0)
      return stops;
    long count, shown;
    // a run that wrote something else over the index: the next one tells
    if (std::sscanf(dir.read(index).c_str(), "%ld%*[^\n]\n%ld", &count, &shown) != 2)
      continue;
    if (shown <= previous)
      return previous >= written ? showsevery : leavesunshown;
    previous = shown;
  }
  return leavesunshown;
}

class Checker : public ::testing::TestWithParam<brokenkit> {};

// Each broken kit gets its finding, at its place; vkn does with it what
// the table says; and the checker's one rule holds both ways: an error
// where vkn stops or leaves a quote unshown, and only there.
TEST_P(Checker, FindsTheFaultAndKeepsThePromise) {
  const brokenkit &k = GetParam();
  scopedtempdir dir;
  copykit(dir);
  // near the end of a round, so that a round is short
  dir.write("QUOTES.IDX", "34\n32\n");
  k.change(dir);

  checkreport report = checkin(dir);
  bool found = false;
  for (const finding &f : report.findings)
    found |= where(f) == k.where && f.kind == k.kind && f.text.find(k.text) != std::string::npos;
  EXPECT_NE(found, k.none) << formatreport(report);

  EXPECT_EQ(round(dir), k.does);
  EXPECT_EQ(report.errors() > 0, k.does != showsevery) << formatreport(report);
}

INSTANTIATE_TEST_SUITE_P(BrokenKits, Checker, ::testing::ValuesIn(kits),
                         [](const ::testing::TestParamInfo<brokenkit> &info) {
                           std::string name;
                           for (const char *p = info.param.what; *p != 0; p++)
                             if (std::isalnum(static_cast<unsigned char>(*p)))
                               name += *p;
                           return name;
                         });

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
            std::vector<std::string>{"QUOTES.TXT:3: the footer, from row 24, runs past the last "
                                     "row 25: the screen scrolls up 1 row and loses its top row"});
}

// A quote line that erases moves the header warning only by the header's
// text it meets: its own line cleared is no fault, a clear screen names
// the header's rows and not the title bar's.
TEST(Vkncheck, ABlockThatErasesNamesTheHeaderRowsOnly) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, "first\nabc\x1b[1K\n%\ncls\x1b[2J\n%\n");
  EXPECT_EQ(findingsof(checkin(dir), "header"),
            std::vector<std::string>{"QUOTES.TXT:4: its block, from row 11, clears the "
                                     "header's text on rows 1 to 4"});
}

// A tab moves a centred line off its centre; without centring it goes to
// the next tab stop, as it does in the sysop's editor.
TEST(Vkncheck, ATabIsAFaultOnlyWhenCentred) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, "a\tb\n%\n");
  for (const char *centred : {"1", "0"}) {
    setconfigline(dir, 11, centred);
    checkreport report = checkin(dir);
    EXPECT_EQ(report.warnings(), centred[0] == '1' ? 1 : 0) << formatreport(report);
  }
}

// Numbers and paths pass over blank lines before them, which moves every
// later value down; a finding of a value stands where the value was
// written, whatever lines of white space come before it.
TEST(Vkncheck, ConfigurationFindingsStandAtTheValuesLine) {
  std::mt19937 random(13);
  scopedtempdir dir;
  copykit(dir);
  std::vector<std::string> lines;
  const std::string original = dir.read("VKN.CFG");
  for (size_t at = 0, end; (end = original.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(original.substr(at, end - at));
  ASSERT_EQ(lines.size(), 13u);
  const int numbers[] = {1, 2, 3, 4, 10, 11, 13};
  for (int round = 0; round < 40; round++) {
    const int faulty = numbers[random() % 7];
    std::string text;
    long line = 0, written = 0;
    for (int field = 1; field <= 13; field++) {
      // the separator is the first byte of its line, blank or not
      for (int blank = field == 12 ? 0 : random() % 3; blank > 0; blank--, line++)
        text += std::string(" \t\v\f", random() % 5) + "\r\n";
      std::string value = lines[field - 1];
      if (field == faulty)
        value.replace(0, value.find(' '), "3x");
      text += value + "\r\n";
      if (field == faulty)
        written = line + 1;
      line++;
    }
    dir.write("VKN.CFG", text);
    checkreport report = checkin(dir);
    std::vector<std::string> found;
    for (const finding &f : report.findings)
      if (f.type == "value")
        found.push_back(where(f));
    EXPECT_EQ(found, std::vector<std::string>{"VKN.CFG:" + std::to_string(written)})
        << text << formatreport(report);
  }
}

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

// An index vkn cannot read is what --recount mends, as its error says.
TEST(Vkncheck, RecountMendsAnUnreadableIndex) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.IDX", "abc\r\n");
  EXPECT_EQ(runvkn(dir.path(), {}, vkncheck()).status, 1);
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  processrun clean = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
}

#if !defined(_WIN32)
// What the system refuses a user: the reason, as vkn gives it, and for a
// folder what every run then does and the mend.
TEST(Vkncheck, RefusalsSayWhyAndWhatToDo) {
  scopedtempdir dir;
  copykit(dir);
  std::filesystem::create_directory(dir.file("ro"));
  setconfigline(dir, 9, "ro/QUOTE.ANS");
  runoptions options = vkncheck();
  options.unprivileged = true;
  namespace fs = std::filesystem;
  fs::permissions(dir.path(), fs::perms::all);
  for (const char *file : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "QUOTES.IDX"})
    if (dir.exists(file))
      fs::permissions(dir.file(file), fs::perms::all);
  fs::permissions(dir.file("FOOTER.ANS"), fs::perms::none);
  const fs::perms readonly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.file("ro"), readonly);
  processrun run = runvkn(dir.path(), {}, options);
  fs::permissions(dir.file("FOOTER.ANS"), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir.file("ro"), fs::perms::owner_all);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("VKN.CFG:8: error: footer file \"FOOTER.ANS\" cannot be opened "
                            "(Permission denied)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("VKN.CFG:9: error: the screen file's folder \"ro\" cannot be written: "
                            "every run stops with \"Error opening output file\" after moving the "
                            "index on; let the user vkn runs as write in it"),
            std::string::npos)
      << run.output;
}
#endif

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

// A quote number outside the file is bad usage that names the count; after
// --, a configuration may begin with a dash.
TEST(Vkncheck, ShowTakesTheQuotesOfTheFileOnly) {
  scopedtempdir dir;
  copykit(dir);
  for (const char *number : {"0", "35", "-1"}) {
    processrun run = runvkn(dir.path(), {"--show", number}, vkncheck());
    EXPECT_EQ(run.status, 2) << number;
    EXPECT_NE(run.output.find(std::string("vkncheck: quote ") + number + ": the quote file holds 34"),
              std::string::npos)
        << run.output;
  }
  dir.write("-kit.cfg", dir.read("VKN.CFG"));
  EXPECT_EQ(runvkn(dir.path(), {"--show", "34", "--", "-kit.cfg"}, vkncheck()).status, 0);
  EXPECT_NE(runvkn(dir.path(), {"--", "-kit.cfg"}, vkncheck()).output.find("-kit.cfg: 0 errors"),
            std::string::npos);
  EXPECT_EQ(runvkn(dir.path(), {"-kit.cfg"}, vkncheck()).status, 2);
}

TEST(Vkncheck, BadUsageExitsTwo) {
  scopedtempdir dir;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--show"}, {"--show", "x"}, {"--bogus"},
        {"a.cfg", "b.cfg"}, {"--show", "1", "--recount"}}) {
    processrun run = runvkn(dir.path(), args, vkncheck());
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_NE(run.output.find("usage: vkncheck"), std::string::npos);
  }
  for (const char *help : {"--help", "-h"}) {
    processrun run = runvkn(dir.path(), {help}, vkncheck());
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_EQ(run.output.rfind("usage: vkncheck", 0), 0u) << help;
  }
  EXPECT_EQ(runvkn(dir.path(), {"--version"}, vkncheck()).output, "vkncheck (Velkarin) " VKN_VERSION "\n");
}

// Each kind of finding stops after 10, with a note of how many more.
TEST(Vkncheck, TenOfAKindThenANote) {
  scopedtempdir dir;
  copykit(dir);
  std::string many;
  // a finding of another kind after the tenth tab, before the eleventh
  for (int i = 0; i < 25; i++)
    many += "a\tb\n" + std::string(i == 9 ? 90 : 0, 'w') + (i == 9 ? "\n" : "") + "%\n";
  dir.write("QUOTES.TXT", many);
  processrun run = runvkn(dir.path(), {}, vkncheck());
  size_t tabs = 0;
  for (size_t at = 0; (at = run.output.find("warning: tab", at)) != std::string::npos; at++)
    tabs++;
  EXPECT_EQ(tabs, 10u) << run.output;
  const size_t note = run.output.find(
      "\nQUOTES.TXT:22: note: 15 more like the one above left out; expand "
      "QUOTES.TXT > QUOTES.TXT.new puts spaces in the place of tabs\n");
  ASSERT_NE(note, std::string::npos) << run.output;
  // it follows the last tab shown
  EXPECT_EQ(run.output.rfind("\nQUOTES.TXT:19: warning: tab", note), run.output.rfind('\n', note - 1))
      << run.output;
  EXPECT_NE(run.output.find("VKN.CFG: 0 errors, 26 warnings; 25 quotes"), std::string::npos);
}

// The checker's quotes are the pieces vkn reads, whatever the bytes: the
// same count, the same lines held for each quote, and its warnings about
// lines at the lines a plain reading of every piece finds.
TEST(Vkncheck, QuotesAreThePiecesVknReads) {
  std::mt19937 random(7);
  const std::string units[] = {"%", "\n", "\n", "a", "b", " ", "\r", "\t", "\xc3\xaf", std::string(1, '\0'),
                               "\x1b", "\x1a"};
  for (int round = 0; round < 300; round++) {
    std::string bytes;
    size_t size = random() % (round < 250 ? 2000 : 300000);
    while (bytes.size() < size) {
      const std::string &unit = units[random() % (round % 4 == 0 ? 12 : round % 4 == 1 ? 6 : 11)];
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
      // what vkn writes of the line: up to a NUL, at most 78 characters
      const size_t nul = strnlen(piece, n);
      if (nul < static_cast<size_t>(n) && nul <= 78)
        expected.insert({at, "nul"});
      if (text.substr(0, 78).find('\x1b') != std::string::npos)
        expected.insert({at, "control"});
    }
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    checkreport report = checkkit("VKN.CFG");
    std::filesystem::current_path(here);
    ASSERT_EQ(report.held, held) << "round " << round;
    EXPECT_EQ(report.quotes, static_cast<long>(held.size()));
    std::set<std::pair<long, std::string>> found;
    for (const finding &f : report.findings)
      if (f.type == "wide" || f.type == "tab" || f.type == "utf8" || f.type == "nul" ||
          f.type == "control")
        found.insert({f.line, f.type});
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

}  // namespace
