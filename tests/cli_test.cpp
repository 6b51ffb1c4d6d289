// Whole runs of the built vkn: console, files, exit status.
#include <gtest/gtest.h>

#include "testutil.h"

namespace {

const std::string banner =
    " VKN 2.0        Velkarin !                             Orla Vintersen  may 1992\n"
    " HOLBRANE       The Lantern Cellar BBS                                 9:999/42\n\n";
const std::string reading = "\xe2\x96\xa0 Reading configuration data file\n";

#if !defined(_WIN32)
runoptions terminalrun() {
  runoptions options;
  options.terminal = true;
  return options;
}
#endif

std::string report(const std::string &message) { return fatalreport("initdata", message); }

TEST(Cli, MissingConfigFileInTheCurrentFolder) {
  scopedtempdir dir;
  runoptions apart;
  // Error output is kept apart so that output can be compared whole; the 14 characters of "vkn:
  // VKN.CFG: " show which file a run without arguments looks for.
  apart.errorsapart = true;
  processrun run = runvkn(dir.path(), {}, apart);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, banner + reading + report("Config file not found !"));
  EXPECT_EQ(run.errors.compare(0, 14, "vkn: VKN.CFG: "), 0) << run.errors;
}

TEST(Cli, TwoArgumentsAreRefused) {
  scopedtempdir dir;
  // Neither file exists, so the message shows that the arguments are counted before a file is
  // opened.
  processrun run = runvkn(dir.path(), {"a.cfg", "b.cfg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, banner + reading + report("Invalid number of arguments"));
}

TEST(Cli, FaultyLineIsNamed) {
  scopedtempdir dir;
  dir.write("my.cfg", "1\n15\nzero\n");
  processrun run = runvkn(dir.path(), {"my.cfg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, banner + reading + report("Error reading line 3 of config file"));
}

#if !defined(_WIN32)
TEST(Cli, TerminalShowsColoursAndTheSquare) {
  scopedtempdir dir;
  // The folder holds no config file, so one failing run covers the cleared screen, both title bars
  // and the fatal report.
  processrun run = runvkn(dir.path(), {}, terminalrun());
  EXPECT_EQ(run.status, 1);
  const std::string &out = run.output;
  EXPECT_EQ(out.find("\x1b[0;37;40m\x1b[H\x1b[2J"), 0u);
  EXPECT_NE(out.find("\x1b[0;1;37;44m\x1b[K VKN 2.0"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;1;37;45m\x1b[K HOLBRANE"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;37;40m\xe2\x96\xa0 Reading configuration data file\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("A fatal error as occured !\r\n"), std::string::npos);
  EXPECT_EQ(out.find("Thank you"), std::string::npos);
}
#endif

}  // namespace

namespace {

TEST(Cli, ExampleKitRotatesThroughItsQuotes) {
  scopedtempdir dir;
  copykit(dir);
  processrun run = runvkn(dir.path(), {});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string m = "\xe2\x96\xa0 ";
  EXPECT_EQ(run.output, banner + reading + "\n" + m + "Creating new index file\n" + m +
                            "Counting quotes in quote file\n\n" + m + "Reading index file\n" + m +
                            "Selecting next quote in quote file\n" + m + "Updating index file\n\n" +
                            m + "Searching for selected quote\n\n" + m +
                            "Creating new ANSI quote file\n" + m + "Merging header file\n" + m +
                            "Writing quote text\n" + m + "Merging footer file\n\n" + m +
                            "Done\n\nThank you for using VELKARIN 2.0 !\n"
                            "Another fine program from HOLBRANE.\n\n");
  EXPECT_EQ(dir.read("QUOTE.ANS"),
            readfile(std::string(VKN_SOURCE_DIR) + "/tests/golden/example-first.ans"));
  std::string first = dir.read("QUOTE.ANS");
  // A SAUCE record follows a Ctrl-Z at the end of an ANSI file; one copied along with the header
  // would land in the middle of the merged screen.
  EXPECT_EQ(first.find('\x1a'), std::string::npos);
  EXPECT_EQ(first.find("SAUCE"), std::string::npos);

  int count = std::stoi(dir.read("QUOTES.IDX"));
  EXPECT_GE(count, 30);
  // The run above showed quote 1, so run i must leave i as the last quote read. With a count of
  // 30, runs 2 to 30 leave 2 to 30 and run 31 wraps round to 1, which is why the screen after the
  // loop must equal the first.
  for (int i = 2; i <= count + 1; i++) {
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    // The index's second line holds the last quote read; std::stoi skips leading blanks and stops
    // at the words after the number.
    int last = std::stoi(dir.read("QUOTES.IDX").substr(dir.read("QUOTES.IDX").find('\n') + 1));
    EXPECT_EQ(last, i > count ? 1 : i);
  }
  EXPECT_EQ(dir.read("QUOTE.ANS"), first);
}

#if !defined(_WIN32)
TEST(Cli, ClosingMessageInYellowOnATerminal) {
  scopedtempdir dir;
  copykit(dir);
  processrun run = runvkn(dir.path(), {}, terminalrun());
  EXPECT_EQ(run.status, 0);
  // The last sequence puts the terminal back to grey on black, so that the yellow does not outlast
  // vkn; nothing may follow it.
  const std::string tail = "\x1b[0;1;33;40mThank you for using VELKARIN 2.0 !\r\n"
                           "Another fine program from HOLBRANE.\r\n\n\x1b[0;37;40m";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}
#endif

}  // namespace

namespace {

#if !defined(_WIN32)
// Under a file-size limit every write fails part-way: the index keeps its
// previous contents and no temporary file is left.
TEST(Cli, FailedIndexWritesKeepThePreviousIndex) {
  scopedtempdir dir;
  copykit(dir);
  runoptions limited;
  // A line such as "    2   Last quote read" alone takes 23 characters, so no index that vkn
  // writes fits in 20 bytes.
  limited.filesizelimit = 20;

  processrun create = runvkn(dir.path(), {}, limited);
  EXPECT_EQ(create.status, 1);
  EXPECT_NE(create.output.find(fatalreport("getpos", "Unable to create index file")), std::string::npos)
      << create.output;
  EXPECT_FALSE(dir.exists("QUOTES.IDX"));

  // The test writes these six bytes itself, without the limit, so the index can be read and the
  // failure comes only at its update.
  const std::string index = "34\n7\n";
  dir.write("QUOTES.IDX", index);
  processrun update = runvkn(dir.path(), {}, limited);
  EXPECT_EQ(update.status, 1);
  EXPECT_NE(update.output.find(fatalreport("getpos", "Error updating index file")), std::string::npos)
      << update.output;
  EXPECT_EQ(dir.read("QUOTES.IDX"), index);
  // QUOTE.ANS is not among them: a failed index update ends the run before the screen is made.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"FOOTER.ANS", "HEADER.ANS", "QUOTES.IDX",
                                                   "QUOTES.TXT", "VKN.CFG"}));
}
#endif

#if !defined(_WIN32)
TEST(Cli, FailedScreenWriteKeepsThePreviousScreen) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  std::string screen = dir.read("QUOTE.ANS");
  runoptions limited;
  // 200 bytes let the index through but not the screen, so the run fails in makequote, after the
  // index has moved on to quote 2.
  limited.filesizelimit = 200;
  processrun run = runvkn(dir.path(), {}, limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(fatalreport("makequote", "Error writing output file")),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.read("QUOTE.ANS"), screen);
  // The kit's four files, the index and the earlier screen: a seventh would be a temporary file
  // left behind.
  EXPECT_EQ(dir.list().size(), 6u);
  // the rotation still moved on
  EXPECT_NE(dir.read("QUOTES.IDX").find("    2   Last quote read"), std::string::npos);
}
#endif

}  // namespace
