// Hostile kits, read errors, full disks, extreme numbers: every run ends in
// order; large files in constant memory, for vkn and for vkncheck.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "emulator.h"
#include "kit.h"
#include "testutil.h"

namespace {

#if defined(_WIN32)
const bool windows = true;
#else
const bool windows = false;
#endif

const std::string fatal = "A fatal error as occured !";
const std::string done = "\xe2\x96\xa0 Done";

// A run that ended by the rules: complete, or stopped by one fatal report.
void expectorderly(const processrun &run, const std::string &what) {
  EXPECT_TRUE(run.status == 0 || run.status == 1) << what << ": status " << run.status;
  bool reported = run.output.find(fatal) != std::string::npos;
  bool finished = run.output.find(done) != std::string::npos;
  EXPECT_EQ(run.status == 0, finished && !reported) << what << "\n" << run.output;
  EXPECT_EQ(run.status == 1, reported && !finished) << what << "\n" << run.output;
}

// A folder where a file belongs does not open, on every platform.
TEST(Robust, FolderWhereAFileBelongs) {
  struct {
    const char *file;
    const char *fctname;
    const char *message;
    bool screenkept;
  } cases[] = {
      {"QUOTES.TXT", "getpos", "Error opening quote file", false},
      {"HEADER.ANS", "makequote", "Error opening header file", true},
      {"FOOTER.ANS", "makequote", "Error opening footer file", true},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    if (c.screenkept) {
      ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    }
    dir.write("QUOTE.ANS", oldscreen());
    std::remove(dir.file(c.file).c_str());
    std::filesystem::create_directory(dir.file(c.file));
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.output.find(fatalreport(c.fctname, c.message)), std::string::npos)
        << run.output;
    EXPECT_EQ(dir.read("QUOTE.ANS"), oldscreen());
    EXPECT_EQ(dir.exists("QUOTES.IDX"), c.screenkept) << c.file;
  }
}

#if defined(__linux__)
// Reading /proc/self/mem from its start fails with EIO. A read error stops
// the run with its own report; no file it had not replaced yet changes.
TEST(Robust, ReadErrorsStopTheRun) {
  const std::string previousindex = "   34   Number of quote in file\r\n    5   Last quote read\r\n";
  const std::string advanced = "   34   Number of quote in file\r\n    6   Last quote read\r\n";
  struct {
    int line;  // the config line that names /proc/self/mem in the place of its file
    bool indexthere;
    const char *fctname;
    const char *message;
    const char *indexafter;  // nullptr: no index
  } cases[] = {
      {5 /* QUOTES.TXT */, false, "getpos", "Error reading quote file", nullptr},
      {5 /* QUOTES.TXT */, true, "makequote", "Error reading quote file", "advanced"},
      {6 /* QUOTES.IDX */, true, "getpos", "Error reading line 1 of index file", "previous"},
      {7 /* HEADER.ANS */, true, "makequote", "Error reading header file", "advanced"},
      {8 /* FOOTER.ANS */, true, "makequote", "Error reading footer file", "advanced"},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, c.line, "/proc/self/mem");
    dir.write("QUOTE.ANS", oldscreen());
    if (c.indexthere)
      dir.write("QUOTES.IDX", previousindex);
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.output.find(fatalreport(c.fctname, c.message)), std::string::npos)
        << run.output;
    EXPECT_EQ(dir.read("QUOTE.ANS"), oldscreen()) << c.message;
    if (c.indexafter == nullptr)
      EXPECT_FALSE(dir.exists("QUOTES.IDX")) << c.message;
    else
      EXPECT_EQ(dir.read("QUOTES.IDX"),
                std::string(c.indexafter) == "advanced" ? advanced : previousindex)
          << c.message;
  }
}

// An index that is there but does not open is kept, never counted anew.
TEST(Robust, IndexThatDoesNotOpenIsKept) {
  scopedtempdir dir;
  copykit(dir);
  std::filesystem::create_directory(dir.file("QUOTES.IDX"));
  processrun run = runvkn(dir.path(), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(fatalreport("getpos", "Error opening index file")), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Creating new index file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("QUOTES.IDX")));
}
#endif

std::string repeat(const std::string &unit, size_t bytes) {
  std::string out;
  out.reserve(bytes + unit.size());
  while (out.size() < bytes)
    out += unit;
  return out;
}

#if !defined(_WIN32)
// Writes unit over and over, to at least bytes, without holding it all: a
// run's peak memory counts the pages it shares with this process at fork.
void writerepeated(const std::string &path, const std::string &unit, size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (size_t n = 0; n < bytes; n += unit.size())
    out.write(unit.data(), static_cast<std::streamsize>(unit.size()));
  ASSERT_TRUE(out.flush());
}
#endif

