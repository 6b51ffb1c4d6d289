#include <gtest/gtest.h>

#include "testutil.h"

namespace {

const std::string banner =
    " VKN 2.0        Velkarin !                             Orla Vintersen  may 1992\n"
    " HOLBRANE       The Lantern Cellar BBS                                 9:999/42\n\n";
const std::string reading = "\xe2\x96\xa0 Reading configuration data file\n";

std::string report(const std::string &message) {
  return "\nA fatal error as occured !\n\nError reported in function: initdata\n"
         "Error reported by function: " +
         message + "\n";
}

TEST(Cli, MissingConfigFileInTheCurrentFolder) {
  scopedtempdir dir;
  processrun run = runvkn(dir.path(), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, banner + reading + report("Config file not found !"));
}

TEST(Cli, TwoArgumentsAreRefused) {
  scopedtempdir dir;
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

TEST(Cli, TerminalShowsColoursAndTheSquare) {
  scopedtempdir dir;
  processrun run = runvkn(dir.path(), {}, true);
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

}  // namespace
