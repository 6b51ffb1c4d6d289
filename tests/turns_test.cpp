// The nodes' runs taking turns at one index, and a lock held too long.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "fileio.h"
#include "testutil.h"

// The nodes of a board share one index: their runs take turns at it, each
// under its own configuration and with its own screen file.

namespace {

const int nodes = 20;

std::string nodename(const char *stem, int node, const char *ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d.%s", stem, node, ext);
  return name;
}

// NODE01.CFG to NODE20.CFG: the kit's configuration with a screen file of
// each node's own.
void writenodes(const scopedtempdir &dir) {
  const std::string cfg = dir.read("VKN.CFG");
  for (int node = 1; node <= nodes; node++) {
    std::string own = cfg;
    own.replace(own.find("QUOTE.ANS"), 9, nodename("QUOTE", node, "ANS"));
    dir.write(nodename("NODE", node, "CFG"), own);
  }
}

std::string lastline(int last) {
  char line[40];
  std::snprintf(line, sizeof line, "%5d   Last quote read", last);
  return line;
}

const std::string busy = "Index file still in use by another run";

// Twenty runs started together move the rotation on by exactly twenty, and
// each node shows a quote of its own.
TEST(Turns, NodesAtOnceEachMoveTheRotationOn) {
  struct {
    const char *index;  // nullptr: none yet
    int last;
  } cases[] = {{"34\n3\n", 3 + nodes}, {nullptr, nodes}};
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    writenodes(dir);
    if (c.index != nullptr)
      dir.write("QUOTES.IDX", c.index);
    std::vector<startedrun> started;
    for (int node = 1; node <= nodes; node++)
      started.push_back(startvkn(dir.path(), {nodename("NODE", node, "CFG")}));
    std::set<std::string> screens;
    for (int node = 1; node <= nodes; node++) {
      processrun run = finish(started[node - 1]);
      EXPECT_EQ(run.status, 0) << "node " << node << "\n" << run.output;
      screens.insert(dir.read(nodename("QUOTE", node, "ANS")));
    }
    EXPECT_NE(dir.read("QUOTES.IDX").find(lastline(c.last)), std::string::npos)
        << dir.read("QUOTES.IDX");
    EXPECT_EQ(screens.size(), static_cast<size_t>(nodes));
    // the kit's files and the nodes' own, nothing left behind
    EXPECT_EQ(dir.list().size(), 5u + 2 * nodes);
  }
}

// A lock held past the wait stops the run, and vkncheck's recount, with a
// report and nothing changed; one let go within it is waited for.
TEST(Turns, ALockHeldTooLongStopsTheRun) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const std::string index = dir.read("QUOTES.IDX");
  const std::string screen = dir.read("QUOTE.ANS");
  const std::vector<std::string> files = dir.list();
  filelock holder;
  ASSERT_TRUE(holder.lock(dir.file("QUOTES.IDX").c_str(), dir.file("QUOTES.TXT").c_str()));

  auto start = std::chrono::steady_clock::now();
  startedrun waiting = startvkn(dir.path(), {});
  startedrun recount = startvkn(dir.path(), {"--recount"}, vkncheck());
  processrun run = finish(waiting);
  processrun recounted = finish(recount);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(lockwait));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(fatalreport("getpos", busy)), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Reading index file"), std::string::npos) << run.output;
  EXPECT_EQ(recounted.status, 1) << recounted.output;
  EXPECT_NE(recounted.output.find("QUOTES.IDX: error: in use by another run of vkn"),
            std::string::npos)
      << recounted.output;
  EXPECT_EQ(dir.read("QUOTES.IDX"), index);
  EXPECT_EQ(dir.read("QUOTE.ANS"), screen);
  EXPECT_EQ(dir.list(), files);

  startedrun later = startvkn(dir.path(), {});
  std::this_thread::sleep_for(std::chrono::milliseconds(lockwait / 5));
  holder.unlock();
  processrun done = finish(later);
  EXPECT_EQ(done.status, 0) << done.output;
  EXPECT_NE(dir.read("QUOTES.IDX"), index);
}

#if defined(_WIN32)
// While a node shows the screen to a caller, holding it open for reading
// (and sharing it for reading and writing), the runs wait to replace it.
// Two of them 1.5 s apart: neither takes the other's temporary file, done
// and waiting for the rename, for a leftover, so both end well, the screen
// is one of theirs and nothing is left beside it.
TEST(Turns, TwoRunsWhileANodeShowsTheScreenBothEndWell) {
  scopedtempdir dir, alone;
  for (scopedtempdir *kit : {&dir, &alone}) {
    copykit(*kit);
    ASSERT_EQ(runvkn(kit->path(), {}).status, 0);
  }
  // the screens of the next two quotes
  std::set<std::string> screens;
  for (int run = 0; run < 2; run++) {
    ASSERT_EQ(runvkn(alone.path(), {}).status, 0);
    screens.insert(alone.read("QUOTE.ANS"));
  }
  const std::vector<std::string> files = dir.list();
  HANDLE shown = CreateFileA(dir.file("QUOTE.ANS").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shown, INVALID_HANDLE_VALUE);
  startedrun first = startvkn(dir.path(), {});
  Sleep(1500);
  startedrun second = startvkn(dir.path(), {});
  Sleep(1500);
  CloseHandle(shown);
  for (startedrun *run : {&first, &second}) {
    processrun done = finish(*run);
    EXPECT_EQ(done.status, 0) << done.output;
  }
  EXPECT_EQ(screens.count(dir.read("QUOTE.ANS")), 1u);
  EXPECT_EQ(dir.read("QUOTES.IDX"), alone.read("QUOTES.IDX"));
  EXPECT_EQ(dir.list(), files);
}
#endif

}  // namespace
