#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>

#include "check-rooms.h"
#include "checkkit.h"
#include "kit.h"

// The report of vkncheck: the findings in file and line order, ten of a
// kind, the counts by kind with their mends (each command mend run as the
// sysop would), and the kit's bytes escaped in every message.

namespace {

TEST(Vkncheck, ExampleKitIsClean) {
  scopedtempdir dir;
  copykit(dir);
  processrun run = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("VKN.CFG: 0 errors, 0 warnings; 34 quotes; index will be created\n"),
            std::string::npos)
      << run.output;
}

// The kit's bytes in a message, here a path that holds a window title's
// sequence, are escaped: no control byte reaches the sysop's terminal,
// from vkncheck's report and messages nor from vkn's reason on standard
// error, the other path a clash names included.
TEST(Vkncheck, KitBytesInMessagesAreEscaped) {
#if defined(_WIN32)
  // a byte of the ANSI code page, no control there
  const std::string path = "Q\x1b]0;x\x07\x9b.TXT", shown = "Q^[]0;x^G\x9b.TXT";
#else
  const std::string path = "Q\x1b]0;x\x07\x9b.TXT", shown = "Q^[]0;x^G\\x9B.TXT";
#endif
  struct named {
    bool check;
    std::vector<std::string> args;
    std::string says;
  };
  struct kind {
    const char *what;
    bool clash;
    std::vector<named> runs;
  };
  std::vector<kind> kinds = {
      {"a quote file that is not there", false,
       {{true, {}, shown}, {true, {"--recount"}, shown}, {true, {"--show", "1"}, shown},
        {false, {}, "vkn: " + shown + ": "}}},
  };
#if !defined(_WIN32)
  // no such name on Windows
  kinds.push_back({"the screen file is the quote file by another name", true,
                   {{true, {}, "the screen file is the quote file, " + shown},
                    {false, {}, "vkn: ./" + shown + ": the screen file is the quote file, " + shown + "\n"}}});
#endif
  for (const kind &k : kinds) {
    SCOPED_TRACE(k.what);
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, 5, path);
    if (k.clash) {
      dir.write(path, dir.read("QUOTES.TXT"));
      setconfigline(dir, 9, "./" + path);
    }
    for (const named &n : k.runs) {
      runoptions options = n.check ? vkncheck() : runoptions();
      options.errorsapart = true;
      processrun run = runvkn(dir.path(), n.args, options);
      EXPECT_EQ(run.status, 1);
      std::string all = run.output + run.errors;
#if defined(_WIN32)
      // the C library's text mode on standard error
      for (std::size_t at; (at = all.find("\r\n")) != std::string::npos;)
        all.erase(at, 1);
#endif
      EXPECT_NE(all.find(n.says), std::string::npos) << all;
      for (char c : all)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << all;
    }
  }
}

// The counts by kind count each fault once: a long line and the part of it
// taken for a separator line are two faults of two kinds.
TEST(Vkncheck, ALongLineWithASeparatorInsideCountsOnceAsLong) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, "a\n%\n" + std::string(254, 'w') + "%" + std::string(45, 'w') + "\n%\n");
  const std::string text = formatreport(checkin(dir));
  EXPECT_NE(text.find("\n1 line is longer than 254 bytes: "), std::string::npos) << text;
  EXPECT_NE(text.find("\n1 part of a long line is taken for a separator line: "), std::string::npos)
      << text;
}

