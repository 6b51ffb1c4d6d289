// The configuration reader and initdata's reports.
#include <gtest/gtest.h>

#include <cstring>

#include "testutil.h"
#include "vknfcts.h"

namespace {

// Failing cases are compared with the whole transcript, from the first progress line to the
// message, so anything else printed fails the test.
const std::string header = "\xe2\x96\xa0 Reading configuration data file\n\nA fatal error as occured !\n\n"
                           "Error reported in function: initdata\n"
                           "Error reported by function: ";

std::vector<std::string> goodlines() {
  return {"1            title bar background\n",
          "15           title bar text\n",
          "0            quote background\n",
          "14           quote text\n",
          "QUOTES.TXT   quote file\n",
          "QUOTES.IDX   index file\n",
          "HEADER.ANS   header screen\n",
          "FOOTER.ANS   footer screen\n",
          "QUOTE.ANS    output screen\n",
          "0            random quotes\n",
          "1            centre quotes\n",
          "%            separator\n",
          "25           screen rows\n"};
}

std::string join(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines)
    out += line;
  return out;
}

// The config file with line n (1-based) replaced.
std::string with(int n, const std::string &line) {
  std::vector<std::string> lines = goodlines();
  lines[n - 1] = line;
  return join(lines);
}

std::string without(int from) {
  std::vector<std::string> lines = goodlines();
  lines.resize(from - 1);
  return join(lines);
}

struct readrun {
  consolerun run;
  config cfg;
};

readrun readconfig(const std::string &bytes) {
  scopedtempdir dir;
  dir.write("VKN.CFG", bytes);
  std::string path = dir.file("VKN.CFG");
  readrun r;
  // Filling the struct first makes a field that initdata leaves unset show up as 0x55 bytes. It
  // also gives padding and the unused ends of paths the same value in two runs, which comparing
  // whole configs with memcmp needs.
  std::memset(&r.cfg, 0x55, sizeof r.cfg);
  char *argv[] = {const_cast<char *>("vkn"), path.data(), nullptr};
  r.run = capture([&] { initdata(&r.cfg, 2, argv); });
  return r;
}

TEST(Config, ReadsEveryField) {
  readrun r = readconfig(join(goodlines()));
  ASSERT_EQ(r.run.status, 0) << r.run.transcript;
  EXPECT_EQ(r.run.transcript, "\xe2\x96\xa0 Reading configuration data file\n");
  const config &c = r.cfg;
  EXPECT_EQ(c.titleback, 1);
  EXPECT_EQ(c.titlefore, 15);
  EXPECT_EQ(c.quoteback, 0);
  EXPECT_EQ(c.quotefore, 14);
  EXPECT_STREQ(c.quotepath, "QUOTES.TXT");
  EXPECT_STREQ(c.indexpath, "QUOTES.IDX");
  EXPECT_STREQ(c.headerpath, "HEADER.ANS");
  EXPECT_STREQ(c.footerpath, "FOOTER.ANS");
  EXPECT_STREQ(c.outputpath, "QUOTE.ANS");
  EXPECT_EQ(c.randomquotes, 0);
  EXPECT_EQ(c.centerquotes, 1);
  EXPECT_EQ(c.separator, '%');
  EXPECT_EQ(c.screen, 25);
}

TEST(Config, DosLineEndsAndCtrlZReadTheSame) {
  readrun lf = readconfig(join(goodlines()));
  readrun dos = readconfig(crlf(join(goodlines())) + "\x1a");
  ASSERT_EQ(dos.run.status, 0) << dos.run.transcript;
  EXPECT_EQ(std::memcmp(&lf.cfg, &dos.cfg, sizeof lf.cfg), 0);
}

TEST(Config, LinesAfterThirteenAreNeverRead) {
  readrun r = readconfig(join(goodlines()) + "garbage\n\x01\x02");
  EXPECT_EQ(r.run.status, 0);
}

TEST(Config, ValueVariants) {
  // The word runs on past 80 characters and the field keeps the first 80; the rest of the line
  // must be skipped, or it would be taken for the next field.
  std::string path80(80, 'q');
  readrun longpath = readconfig(with(5, path80 + "rest/of/it   quote file\n"));
  ASSERT_EQ(longpath.run.status, 0);
  EXPECT_EQ(std::string(longpath.cfg.quotepath), path80);

  // The separator is the line's first character as it stands, even a blank, where reading a number
  // passes over blank lines.
  readrun space = readconfig(with(12, " separator is a space\n"));
  ASSERT_EQ(space.run.status, 0);
  EXPECT_EQ(space.cfg.separator, ' ');

  // Numbers are kept in 16 bits: 65537 is 65536 + 1 and wraps to 1, while 65535 below, read as
  // signed, is -1.
  readrun flags = readconfig(with(10, "65537\n"));
  ASSERT_EQ(flags.run.status, 0);
  EXPECT_EQ(flags.cfg.randomquotes, 1);

  readrun big = readconfig(with(13, "65535\n"));
  ASSERT_EQ(big.run.status, 0);
  EXPECT_EQ(big.cfg.screen, -1);
}

