// The fatal report by code, the outputs it discards, and the heap wrappers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "console.h"
#include "fileio.h"
#include "stdfcts.h"
#include "testutil.h"

namespace {

const std::string opening = "\nA fatal error as occured !\n\n";

TEST(FatalReport, PassingCheckDoesNothing) {
  consolerun run = capture([] { (assert)(1, "f", 0, "text"); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, "");
}

TEST(FatalReport, ReportsByCode) {
  struct {
    const char *fctname;
    std::int16_t code;
    const char *text;
    std::string expected;
  } cases[] = {
      {"initdata", 0, "Config file not found !",
       "Error reported in function: initdata\n"
       "Error reported by function: Config file not found !\n"},
      {"getpos", 0, nullptr, "Error reported in function: getpos\n"},
      {nullptr, 5, "ignored", "Error reported by function: File not found.\n"},
      {"f", 1, nullptr,
       "Error reported in function: f\n"
       "Error reported by function: Not enough memory to instantiate a class on the heap.\n"},
      {"f", 9, nullptr,
       "Error reported in function: f\nError reported by function: Unrecoverable fatal error.\n"},
      {"f", 10, "ignored", "Error reported in function: f\nError reported by function: Undefined\n"},
      {"f", -1, nullptr, "Error reported in function: f\nError reported by function: Undefined\n"},
      {nullptr, 0, nullptr, ""},
  };
  for (const auto &c : cases) {
    consolerun run = capture([&] { (assert)(0, c.fctname, c.code, c.text); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.transcript, opening + c.expected) << "code " << c.code;
  }
}

// The report ends the process without unwinding: the outputs still open are
// dropped by the report itself, so no temporary file is left and the old
// file stays.
TEST(FatalReport, DiscardsTheOpenOutputs) {
  scopedtempdir dir;
  dir.write("QUOTE.ANS", "old");
  textoutput first;
  textoutput second;
  ASSERT_TRUE(first.open(dir.file("QUOTE.ANS").c_str()));
  ASSERT_TRUE(second.open(dir.file("QUOTES.IDX").c_str(), true));
  first.write("new", 3);
  consolerun run = capture([] { (assert)(0, "f", 0, "t"); });
  EXPECT_EQ(run.status, 1);
  // both still alive here, yet gone from the folder
  EXPECT_EQ(dir.list(), std::vector<std::string>{"QUOTE.ANS"});
  EXPECT_EQ(dir.read("QUOTE.ANS"), "old");
  EXPECT_FALSE(first.close());
}

// The lock that runs take turns under is let go by the report itself, not
// left to the end of the process, which DOS and Windows may be slow to
// free it at: another run takes it at once.
TEST(FatalReport, LetsGoOfTheLockHeld) {
  scopedtempdir dir;
  dir.write("QUOTES.TXT", "%\n");
  const std::string quotes = dir.file("QUOTES.TXT");
  const std::string index = dir.file("QUOTES.IDX");
  filelock held;
  ASSERT_TRUE(held.lock(index.c_str(), quotes.c_str()));
  consolerun run = capture([] { (assert)(0, "getpos", 0, "t"); });
  EXPECT_EQ(run.status, 1);
  // held is still alive here, as in a run that the report ends
  filelock next;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(next.lock(index.c_str(), quotes.c_str()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(lockwait / 2));
}

TEST(FatalReport, ShownInLightGrayOnATerminal) {
  consolerun run = capture(
      [] {
        textcolor(14);
        (assert)(0, "f", 0, "t");
      },
      true);
  EXPECT_EQ(run.transcript.find("\x1b[0;37;40m\r\nA fatal error as occured !\r\n\n"), 12u);
}

TEST(Heap, GivesABlockOfTheSizeAskedAndReportsNothing) {
  consolerun run = capture([] {
    auto *block = static_cast<unsigned char *>(getheap(4096));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xa5, 4096);
    freeheap(block);
    freeheap(nullptr);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, "");
}

}  // namespace