// Each kind of finding stops after 10, with a note of how many more at
// the last one shown; the report ends with the errors and warnings
// counted by kind, each with its mend, and the counts are every finding's.
TEST(Vkncheck, TenOfAKindThenTheCountsWithTheirMends) {
  scopedtempdir dir;
  copykit(dir);
  std::string many;
  // 1,216 tabs; a finding of another kind after the tenth tab, before the
  // eleventh
  for (int i = 0; i < 608; i++)
    many += "a\tb\nc\td\n" + std::string(i == 4 ? 90 : 0, 'w') + (i == 4 ? "\n" : "") + "%\n";
  dir.write("QUOTES.TXT", many);
  processrun run = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(run.status, 0);
  size_t tabs = 0;
  for (size_t at = 0; (at = run.output.find("warning: tab", at)) != std::string::npos; at++)
    tabs++;
  EXPECT_EQ(tabs, 10u) << run.output;
  EXPECT_NE(run.output.find("QUOTES.TXT:14: warning: tab: centring counts it as one column\n"
                            "QUOTES.TXT:14: note: 1,206 more like the one above left out, from "
                            "line 17 on\n"
                            "QUOTES.TXT:15: warning: line of 90 characters: callers see its first "
                            "78\n"),
            std::string::npos)
      << run.output;
  const std::string end =
      "QUOTES.IDX: note: no index yet: the next run counts the quotes into a new one\n"
      "1,216 lines hold a tab in a centred quote: set -C; expand QUOTES.TXT > QUOTES.TXT.new puts "
      "spaces in the place of tabs\n"
      "1 line is wider than 78 characters: set -C; fold -s -w 78 QUOTES.TXT > QUOTES.TXT.new "
      "breaks them at spaces, each break a line more\n"
      "VKN.CFG: 0 errors, 1,217 warnings; 608 quotes; index will be created\n";
  ASSERT_GE(run.output.size(), end.size());
  EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end) << run.output;
}

// The findings stand in file order, each file's by line, whatever order
// the rooms find them in: the configuration's values are checked before
// its colours, and its outputs before the header and the footer; the notes
// of those left out stand at the last one shown.
TEST(Vkncheck, FindingsStandInFileAndLineOrder) {
  scopedtempdir dir;
  copykit(dir);
  setconfigline(dir, 13, "25x");
  setconfigline(dir, 1, "9");
  setconfigline(dir, 9, "MY SCREEN.ANS");
  std::remove(dir.file("FOOTER.ANS").c_str());
  dir.write("HEADER.ANS", "\xef\xbb\xbf" + dir.read("HEADER.ANS"));
  std::string many;
  for (int i = 0; i < 12; i++)
    many += "a\tb\n" + std::string(i == 9 ? 90 : 0, 'w') + (i == 9 ? "\n" : "") + "ring\x07\n%\n";
  dir.write("QUOTES.TXT", many);
  // as vkn writes it: a hand-made one beside a missing footer reads as
  // lines 6 and 8 swapped
  dir.write("QUOTES.IDX", "40   Number of quote in file\n7   Last quote read\n");
  const std::string output = runvkn(dir.path(), {}, vkncheck()).output;
  const std::vector<std::string> files = {"VKN.CFG", "QUOTES.TXT", "QUOTES.IDX", "HEADER.ANS"};
  std::pair<long, long> last = {0, 0};
  std::set<std::string> seen;
  int findings = 0;
  for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = output.substr(at, end - at);
    const size_t level = line.find(": ");
    if (level == std::string::npos ||
        (line.find(": error: ") != level && line.find(": warning: ") != level &&
         line.find(": note: ") != level))
      continue;
    const std::string place = line.substr(0, level);
    const size_t colon = place.find(':');
    const std::string file = place.substr(0, colon);
    const long rank = std::find(files.begin(), files.end(), file) - files.begin();
    const std::pair<long, long> here = {
        rank, colon == std::string::npos ? 0 : std::stol(place.substr(colon + 1))};
    EXPECT_LE(last, here) << line << "\n" << output;
    last = here;
    seen.insert(file);
    findings++;
  }
  EXPECT_EQ(seen, std::set<std::string>(files.begin(), files.end())) << output;
  EXPECT_GT(findings, 25) << output;
}

