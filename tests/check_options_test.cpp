#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>

#include "checkkit.h"
#include "kit.h"
#include "pctext.h"

// vkncheck's options: --recount, which mends a stale index; --show, the
// bytes vkn writes for a quote; --as-bbs and --as-vt, the model's screen
// drawn; and bad usage.

namespace {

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

// While line 12's separator begins lines of text too, the count of the
// quotes is in doubt: a recount before line 12 is mended counts what that
// separator makes, and the count is wrong again once it is. So the
// summary's mend puts line 12 first, and in that order the index comes
// out right.
TEST(Vkncheck, ACountInDoubtOfTheSeparatorIsRecountedOnceLine12IsRight) {
  auto kit = [](const scopedtempdir &dir) {
    copykit(dir);
    setconfigline(dir, 12, " %");
    // a space makes 1 quote of it, "%" 2, which the index counts
    dir.write("QUOTES.TXT", "a\n b\n%\nc\n%\n");
    dir.write("QUOTES.IDX", "2\n0\n");
  };
  auto separator = [](const scopedtempdir &dir) {
    std::string cfg = dir.read("VKN.CFG");
    dir.write("VKN.CFG", cfg.replace(cfg.find("\n %"), 3, "\n%"));
  };
  scopedtempdir inorder, bare;
  kit(inorder);
  const std::string before = runvkn(inorder.path(), {}, vkncheck()).output;
  EXPECT_NE(before.find("QUOTES.IDX:1: error: the index counts 2 quotes, not 1"),
            std::string::npos)
      << before;
  EXPECT_NE(before.find("\n1 index count is not the quote file's while line 12's separator is in "
                        "doubt: make line 12's separator right, then vkncheck --recount counts "
                        "the quotes anew\n"),
            std::string::npos)
      << before;
  EXPECT_EQ(before.find("vkncheck --recount counts the quotes into the index anew"),
            std::string::npos)
      << before;
  separator(inorder);
  EXPECT_EQ(runvkn(inorder.path(), {"--recount"}, vkncheck()).status, 0);
  const processrun mended = runvkn(inorder.path(), {}, vkncheck());
  EXPECT_EQ(mended.status, 0) << mended.output;
  EXPECT_EQ(mended.output.find("index count"), std::string::npos) << mended.output;

  kit(bare);
  EXPECT_EQ(runvkn(bare.path(), {"--recount"}, vkncheck()).status, 0);
  separator(bare);
  const processrun stale = runvkn(bare.path(), {}, vkncheck());
  EXPECT_NE(stale.output.find("QUOTES.IDX:1: error: the index counts 1 quote, not 2: quote 2 is "
                              "never shown (vkncheck --recount mends it)\n"),
            std::string::npos)
      << stale.output;
}

// An empty index vkn cannot read is what --recount mends, as its error
// says; one that holds anything but an index is the sysop's to mend, and a
// recount refuses it, the file kept as it is.
TEST(Vkncheck, RecountMendsAnUnreadableIndex) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.IDX", "");
  EXPECT_EQ(runvkn(dir.path(), {}, vkncheck()).status, 1);
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  processrun clean = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(runvkn(dir.path(), {}).status, 0);

  dir.write("QUOTES.IDX", "abc\r\n");
  EXPECT_EQ(runvkn(dir.path(), {}, vkncheck()).status, 1);
  processrun refused = runvkn(dir.path(), {"--recount"}, vkncheck());
  // the reason line in the C library's text mode on Windows
  refused.output.erase(std::remove(refused.output.begin(), refused.output.end(), '\r'),
                       refused.output.end());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("vkncheck: QUOTES.IDX: the index file does not read as an index\n"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(dir.read("QUOTES.IDX"), "abc\r\n");
}

TEST(Vkncheck, RecountDropsALastBeyondTheCount) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.IDX", "40\n38\n");
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  EXPECT_EQ(dir.read("QUOTES.IDX"), "   34   Number of quote in file\r\n    0   Last quote read\r\n");
}

