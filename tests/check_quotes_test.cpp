#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <utility>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "check-rooms.h"
#include "checkkit.h"
#include "fileio.h"
#include "kit.h"

// The quotes room: the quote file as the pieces vkn reads, its lines and
// quotes, the bytes callers would see, and what lies past the last
// separator.

namespace {

// The quote file's rows of the broken-kit table (check_kits_test.cpp): the
// inputs missing, the quotes and their lines, the bytes callers would see.
const brokenkit rows[] = {
    {"no header", [](const scopedtempdir &d) { std::remove(d.file("HEADER.ANS").c_str()); },
     "VKN.CFG:7", finding::error,
     "header file \"HEADER.ANS\" not found in the current folder, ", stops},
    {"no quote file", [](const scopedtempdir &d) { std::remove(d.file("QUOTES.TXT").c_str()); },
     "VKN.CFG:5", finding::error, "Error opening quote file\", the index moved on", stops},
    {"no quote file and no index, at the configuration",
     [](const scopedtempdir &d) {
       std::remove(d.file("QUOTES.TXT").c_str());
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "VKN.CFG:5", finding::error, "Error opening quote file\", no index made", stops},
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
    // lines that close no quote are never shown: what callers would see of
    // them gets no finding, nor does the end of the file cut short a quote's
    // findings once its separator line closes it
    {"a window title after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "tail \x1b]0;x\x07\n"); },
     "QUOTES.TXT:5", finding::error, "OSC 0", showsevery, true},
    {"a window title after the last separator, and the lines it leaves unshown",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "tail \x1b]0;x\x07\n"); },
     "QUOTES.TXT:5", finding::warning, "1 line after the last separator line closes no quote",
     showsevery},
    {"a window title in the last quote",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "tail \x1b]0;x\x07\n%\n"); },
     "QUOTES.TXT:5", finding::error, "OSC 0, ^[]0;x^G, which sets the window title", passeson},
    {"a wide line after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + std::string(90, 'w') + "\n"); },
     "QUOTES.TXT:5", finding::warning, "callers see", showsevery, true},
    {"a line of 300 bytes after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + std::string(300, 'w') + "\nend"); },
     "QUOTES.TXT:5", finding::warning, "2 lines after the last separator line close no quote",
     showsevery},
    {"a wide line after the last separator, centred",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + std::string(90, 'w') + "\n"); },
     "QUOTES.TXT:5", finding::note, "ESC[0C", showsevery, true},
    {"a bell after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "ring\x07\n"); }, "QUOTES.TXT:5",
     finding::warning, "BEL (byte 7)", showsevery, true},
    {"a tab after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "a\tb\n"); }, "QUOTES.TXT:5",
     finding::warning, "tab", showsevery, true},
    {"a NUL after the last separator",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + std::string("abc\0def\n", 8)); },
     "QUOTES.TXT:5", finding::warning, "NUL", showsevery, true},
    {"a bell in a quote a Ctrl-Z cuts short",
     [](const scopedtempdir &d) { quotefile(d, quotes(2) + "ring\x07\n\x1a\n%\n"); },
     "QUOTES.TXT:5", finding::warning, "BEL (byte 7)", leavesunshown, true},
    {"the longest line, before a longer one after the last separator",
     [](const scopedtempdir &d) {
       quotefile(d, "a\n%\n" + std::string(60, 'w') + "\n%\n" + std::string(70, 't') + "\n");
     },
     "QUOTES.TXT:3", finding::note, "the longest line has 60 characters", showsevery},
    {"the tallest quote, before more lines after the last separator",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\nb\nc\n%\n" + lines(5)); },
     "QUOTES.TXT:3", finding::note, "the tallest quote has 2 lines", showsevery},
    {"an empty quote", [](const scopedtempdir &d) { quotefile(d, "a\n%\n%\nb\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "empty quote 2: its separator line follows another", showsevery},
    {"a separator first", [](const scopedtempdir &d) { quotefile(d, "%\na\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "empty quote 1: the file begins with a separator line", showsevery},
    // vkn passes over the rest of a separator line: its text is never shown
    {"text on a separator line inside a quote",
     [](const scopedtempdir &d) {
       quotefile(d, "The sale ends today:\n%50 off every modem in the shop,\nso hurry in.\n%\n");
     },
     "QUOTES.TXT:2", finding::warning,
     "text after the separator \"%\": vkn never shows it, and quote 1 ends here; indent the line "
     "by a space to keep it",
     showsevery},
    {"a fortune begun on its separator line",
     [](const scopedtempdir &d) {
       quotefile(d, "a\n%\n%DCL-MEM-BAD, bad memory\nVMS-F-PDGERS, pudding between the ears\n%\n");
     },
     "QUOTES.TXT:3", finding::warning,
     "empty quote 2: vkn never shows the text after the \"%\" of its separator line; indent the "
     "line by a space to keep it",
     showsevery},
    {"a fortune begun on its separator line, not a separator line after another",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n%DCL-MEM-BAD, bad memory\nb\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "follows another", showsevery, true},
    // removing line 4, as an empty quote's mend would, would join the
    // fortune to the next quote once line 3 is indented
    {"a separator line after one with text",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n%DCL-MEM-BAD, bad memory\n%\nb\n%\n"); },
     "QUOTES.TXT:4", finding::warning,
     "empty quote 3: its separator line follows line 3, whose text is never shown: indent that "
     "one and keep this one",
     showsevery},
    {"text on the first line, a separator line",
     [](const scopedtempdir &d) { quotefile(d, "%title\na\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "empty quote 1: vkn never shows the text after the \"%\"", showsevery},
    {"blanks after a separator, which hide no text",
     [](const scopedtempdir &d) { quotefile(d, "a\n% \t\r\nb\n%\n"); }, "QUOTES.TXT:2",
     finding::warning, "text after the separator", showsevery, true},
    // the first piece of a long line is a separator line
    {"text on a separator line longer than a piece",
     [](const scopedtempdir &d) { quotefile(d, "a\n%" + std::string(299, 't') + "\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "text after the separator \"%\": vkn never shows it",
     showsevery},
    // its own warning says that the separator begins lines of text
    {"a letter for a separator, at the start of lines of text",
     [](const scopedtempdir &d) {
       setconfigline(d, 12, "x");
       quotefile(d, "a\nxylophone\nb\nx\n");
     },
     "QUOTES.TXT:2", finding::warning, "text after the separator", showsevery, true},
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
    // the reader's first piece of the line is not the line
    {"a line of 400 bytes",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n" + std::string(400, 'w') + "\n%\n"); },
     "QUOTES.TXT:3", finding::warning, "line of more than 254 characters: callers see its first 78",
     showsevery},
    {"a line of 400 bytes, past its 254th",
     [](const scopedtempdir &d) { quotefile(d, "a\n%\n" + std::string(400, 'w') + "\n%\n"); },
     "QUOTES.TXT:3", finding::warning,
     "line of 146 characters that vkn reads from byte 255 of this line: callers see its first 78",
     showsevery},
    {"a tab", [](const scopedtempdir &d) { quotefile(d, "a\tb\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "tab", showsevery},
    {"UTF-8", [](const scopedtempdir &d) { quotefile(d, "x\nna\xc3\xafve\n%\n"); },
     "QUOTES.TXT:2", finding::warning,
     "bytes that read as UTF-8, which callers see as code page 437 characters", showsevery},
    {"code page 437 box drawing with pairs that read as UTF-8",
     [](const scopedtempdir &d) { quotefile(d, "\xda\xc4\xc4\xbf\n%\n\xc9\xcd\xcd\xbb\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "UTF-8", showsevery, true},
    {"an escape", [](const scopedtempdir &d) { quotefile(d, "x\ncls\x1b[2J\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "ESC (byte 27)", showsevery},
    // colour sequences: centring counts their bytes, and a reset drops the
    // colours vkn set for the block (14 on 0 in the example kit)
    {"colours and a reset, centred",
     [](const scopedtempdir &d) { quotefile(d, "A \x1b[1;31mred \x1b[0m word\n%\n"); },
     "QUOTES.TXT:1", finding::warning,
     "the line starts 6 columns left of centre (codes counted) and loses the quote colours "
     "after ESC[0m: ESC[1;33;40m keeps them",
     showsevery},
    {"colours and a reset, not centred",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[1;31mred \x1b[0m word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning,
     "after ESC[0m the line loses the quote colours up to the next colour sequence, later lines "
     "too; put ESC[1;33;40m in its place",
     showsevery},
    {"colours, centred",
     [](const scopedtempdir &d) { quotefile(d, "A \x1b[1;31mred word\n%\n"); }, "QUOTES.TXT:1",
     finding::warning,
     "colour sequences: centring counts their 7 bytes, so the line starts 3 columns left of "
     "centre; line 11 at 0 keeps them",
     showsevery},
    {"colours, centred, not taken for a control byte",
     [](const scopedtempdir &d) { quotefile(d, "A \x1b[1;31mred word\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "ESC (byte 27)", showsevery, true},
    {"colours, not centred, as the sysop meant them",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[1;31mred word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning, "", showsevery, true},
    {"a reset that sets its own colours",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[0;1;33;44mred word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning, "", showsevery, true},
    // the example kit's quote colour, 14, is a bright one
    {"a reset that sets its own colours but not the bright one",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[0;33;40mred word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning, "after ESC[0;33;40m the line loses", showsevery},
    {"a reset with no number",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[mred word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning, "after ESC[m the line loses the quote colours", showsevery},
    {"the default background",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[31;49mred word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning, "after ESC[31;49m the line loses", showsevery},
    // the 0 of 38;5;0 is a colour, black
    {"a colour of 256 that is 0",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "A \x1b[38;5;0mred word\n%\n");
     },
     "QUOTES.TXT:1", finding::warning, "", showsevery, true},
    {"colours and a cursor move",
     [](const scopedtempdir &d) { quotefile(d, "x\n\x1b[1;31mred\x1b[2A\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "ESC (byte 27)", showsevery},
    // vkn writes 78 bytes of a line: a sequence cut there is no colour
    {"colours cut at the 78th byte",
     [](const scopedtempdir &d) { quotefile(d, std::string(75, 'w') + "\x1b[31mred\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "ESC (byte 27)", showsevery},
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
     finding::warning, "; centring counts 11 columns, where callers see 5",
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

}  // namespace

std::vector<brokenkit> quotekits() { return {std::begin(rows), std::end(rows)}; }

namespace {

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

// The checker's quotes are the pieces vkn reads, whatever the bytes: the
// same count, the same lines held for each quote, and its warnings about
// lines at the lines a plain reading of every piece finds, those about what
// callers see only in the lines of a quote a separator line closes.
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
    // those of the quote being read, which stand once a separator closes it
    std::set<std::pair<long, std::string>> quote;
    int lines = 0;
    long line = 1;
    bool linestart = true;
    char piece[256];
    for (int n; (n = in.getpiece(piece, 255)) > 0;) {
      long at = line;
      const bool begins = linestart;
      linestart = piece[n - 1] == '\n';
      if (piece[n - 1] == '\n')
        line++;
      if (piece[0] == '%') {
        // a separator line's text, which vkn passes over, where the line
        // begins with the piece
        if (begins && std::any_of(piece + 1, piece + n,
                                  [](char c) { return static_cast<unsigned char>(c) > ' '; }))
          expected.insert({at, "septext"});
        held.push_back(static_cast<unsigned char>(std::min(lines, 20)));
        expected.insert(quote.begin(), quote.end());
        quote.clear();
        lines = 0;
        continue;
      }
      lines++;
      std::string text(piece, strnlen(piece, n));
      if (!text.empty() && text.back() == '\n')
        text.pop_back();
      if (std::string(piece, n).find("\xc3\xaf") != std::string::npos)
        expected.insert({at, "utf8"});
      // the lines past the 20 shown of a quote reach no caller
      if (lines > 20)
        continue;
      if (text.size() > 78)
        quote.insert({at, "wide"});
      if (std::memchr(piece, '\t', n) != nullptr)
        quote.insert({at, "tab"});
      // what vkn writes of the line: up to a NUL, at most 78 characters
      const size_t nul = strnlen(piece, n);
      if (nul < static_cast<size_t>(n) && nul <= 78)
        quote.insert({at, "nul"});
      if (text.substr(0, 78).find('\x1b') != std::string::npos)
        quote.insert({at, "control"});
    }
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // every finding kept, not only the first of each kind
    checkreport report = checkkit("VKN.CFG", 1L << 30);
    std::filesystem::current_path(here);
    ASSERT_EQ(report.held, held) << "round " << round;
    EXPECT_EQ(report.quotes, static_cast<long>(held.size()));
    std::set<std::pair<long, std::string>> found;
    for (const finding &f : report.findings)
      if (f.type == "wide" || f.type == "tab" || f.type == "utf8" || f.type == "nul" ||
          f.type == "control" || f.type == "septext")
        found.insert({f.line, f.type});
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

}  // namespace

namespace {

// Each finding of the quote room is a line of at most 160 characters,
// its mend included, and so is each of its kinds' counts with their
// mends, on the kits of the table and on a few more, with the kit's
// short paths; the why of each kind is said in vkncheck.1.
TEST(Vkncheck, TheQuoteRoomSpeaksInShortLines) {
  std::vector<brokenkit> kits = quotekits();
  auto more = [&](const char *what, std::function<void(const scopedtempdir &)> change) {
    kits.push_back({what, change, "", finding::warning, "", showsevery});
  };
  more("quote and index swapped", [](const scopedtempdir &d) {
    d.write("QUOTES.IDX", "34\n1\n");
    setconfigline(d, 5, "QUOTES.IDX");
    setconfigline(d, 6, "QUOTES.TXT");
  });
  more("a space for a separator", [](const scopedtempdir &d) {
    std::string cfg = d.read("VKN.CFG");
    cfg.replace(cfg.find("\n%") + 1, 1, " ");
    d.write("VKN.CFG", cfg);
  });
  more("a space for a separator, and no line of text begun with one", [](const scopedtempdir &d) {
    std::string cfg = d.read("VKN.CFG");
    cfg.replace(cfg.find("\n%") + 1, 0, " ");
    d.write("VKN.CFG", cfg);
    quotefile(d, "a\n%\nb\n%\n");
  });
  more("a window title in a quote line",
       [](const scopedtempdir &d) { quotefile(d, "a \x1b]0;a title of some length\x07\n%\n"); });
  more("a centred line of 90 characters",
       [](const scopedtempdir &d) { quotefile(d, std::string(90, 'w') + "\n%\n"); });
  more("an overstruck centred line cut at 78 bytes", [](const scopedtempdir &d) {
    std::string line;
    for (int i = 0; i < 30; i++)
      line += "_\bX";
    quotefile(d, line + "\n%\n");
  });
  more("each control byte", [](const scopedtempdir &d) {
    quotefile(d, "a\x01\x07\x08\x0b\x0c\x1b[2A\x1c\n%\n");
  });
  // and the separator's warning, which the scan makes; a file that cannot
  // be opened is told in the configuration's words
  const std::set<std::string> ours = [] {
    std::set<std::string> types = {"separator"};
    for (size_t i = 0; i < checkrooms::quotekinds.size; i++)
      types.insert(checkrooms::quotekinds.rows[i].words.type);
    types.erase("open");
    return types;
  }();
  static const char *const levels[] = {"error", "warning", "note"};
  for (const brokenkit &k : kits) {
    SCOPED_TRACE(k.what);
    scopedtempdir dir;
    copykit(dir);
    k.change(dir);
    const checkreport report = checkin(dir);
    const std::string text = formatreport(report);
    for (const finding &f : report.findings)
      if (ours.count(f.type) > 0) {
        const std::string line = where(f) + ": " + levels[f.kind] + ": " + f.text;
        EXPECT_LE(line.size(), 160u) << line;
      }
    for (const findingcount &c : report.counts) {
      const long n = c.errors + c.warnings;
      if (n == 0 || ours.count(c.type) == 0 || c.type == "separator")
        continue;
      const findingkind *kind = kindof(c.type);
      const std::string start = "\n" + std::to_string(n) + " " + (n == 1 ? kind->one : kind->many);
      const size_t at = text.find(start + ": ");
      ASSERT_NE(at, std::string::npos) << text;
      const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
      EXPECT_LE(line.size(), 160u) << line;
    }
  }
}

#if !defined(_WIN32)
// A shell line run in dir by the host's own shell, as unprivileged says.
processrun runshell(const std::string &dir, const std::string &line, bool unprivileged) {
  runoptions shell;
  shell.prefix = {"/bin/sh", "-c", line};
  shell.unprivileged = unprivileged;
  return runvkn(dir, {}, shell);
}

// A mend's command writes its copy beside the quote file where the user
// can write the file's folder, else in the current folder (as for a
// collection in a system folder), and runs as the sysop would run it there.
TEST(Vkncheck, AMendWritesItsCopyWhereTheUserCanWrite) {
  const std::string skip = unprivilegedskip();
  if (!skip.empty())
    GTEST_SKIP() << skip;
  namespace fs = std::filesystem;
  const fs::perms readonly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  const struct {
    bool writable;
    const char *command;
    const char *copy;
  } cases[] = {
      {true, "set -C; expand fortunes/computers > fortunes/computers.new",
       "fortunes/computers.new"},
      {false, "set -C; expand fortunes/computers > ./computers.new", "computers.new"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    scopedtempdir dir;
    copykit(dir);
    fs::create_directory(dir.file("fortunes"));
    dir.write("fortunes/computers", "a\tb\n%\n");
    setconfigline(dir, 5, "fortunes/computers");
    // run as nobody, where the tests run as root: the kit readable, its
    // folder writable by all
    fs::permissions(dir.path(), fs::perms::all);
    for (const char *file : {"VKN.CFG", "HEADER.ANS", "FOOTER.ANS", "fortunes/computers"})
      fs::permissions(dir.file(file), fs::perms::all);
    fs::permissions(dir.file("fortunes"), c.writable ? fs::perms::all : readonly);
    runoptions options = vkncheck();
    options.unprivileged = true;
    const processrun check = runvkn(dir.path(), {}, options);
    const std::string summary = "\n1 line holds a tab in a centred quote: " + std::string(c.command) +
                                " puts spaces in the place of tabs\n";
    EXPECT_NE(check.output.find(summary), std::string::npos) << check.output;
    const processrun mend = runshell(dir.path(), c.command, true);
    fs::permissions(dir.file("fortunes"), fs::perms::owner_all);
    EXPECT_EQ(mend.status, 0) << mend.output;
    EXPECT_EQ(dir.exists(c.copy) ? dir.read(c.copy) : "", "a       b\n%\n");
  }
}

// The separator-text mend, as the summary gives it, keeps the text in its
// quote: no such line is left, the quotes are one fewer, and a round of
// vkn's runs shows the text; a separator that sed takes for a pattern
// byte is matched as itself.
TEST(Vkncheck, IndentingASeparatorLineWithTextKeepsItInItsQuote) {
  const struct {
    const char *separator;
    const char *quotes;
    const char *text;
  } cases[] = {
      {"%", "The sale ends today:\n%50 off every modem in the shop,\nso hurry in.\n%\n",
       "%50 off every modem"},
      {"%", "a\n%\n%DCL-MEM-BAD, bad memory\nVMS-F-PDGERS, pudding between the ears\n%\n",
       "%DCL-MEM-BAD, bad memory"},
      {"*", "a\n*\nstars *and more\n*so it goes\nend\n*\n", "*so it goes"},
      {"'", "a\n'\nquoted\n'as said\nend\n'\n", "'as said"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, 12, c.separator);
    quotefile(dir, c.quotes);
    const checkreport before = checkin(dir);
    ASSERT_EQ(findingsof(before, "septext").size(), 1u) << formatreport(before);
    // the command as the summary gives it, up to the copy it writes
    const std::string report = formatreport(before);
    const size_t at = report.find("LC_ALL=C sed '/^");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string mend = report.substr(at, report.find(".new", at) + 4 - at);
    ASSERT_EQ(runshell(dir.path(), mend + " && mv QUOTES.TXT.new QUOTES.TXT", false).status, 0)
        << mend;
    const checkreport after = checkin(dir);
    EXPECT_TRUE(findingsof(after, "septext").empty()) << formatreport(after);
    EXPECT_EQ(after.quotes, before.quotes - 1);
    bool shown = false;
    for (long run = 0; run < after.quotes; run++) {
      ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
      shown = shown || dir.read("QUOTE.ANS").find(c.text) != std::string::npos;
    }
    EXPECT_TRUE(shown);
  }
}
#endif

#if defined(__linux__)
// The same where root too cannot write the folder: the kernel's /proc/self
// holds a quote file of tabbed lines for a separator "V" (VmPeak:, ...).
TEST(Vkncheck, AMendOfAFileInAFolderNoneCanWriteWritesHere) {
  if (access("/proc/self", W_OK) == 0)
    GTEST_SKIP() << "this kernel lets the tests write /proc/self";
  scopedtempdir dir;
  copykit(dir);
  setconfigline(dir, 5, "/proc/self/status");
  setconfigline(dir, 12, "V");
  const std::string text = formatreport(checkin(dir));
  EXPECT_NE(text.find(" in a centred quote: set -C; expand /proc/self/status > ./status.new puts spaces"),
            std::string::npos)
      << text;
}
#endif

}  // namespace