#if !defined(_WIN32)
std::string readpart(const std::string &path, std::streamoff from, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from, from < 0 ? std::ios::end : std::ios::beg);
  std::string part(size, 0);
  in.read(&part[0], static_cast<std::streamsize>(size));
  part.resize(static_cast<size_t>(in.gcount()));
  return part;
}
#endif

#if !defined(_WIN32)
// 100 MB of quotes and of header take no more memory than a tiny run.
TEST(Robust, LargeFilesInConstantMemory) {
  scopedtempdir tiny;
  copykit(tiny);
  processrun small = runvkn(tiny.path(), {});
  ASSERT_EQ(small.status, 0);

  scopedtempdir dir;
  copykit(dir);
  // 32767 quotes of 50 lines, about 100 MB
  std::string quote = repeat(std::string(62, 'q') + "\r\n", 50 * 64) + "%\r\n";
  writerepeated(dir.file("QUOTES.TXT"), quote, quote.size() * 32767);
  const std::string art = "\x1b[1;34m\xdb\xdb header art \xb0\xb1\xb2\r\n";
  writerepeated(dir.file("HEADER.ANS"), art, 100u << 20);
  dir.write("QUOTES.IDX", "32767\n32766\n");  // the last quote, at the very end

  processrun big = runvkn(dir.path(), {});
  ASSERT_EQ(big.status, 0) << big.output;
  EXPECT_LE(big.maxrsskb, small.maxrsskb + 2048);
  EXPECT_EQ(readpart(dir.file("QUOTE.ANS"), 0, art.size() * 3), art + art + art);
  EXPECT_NE(readpart(dir.file("QUOTE.ANS"), -3000, 3000).find("\x1b[2;0H"),
            std::string::npos);  // a quote of 20 lines

  std::remove(dir.file("QUOTES.IDX").c_str());
  processrun counting = runvkn(dir.path(), {});
  ASSERT_EQ(counting.status, 0);
  EXPECT_LE(counting.maxrsskb, small.maxrsskb + 2048);
  EXPECT_EQ(dir.read("QUOTES.IDX").substr(0, 11), "32767   Num");
}
#endif

#if !defined(_WIN32)
// vkncheck keeps of the configuration only the lines of its values, a
// bounded part of each: long descriptions, lines of white space before a
// value and notes after the last one take no memory, and the report is the
// tiny kit's. An index as large is told for no index by its first bytes.
TEST(Robust, CheckerReadsLargeConfigurationAndIndexInConstantMemory) {
  scopedtempdir tiny;
  copykit(tiny);
  ASSERT_EQ(runvkn(tiny.path(), {}).status, 0);
  processrun small = runvkn(tiny.path(), {"VKN.CFG"}, vkncheck());
  ASSERT_EQ(small.status, 0) << small.output;

  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  // a MB of the unit, written a piece at a time
  auto megabyte = [](std::ofstream &out, char unit) {
    const std::string piece(4096, unit);
    for (int i = 0; i < 256; i++)
      out << piece;
  };
  // over 60 MB each
  auto write = [&](const std::string &path, const std::string &original, int lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::istringstream in(original);
    std::string line;
    for (int n = 1; n <= lines && std::getline(in, line); n++) {
      // lines of white space before the value, where it is no separator
      for (int i = 0; n != 12 && i < 2; i++) {
        megabyte(out, ' ');
        out << "\r\n";
      }
      line.pop_back();
      out << line << ' ';
      megabyte(out, 'd');
      out << "\r\n";
    }
    for (int i = 0; i < 40; i++) {
      megabyte(out, 'n');
      out << "\r\n";
    }
    ASSERT_TRUE(out.flush());
  };
  write(dir.file("VKN.CFG"), dir.read("VKN.CFG"), 13);
  processrun big = runvkn(dir.path(), {"VKN.CFG"}, vkncheck());
  EXPECT_EQ(big.status, 0);
  EXPECT_EQ(big.output, small.output);
  EXPECT_LE(big.maxrsskb, small.maxrsskb + 2048);
  // an index that large is no index of vkn's, which neither vkn nor a
  // recount replaces: told from its first bytes, in the same memory
  // against an index refused alike from a few more bytes than an index
  // holds, which takes the same code (an emulator's memory grows with the
  // code it has run)
  const std::string index = dir.read("QUOTES.IDX");
  dir.write("QUOTES.IDX", index + std::string(5000, 'n') + "\r\n");
  processrun smallindex = runvkn(dir.path(), {"VKN.CFG"}, vkncheck());
  EXPECT_EQ(smallindex.status, 1);
  dir.write("QUOTES.IDX", index);
  write(dir.file("QUOTES.IDX"), dir.read("QUOTES.IDX"), 2);
  processrun bigindex = runvkn(dir.path(), {"VKN.CFG"}, vkncheck());
  EXPECT_EQ(bigindex.status, 1);
  EXPECT_NE(bigindex.output.find("VKN.CFG:18: error: the index file \"QUOTES.IDX\" holds more than "
                                 "4096 bytes: every run stops with \"Error updating index file\"\n"),
            std::string::npos)
      << bigindex.output;
  EXPECT_LE(bigindex.maxrsskb, smallindex.maxrsskb + 2048);
}
#endif