// What a recount says it wrote: the count in words that fit it.
TEST(Vkncheck, RecountSaysTheCount) {
  const struct {
    int quotes;
    const char *says;
  } cases[] = {{0, "QUOTES.IDX: 0 quotes, last quote shown 0\n"},
               {1, "QUOTES.IDX: 1 quote, last quote shown 0\n"},
               {2, "QUOTES.IDX: 2 quotes, last quote shown 0\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.quotes);
    scopedtempdir dir;
    copykit(dir);
    dir.write("QUOTES.TXT", quotes(c.quotes));
    processrun run = runvkn(dir.path(), {"--recount"}, vkncheck());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, c.says);
  }
}

// A quote file of no quote, where the index counts some (a header named on
// line 5), loses no count: the recount refuses and writes nothing.
TEST(Vkncheck, RecountOfNoQuoteKeepsACountedIndex) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const std::string index = dir.read("QUOTES.IDX");
  setconfigline(dir, 5, "HEADER.ANS");
  processrun run = runvkn(dir.path(), {"--recount"}, vkncheck());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("HEADER.ANS: error: holds no quote, where the index counts 34"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.read("QUOTES.IDX"), index);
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

// What --as-bbs or --as-vt drew, read back cell by cell: SGR sets the
// colours from the first ones, each character is the code page 437 one of
// its UTF-8; no other sequence may come.
std::vector<screencell> drawncells(const std::string &drawn, std::string *fault) {
  std::map<unsigned, unsigned char> cp437;
  for (int b = 0x20; b < 0x100; b++)
    cp437[cp437tounicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
  std::vector<screencell> cells;
  screencell pen;
  for (size_t i = 0; i < drawn.size();) {
    const unsigned char c = static_cast<unsigned char>(drawn[i]);
    if (c == '\n') {
      i++;
      continue;
    }
    if (c == 27) {
      const size_t end = drawn.find_first_not_of("0123456789;", i + 2);
      if (drawn.compare(i, 2, "\x1b[") != 0 || end == std::string::npos || drawn[end] != 'm') {
        *fault = "a sequence other than SGR at byte " + std::to_string(i);
        return cells;
      }
      pen = screencell();
      std::string values = drawn.substr(i + 2, end - i - 2) + ";";
      for (size_t from = 0, semi; (semi = values.find(';', from)) != std::string::npos; from = semi + 1) {
        const int n = semi == from ? 0 : std::stoi(values.substr(from, semi - from));
        if (n == 1)
          pen.bold = true;
        else if (n == 5)
          pen.blink = true;
        else if (n >= 30 && n <= 37)
          pen.fore = static_cast<unsigned char>(n - 30);
        else if (n >= 40 && n <= 47)
          pen.back = static_cast<unsigned char>(n - 40);
      }
      i = end + 1;
      continue;
    }
    const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : 3;
    unsigned code = length == 1 ? c : c & (length == 2 ? 0x1f : 0x0f);
    for (int k = 1; k < length; k++)
      code = code << 6 | (static_cast<unsigned char>(drawn[i + k]) & 0x3f);
    screencell cell = pen;
    cell.character = cp437.count(code) != 0 ? cp437[code] : 0;
    cells.push_back(cell);
    i += length;
  }
  return cells;
}

// --as-bbs and --as-vt draw the model's screen of the quote, each by its
// family's rules: a header line of 80 columns and a line end puts a blank
// row on BBS terminals alone, so the two differ.
TEST(Vkncheck, PreviewsDrawTheModelsScreen) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", "\x1b[1;33;44mtop\r\n" + std::string(80, '\xdb') + "\r\n\x1b[0mnext\r\n");
  const std::string screen = runvkn(dir.path(), {"--show", "3"}, vkncheck()).output;
  std::vector<screencell> drawn[2];
  int i = 0;
  for (const terminalrules *rules : {&bbsrules, &vtrules}) {
    const char *option = rules == &bbsrules ? "--as-bbs" : "--as-vt";
    processrun run = runvkn(dir.path(), {option, "3"}, vkncheck());
    ASSERT_EQ(run.status, 0) << run.output;
    const shownscreen model = showscreen(screen, 25, *rules);
    std::string fault;
    drawn[i] = drawncells(run.output, &fault);
    EXPECT_EQ(fault, "") << option;
    ASSERT_EQ(drawn[i].size(), model.cells.size()) << option;
    size_t differ = 0, first = 0;
    for (size_t at = 0; at < model.cells.size(); at++)
      if (!(drawn[i][at] == model.cells[at]) && differ++ == 0)
        first = at;
    EXPECT_EQ(differ, 0u) << option << ": the first at row " << first / 80 + 1 << ", column "
                          << first % 80 + 1;
#if !defined(_WIN32)
    // a run's environment is set on POSIX only
    runoptions plain = vkncheck();
    plain.environment = {"NO_COLOR=1"};
    const std::string text = runvkn(dir.path(), {option, "3"}, plain).output;
    // the same characters without the colours
    std::string stripped = run.output;
    for (size_t at; (at = stripped.find('\x1b')) != std::string::npos;)
      stripped.erase(at, stripped.find('m', at) + 1 - at);
    EXPECT_EQ(text, stripped) << option;
#endif
    i++;
  }
  EXPECT_FALSE(drawn[0] == drawn[1]);
}

// --show into a pipe writes vkn's screen byte for byte, sequences that act
// unseen and all. On a terminal it keeps the colours and cursor moves, and
// shows such a sequence instead of sending it, in UTF-8.
TEST(Vkncheck, ShowEscapesWhatActsUnseenOnATerminalAlone) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("QUOTES.TXT", "clip\x1b]52;c;eA==\x07 \x1b[1mbold\n%\n");
  dir.write("HEADER.ANS", "\x1b[2J\x1b[H\x1b]0;title\x1b\\head\x1bZ\x05\x1b[?996n\r\n");
  dir.write("QUOTES.IDX", "1\n0\n");
  processrun piped = runvkn(dir.path(), {"--show", "1"}, vkncheck());
  ASSERT_EQ(piped.status, 0);
#if !defined(_WIN32)
  runoptions options = vkncheck();
  options.terminal = true;
  processrun shown = runvkn(dir.path(), {"--show", "1"}, options);
  ASSERT_EQ(shown.status, 0);
#endif
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  std::string screen = dir.read("QUOTE.ANS");
  EXPECT_EQ(piped.output, screen);
#if !defined(_WIN32)
  for (const auto &[sent, escaped] : {std::pair<std::string, std::string>{"\x1b]52;c;eA==\x07",
                                                                          "^[]52;c;eA==^G"},
                                      {"\x1b]0;title\x1b\\", "^[]0;title^[\\"},
                                      {"\x1bZ\x05\x1b[?996n", "^[Z^E^[[?996n"}}) {
    const size_t at = screen.find(sent);
    ASSERT_NE(at, std::string::npos) << sent;
    screen.replace(at, sent.size(), escaped);
  }
  std::string utf8;
  for (char c : screen) {
    char bytes[3];
    utf8.append(bytes, cp437toutf8(static_cast<unsigned char>(c), bytes));
  }
  EXPECT_EQ(shown.output, utf8);
#endif
}

#if defined(VKN_STRACE)
// --show's scratch folder is private from the moment it exists: made with
// mode 700, never narrowed after, as the kernel saw the calls.
TEST(Vkncheck, ShowsScratchFolderIsMadePrivate) {
  scopedtempdir dir, traces;
  copykit(dir);
  runoptions options = vkncheck();
  options.prefix = {VKN_STRACE, "-qq", "-f", "-e", "trace=mkdir,mkdirat,chmod,fchmod,fchmodat",
                    "-o", traces.file("trace")};
  ASSERT_EQ(runvkn(dir.path(), {"--show", "1"}, options).status, 0);
  const std::string trace = readfile(traces.file("trace"));
  EXPECT_NE(trace.find("vkncheck"), std::string::npos) << trace;
  std::istringstream calls(trace);
  for (std::string call; std::getline(calls, call);) {
    if (call.find("vkncheck") == std::string::npos)
      continue;
    EXPECT_EQ(call.find("chmod"), std::string::npos) << call;
    if (call.find("mkdir") != std::string::npos) {
      EXPECT_NE(call.find(", 0700)"), std::string::npos) << call;
    }
  }
}
#endif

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
        {"a.cfg", "b.cfg"}, {"--show", "1", "--recount"}, {"--as-bbs"}, {"--as-vt", "x"},
        {"--as-vt", "1", "--as-bbs", "1"}}) {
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

}  // namespace