TEST(Config, BlankLineBeforeAValueShiftsTheRest) {
  std::vector<std::string> lines = goodlines();
  // The blank line goes before the quote background. Reading a number skips it, so the values
  // still reach their fields, though each stands one line lower.
  lines.insert(lines.begin() + 2, "\n");
  readrun r = readconfig(join(lines));
  ASSERT_EQ(r.run.status, 0) << r.run.transcript;
  EXPECT_EQ(r.cfg.quoteback, 0);
  EXPECT_EQ(r.cfg.screen, 25);

  // Now 13 lines hold 12 values, so field 13 meets the end of the file: the report's number counts
  // fields, not lines of the file.
  lines.pop_back();
  r = readconfig(join(lines));
  EXPECT_EQ(r.run.transcript, header + "Error reading line 13 of config file\n");
}

TEST(Config, EmptyLineTwelveMakesLfTheSeparator) {
  std::vector<std::string> lines = goodlines();
  lines[11] = "\n";
  lines.push_back("24 screen rows, read in place of line 13\n");
  readrun r = readconfig(join(lines));
  ASSERT_EQ(r.run.status, 0) << r.run.transcript;
  EXPECT_EQ(r.cfg.separator, '\n');
  EXPECT_EQ(r.cfg.screen, 24);

  lines.pop_back();
  r = readconfig(join(lines));
  EXPECT_EQ(r.run.transcript, header + "Error reading line 13 of config file\n");
}

TEST(Config, FirstFaultIsReportedWithItsFieldNumber) {
  // Two faults are told apart: a missing or unreadable value is an error reading its line, while a
  // value cut off by the end of the file before its line end gives "No line after". So without(12)
  // fails for want of a separator, but without(12) + "%" has one and lacks only the line end.
  // Ctrl-Z counts as the end of the file, even with a line end after it.
  struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"", "Error reading line 1 of config file"},
      {"\x1a" + join(goodlines()), "Error reading line 1 of config file"},
      {with(1, "blue\n"), "Error reading line 1 of config file"},
      {with(2, "x15\n"), "Error reading line 2 of config file"},
      {with(4, "-\n"), "Error reading line 4 of config file"},
      {without(6), "Error reading line 6 of config file"},
      {without(12), "Error reading line 12 of config file"},
      {with(11, "on\n"), "Error reading line 11 of config file"},
      {with(3, "abc\n"), "Error reading line 3 of config file"},
      {"1", "No line after line 1"},
      {without(6) + "QUOTES.IDX", "No line after line 6"},
      {without(12) + "%", "No line after line 12"},
      {without(13) + "25", "No line after line 13"},
      {without(13) + "25 rows\x1a\n", "No line after line 13"},
  };
  for (const auto &c : cases) {
    readrun r = readconfig(c.bytes);
    EXPECT_EQ(r.run.status, 1);
    EXPECT_EQ(r.run.transcript, header + c.message + "\n") << c.message;
  }
}

TEST(Config, MoreThanOneArgumentIsRefused) {
  config cfg;
  // The count passed includes the program's name, so 3 means two arguments.
  char *argv[] = {const_cast<char *>("vkn"), const_cast<char *>("a"),
                  const_cast<char *>("b"), nullptr};
  consolerun run = capture([&] { initdata(&cfg, 3, argv); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.transcript, header + "Invalid number of arguments\n");
}

TEST(Config, MissingFileIsReported) {
  config cfg;
  char *argv[] = {const_cast<char *>("vkn"), const_cast<char *>("/nonexistent/VKN.CFG"), nullptr};
  consolerun run = capture([&] { initdata(&cfg, 2, argv); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.transcript, header + "Config file not found !\n");
}

TEST(Config, FolderIsNotAConfigFile) {
  scopedtempdir dir;
  config cfg;
  std::string path = dir.path();
  char *argv[] = {const_cast<char *>("vkn"), path.data(), nullptr};
  consolerun run = capture([&] { initdata(&cfg, 2, argv); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.transcript, header + "Config file not found !\n");
}

#if defined(__linux__)
// Reading /proc/self/mem from its start fails with EIO: a read error that
// must not pass for the end of the file.
TEST(Config, ReadErrorIsAReadingError) {
  config cfg;
  char *argv[] = {const_cast<char *>("vkn"), const_cast<char *>("/proc/self/mem"), nullptr};
  consolerun run = capture([&] { initdata(&cfg, 2, argv); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.transcript, header + "Error reading line 1 of config file\n");
}
#endif

}  // namespace