#if !defined(_WIN32)
// AddressSanitizer keeps freed memory back for a while and reserves more
// address space than a limit of it leaves: no measure of a run's memory
// holds with it.
#if defined(__SANITIZE_ADDRESS__)
const bool addresssanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool addresssanitizer = true;
#else
const bool addresssanitizer = false;
#endif
#else
const bool addresssanitizer = false;
#endif

// vkncheck keeps what it shows of each quote only for those an index can
// count: 4 million empty quotes past them take no more memory than 40,000.
TEST(Robust, CheckerCountsQuotesPastTheIndexInConstantMemory) {
  if (addresssanitizer)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory back";
  scopedtempdir few, many;
  copykit(few);
  copykit(many);
  writerepeated(few.file("QUOTES.TXT"), "%\n", 2 * 40000);
  writerepeated(many.file("QUOTES.TXT"), "%\n", 2 * 4000000);
  for (const scopedtempdir *dir : {&few, &many})
    std::remove(dir->file("QUOTES.IDX").c_str());
  const processrun small = runvkn(few.path(), {"VKN.CFG"}, vkncheck());
  const processrun big = runvkn(many.path(), {"VKN.CFG"}, vkncheck());
  EXPECT_EQ(small.status, 1);
  EXPECT_EQ(big.status, 1);
  EXPECT_NE(big.output.find("4,000,000 quotes"), std::string::npos) << big.output;
  EXPECT_LE(big.maxrsskb, small.maxrsskb + 2048);
}

// A kit that needs more memory than the run may have (a footer of 64 MB
// under 48 MB of address space): vkncheck says so on standard error and
// ends with status 1, never an abort. The limit breaks an emulator's own
// start, so not with one.
TEST(Robust, CheckerOutOfMemoryIsAnError) {
  if (addresssanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  if (emulator[0] != nullptr)
    GTEST_SKIP() << "the emulator takes more address space than the limit";
  scopedtempdir dir;
  copykit(dir);
  writerepeated(dir.file("FOOTER.ANS"), "footer line of text\r\n", 64u << 20);
  runoptions limited = vkncheck();
  limited.addresslimit = 48L << 20;
  limited.errorsapart = true;
  const processrun run = runvkn(dir.path(), {"VKN.CFG"}, limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "vkncheck: out of memory\n");
  EXPECT_EQ(run.output, "");
}
#endif

TEST(Robust, ExtremeNumbersEndInOrder) {
  std::string many = repeat("q\n%\n", 40000 * 4);
  struct {
    const char *what;
    std::string index;
    std::string screen;
    std::string quotes;
    bool random = false;
  } cases[] = {
      {"over 32767 quotes", "", "25", many},
      {"index at 32767", "32767\n32767\n", "25", many},
      {"negative last", "34\n-5\n", "25", ""},
      {"negative count", "-5\n-5\n", "25", ""},
      {"negative count, random", "-32768\n0\n", "25", "", true},
      {"screen 0", "", "0", ""},
      {"screen -40", "", "-40", ""},
      {"screen 32767", "", "32767", ""},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, 13, c.screen);
    if (c.random)
      setconfigline(dir, 10, "1");
    if (!c.index.empty())
      dir.write("QUOTES.IDX", c.index);
    if (!c.quotes.empty())
      dir.write("QUOTES.TXT", c.quotes);
    processrun run = runvkn(dir.path(), {});
    expectorderly(run, c.what);
    processrun again = runvkn(dir.path(), {});
    expectorderly(again, c.what);
  }
}