// Every kind of finding has one row, in one room's table: the words the
// summary counts it by and its mend, under a type of its own that kindof
// finds. The rooms add a finding by its kind, whatever passes it on, so
// these are all the kinds they make.
TEST(Vkncheck, EveryKindOfFindingHasItsMend) {
  using checkrooms::kind;
  std::map<int, int> rows;
  std::set<std::string> types;
  for (const checkrooms::kindtable *room : checkrooms::roomkinds)
    for (size_t i = 0; i < room->size; i++) {
      const findingkind &words = room->rows[i].words;
      rows[static_cast<int>(room->rows[i].id)]++;
      EXPECT_TRUE(types.insert(words.type).second) << words.type << " has two rows";
    }
  for (int k = 0; k < static_cast<int>(kind::end); k++) {
    EXPECT_EQ(rows[k], 1) << "kind " << k << " of enum class kind";
    const findingkind *row = checkrooms::rowof(static_cast<kind>(k));
    ASSERT_NE(row, nullptr) << "kind " << k << " of enum class kind";
    EXPECT_TRUE(*row->type != 0 && *row->one != 0 && *row->many != 0 && *row->mend != 0)
        << row->type;
    EXPECT_EQ(kindof(row->type), row) << row->type;
  }
  // and no row of a kind that is none
  EXPECT_EQ(rows.size(), static_cast<size_t>(kind::end));
}

#if defined(_WIN32)
// Windows files have no owner and mode a sysop sets, nor sticky folders:
// no mend a summary gives speaks of them.
TEST(Vkncheck, NoMendSpeaksOfOwnersAndModesOnWindows) {
  for (const checkrooms::kindtable *room : checkrooms::roomkinds)
    for (size_t i = 0; i < room->size; i++) {
      const std::string mend = room->rows[i].words.mend;
      for (const char *word : {"owner", "mode", "sticky", "own file"})
        EXPECT_EQ(mend.find(word), std::string::npos) << room->rows[i].words.type << ": " << mend;
    }
}
#endif

#if !defined(_WIN32)
// A shell line run in dir by the host's own shell, not by the emulator of
// a cross build: the words runvkn puts after it (the emulator, the
// program) are only the shell's unused $0 and $@.
processrun runshell(const std::string &dir, const std::string &line) {
  runoptions shell;
  shell.prefix = {"/bin/sh", "-c", line};
  return runvkn(dir, {}, shell);
}

// A name the sysop's shell would read otherwise stands in a mend's command
// as one word, quoted, and one that begins with "-" as a path, not as an
// option: the command, run as given, writes the copy and nothing else,
// and never over a file that is there.
TEST(Vkncheck, AMendsCommandTakesTheFilesNameAsOneWord) {
  for (const std::string name : {"q;touch${IFS}PWNED;.txt", "q$(touch${IFS}PWNED).txt",
                                 "q'it's'.txt", "-n"}) {
    SCOPED_TRACE(name);
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, 5, name);
    dir.write(name, "a\tb\n%\n");
    const std::string report = formatreport(checkin(dir));
    const size_t at = report.find("set -C; expand ");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string mend = report.substr(at, report.find(".new", at) + 4 - at);
    const std::string copy = (name[0] == '-' ? "./" : "") + name + ".new";
    // a file there already, the kit's or another's, is never written over
    dir.write(copy, "the sysop's\n");
    EXPECT_NE(runshell(dir.path(), mend).status, 0) << mend;
    EXPECT_EQ(dir.read(copy), "the sysop's\n") << mend;
    std::remove(dir.file(copy).c_str());
    ASSERT_EQ(runshell(dir.path(), mend).status, 0) << mend;
    EXPECT_FALSE(dir.exists("PWNED")) << mend;
    EXPECT_EQ(dir.read(copy), "a       b\n%\n") << mend;
  }
}