// Every input file replaced by bytes of no format at all.
TEST(Robust, GarbageInEveryInputFile) {
  std::mt19937 random(1992);
  auto bytes = [&](size_t n) {
    std::string out(n, 0);
    for (char &c : out)
      c = static_cast<char>(random());
    return out;
  };
  std::string contents[] = {bytes(3000), std::string(3000, '\0'),
                            std::string(100000, 'x') + "\n" + std::string(100000, '%') + "\n",
                            "\x1a", ""};
  for (const char *file : {"VKN.CFG", "QUOTES.TXT", "QUOTES.IDX", "HEADER.ANS", "FOOTER.ANS"}) {
    for (const std::string &content : contents) {
      scopedtempdir dir;
      copykit(dir);
      ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
      dir.write(file, content);
      processrun run = runvkn(dir.path(), {});
      expectorderly(run, std::string(file) + " of " + std::to_string(content.size()) + " bytes");
    }
  }
}

std::set<std::string> everyscreen() {
  std::set<std::string> screens;
  scopedtempdir dir;
  copykit(dir);
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
    screens.insert(dir.read("QUOTE.ANS"));
  }
  return screens;
}

// Two nodes of a board running the tool at the same moment.
TEST(Robust, TwoRunsAtOnce) {
  const std::set<std::string> screens = everyscreen();
  for (int round = 0; round < 100; round++) {
    scopedtempdir dir;
    copykit(dir);
    if (round % 2 == 1) {
      ASSERT_EQ(runvkn(dir.path(), {}).status, 0);  // the index is there already
    }
    startedrun a = startvkn(dir.path(), {});
    startedrun b = startvkn(dir.path(), {});
    processrun ra = finish(a);
    processrun rb = finish(b);
    expectorderly(ra, "first of two");
    expectorderly(rb, "second of two");
    // Windows may refuse a file to one run while the other replaces it
    if (!windows) {
      EXPECT_EQ(ra.status, 0) << "round " << round << "\n" << ra.output;
      EXPECT_EQ(rb.status, 0) << "round " << round << "\n" << rb.output;
    }
    EXPECT_EQ(screens.count(dir.read("QUOTE.ANS")), 1u) << "round " << round;
    EXPECT_EQ(dir.list().size(), 6u) << "round " << round;
    processrun later = runvkn(dir.path(), {});
    ASSERT_EQ(later.status, 0) << later.output;
  }
}

#if defined(VKN_STRACE)
// A run killed while it writes the screen leaves the previous one: strace
// kills it at its second read of the header, with the new screen begun.
TEST(Robust, KilledRunKeepsThePreviousScreen) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  std::string screen = dir.read("QUOTE.ANS");
  std::string index = dir.read("QUOTES.IDX");
  dir.write("HEADER.ANS", std::string(400000, 'h'));

  runoptions options;
  options.prefix = {VKN_STRACE, "-qq", "-o", "/dev/null", "-P", "HEADER.ANS", "-e", "trace=read",
                    "-e", "inject=read:signal=SIGKILL:when=2"};
  processrun killed = runvkn(dir.path(), {}, options);
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  EXPECT_EQ(dir.read("QUOTE.ANS"), screen);
  EXPECT_NE(dir.read("QUOTES.IDX"), index);  // the rotation had moved on
  bool begun = false;
  for (const std::string &name : dir.list())
    begun |= name.rfind("QUOTE.ANS.vkn~", 0) == 0;
  EXPECT_TRUE(begun) << "killed before the new screen was begun";
}
#endif

#if defined(_WIN32)
// A node showing the screen to a caller holds it open without letting it
// be replaced; the run waits until the node lets go, and gives up when it
// does not within the wait, its temporary file gone and the screen as it
// was.
TEST(Robust, ScreenHeldOpenByAnotherProcessIsReplacedOnceLetGo) {
  struct {
    DWORD held;  // milliseconds
    int status;
  } cases[] = {{1000, 0}, {7000, 1}};
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    const std::string screen = dir.read("QUOTE.ANS");
    const std::vector<std::string> files = dir.list();
    HANDLE held = CreateFileA(dir.file("QUOTE.ANS").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    startedrun run = startvkn(dir.path(), {});
    Sleep(c.held);
    CloseHandle(held);
    processrun done = finish(run);
    EXPECT_EQ(done.status, c.status) << done.output;
    if (c.status == 0) {
      EXPECT_NE(dir.read("QUOTE.ANS"), screen);
    } else {
      EXPECT_NE(done.output.find("Error writing output file"), std::string::npos) << done.output;
      EXPECT_EQ(dir.read("QUOTE.ANS"), screen);
    }
    EXPECT_EQ(dir.list(), files) << c.held;
  }
}
#endif

}  // namespace