// The mend a kind's count gives, run as the sysop would in the kit's
// folder (its output then put in the file's place), leaves the file with
// no finding of that kind and every other byte as it was.
TEST(Vkncheck, EachCommandMendMendsItsKind) {
  struct mended {
    const char *type;
    std::string file;   // where the bytes go: the end of the quote file, else the header's start
    std::string bytes;  // a line of a quote
    std::string after;  // that line once mended
  } cases[] = {
      {"tab", "QUOTES.TXT", "a\tb", "a       b"},
      {"utf8", "QUOTES.TXT", "caf\xc3\xa9", "caf\x82"},
      {"nul", "QUOTES.TXT", std::string("nul\0byte", 8), "nulbyte"},
      {"control", "QUOTES.TXT", "bell\x07 here", "bell here"},
      {"control", "QUOTES.TXT", "a\b_b \xdb\b_", "_b _"},
      // a VT byte moves the line no row up, nor a separator line with it
      {"control", "QUOTES.TXT", "two\vthree", "twothree"},
      // nothing of a sequence left behind as text
      {"control", "QUOTES.TXT", "now \x1b[2Ared\x1b[1B", "now red"},
      {"sgr", "QUOTES.TXT", "now \x1b[1;31mred\x1b[0m", "now red"},
      {"sgr", "QUOTES.TXT", "\x1b[m\x1b[38;5;200mpink", "pink"},
      {"wide", "QUOTES.TXT", std::string(70, 'x') + " " + std::string(20, 'y'),
       std::string(70, 'x') + " \n" + std::string(20, 'y')},
      {"long", "QUOTES.TXT", std::string(200, 'x') + " " + std::string(100, 'y'),
       std::string(78, 'x') + "\n" + std::string(78, 'x') + "\n" + std::string(44, 'x') + " \n" +
           std::string(78, 'y') + "\n" + std::string(22, 'y')},
      {"ctrlz", "QUOTES.TXT", "a\x1a" "b", "ab"},
      {"bom", "HEADER.ANS", "\xef\xbb\xbf", ""},
  };
  for (const mended &c : cases) {
    SCOPED_TRACE(c.type + (": " + printable(c.bytes)));
    scopedtempdir dir;
    copykit(dir);
    const std::string old = dir.read(c.file);
    const bool quote = c.file == "QUOTES.TXT";
    dir.write(c.file, quote ? old + c.bytes + "\n%\n" : c.bytes + old);
    const findingkind *kind = kindof(c.type);
    ASSERT_NE(kind, nullptr);
    std::string mend = kind->mend;
    // the kit's folder can be written: the copy stands beside the file
    for (const char *place : {"{file}", "{copy}"})
      for (size_t at; (at = mend.find(place)) != std::string::npos;)
        mend.replace(at, 6, c.file);
    const std::string before = runvkn(dir.path(), {}, vkncheck()).output;
    ASSERT_NE(before.find(mend), std::string::npos) << before;
    // the command: up to the new file it writes
    const size_t out = mend.find("> " + c.file + ".");
    ASSERT_NE(out, std::string::npos) << mend;
    const size_t end = mend.find(' ', out + 2);
    const std::string made = mend.substr(out + 2, end - out - 2);
    const processrun run =
        runshell(dir.path(), mend.substr(0, end) + " && mv " + made + " " + c.file);
    ASSERT_EQ(run.status, 0) << mend << "\n" << run.output;
    const std::string now = dir.read(c.file);
    EXPECT_EQ(now.substr(0, old.size()) == old, true) << mend;
    EXPECT_EQ(now.substr(std::min(old.size(), now.size())), quote ? c.after + "\n%\n" : "")
        << mend;
    const std::string report = runvkn(dir.path(), {}, vkncheck()).output;
    EXPECT_EQ(report.find(kind->one + std::string(":")), std::string::npos) << report;
    EXPECT_EQ(report.find(kind->many + std::string(":")), std::string::npos) << report;
  }
}

// What the fold mend warns of happens: a quote of 20 lines with a wide one
// grows past 20 once folded, and vkncheck names it then.
TEST(Vkncheck, FoldingAWideLineMakesItsQuoteTaller) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, lines(19) + std::string(60, 'x') + " " + std::string(60, 'y') + "\n%\n");
  const std::string before = runvkn(dir.path(), {}, vkncheck()).output;
  ASSERT_NE(before.find("warning: line of 121 characters"), std::string::npos) << before;
  ASSERT_EQ(before.find("taller than 20"), std::string::npos) << before;
  ASSERT_EQ(
      runshell(dir.path(), "fold -s -w 78 QUOTES.TXT > QUOTES.TXT.new && mv QUOTES.TXT.new QUOTES.TXT")
          .status,
      0);
  const std::string after = runvkn(dir.path(), {}, vkncheck()).output;
  EXPECT_EQ(after.find("wider than 78"), std::string::npos) << after;
  EXPECT_NE(after.find("QUOTES.TXT:1: warning: quote 1 has 21 lines: line 21 is never shown"),
            std::string::npos)
      << after;
}
#endif

}  // namespace
