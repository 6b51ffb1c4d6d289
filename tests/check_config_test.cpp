/*
 * Builds damaged configurations out of the example kit and states what the checker must say about
 * them. The table pairs each change with the line, level and text of the finding expected and with
 * what vkn then does; configkits hands it out, and nothing here runs it. The two tests at the end
 * do their own runs. One spreads lines of white space through the configuration and checks where a
 * finding lands, the other names a configuration that will not open and reads the checker's
 * printed output. Both begin with copykit into a fresh folder, as the changes are made to files of
 * the kit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <random>

#include "checkkit.h"
#include "kit.h"

// The configuration room: the thirteen lines as vkn reads them, values
// that read otherwise than written, colours, paths, the separator; and a
// configuration that cannot be opened.

namespace {

// Configuration line line emptied, its line end kept.
void emptyline(const scopedtempdir &d, int line) {
  std::string cfg = d.read("VKN.CFG");
  size_t start = 0;
  for (int i = 1; i < line; i++)
    start = cfg.find('\n', start) + 1;
  // Erasing stops before the CR, so the CR LF stays and the lines after it keep their numbers. The
  // line must have a CR, or the erase would run on.
  d.write("VKN.CFG", cfg.erase(start, cfg.find('\r', start) - start));
}

// The configuration's rows of the broken-kit table (check_kits_test.cpp):
// the change to the example kit, where its finding stands, its level, a
// piece of its text and what vkn does with the kit.
const brokenkit rows[] = {
    {"a config line without its value", [](const scopedtempdir &d) { setconfigline(d, 3, "zero"); },
     "VKN.CFG:3", finding::error, "no number on this line, and vkn stops with \"Error reading line 3 of config file\"", stops},
    {"a config file cut short",
     [](const scopedtempdir &d) { d.write("VKN.CFG", d.read("VKN.CFG").substr(0, 40)); },
     "VKN.CFG:1", finding::error, "ends after line 1 with no line end, and vkn stops with \"No line after line 1\": give it 13 lines, each ended", stops},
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
     "the line is empty: vkn takes LF for the separator, skips the next line and stops with "
     "\"Error reading line 13 of config file\": put it here",
     stops},
    // a number or a path passes over an empty line, and every value after
    // it comes from a line further down
    {"a value line left empty", [](const scopedtempdir &d) { emptyline(d, 2); }, "VKN.CFG:2",
     finding::error,
     "the line is empty: vkn takes value 2 from line 3 on and stops with \"Error reading line 4 "
     "of config file\": put value 2 here",
     stops},
    {"a value line left empty, and a colour of the line after it",
     [](const scopedtempdir &d) { emptyline(d, 2); }, "VKN.CFG:4", finding::error, "color code",
     stops, true},
    {"a path line left empty", [](const scopedtempdir &d) { emptyline(d, 9); }, "VKN.CFG:9",
     finding::error,
     "vkn takes value 9 from line 10 on and stops with \"Error reading line 11 of config file\"",
     stops},
    {"the last line left empty", [](const scopedtempdir &d) { emptyline(d, 13); }, "VKN.CFG:13",
     finding::error,
     "the line is empty: vkn seeks value 13 past the file's end and stops with \"Error reading "
     "line 13 of config file\": put value 13 here",
     stops},
    {"the last line left empty, and no end of the file before it",
     [](const scopedtempdir &d) { emptyline(d, 13); }, "VKN.CFG:13", finding::error,
     "the file ends before", stops, true},
    {"a line of white space, and a value without its number",
     [](const scopedtempdir &d) { setconfigline(d, 3, "  \r\nzero"); }, "VKN.CFG:3",
     finding::error, "white space", stops, true},
    {"a colour out of range before a line without its value",
     [](const scopedtempdir &d) {
       setconfigline(d, 1, "9");
       setconfigline(d, 3, "zero");
     },
     "VKN.CFG:1", finding::error,
     "title bar background 9 is not from 0 to 7: once the rest reads, runs stop with \"Invalid "
     "background color code\" after moving the index on",
     stops},
    {"a byte-order mark",
     [](const scopedtempdir &d) { d.write("VKN.CFG", "\xef\xbb\xbf" + d.read("VKN.CFG")); },
     "VKN.CFG:1", finding::error, "save the file without one", stops},
    {"a path over 80 bytes",
     [](const scopedtempdir &d) { setconfigline(d, 5, std::string(90, 'q')); }, "VKN.CFG:5",
     finding::error, "longer than 80 bytes", stops},
    {"a path with a space", [](const scopedtempdir &d) { setconfigline(d, 5, "MY QUOTES.TXT"); },
     "VKN.CFG:5", finding::error,
     "quote file \"MY\" not found: \"QUOTES.TXT\" after the space reads as a description",
     stops},
    {"an empty separator line, a number after line 13",
     [](const scopedtempdir &d) {
       setconfigline(d, 12, "\r\n25");
       // With LF as the separator, a quote ends at an empty line. The two empty lines here end two
       // quotes, so the finding is a warning; the next row leaves this step out and expects an
       // error.
       quotefile(d, "a\n\nb\n\n");
     },
     "VKN.CFG:12", finding::warning,
     "the line is empty: vkn takes LF for the separator (quotes end at empty lines) and line 13's "
     "value from the next line: put it here",
     showsevery},
    {"an empty separator line, no empty line to end a quote",
     [](const scopedtempdir &d) { setconfigline(d, 12, "\r\n25"); }, "VKN.CFG:12", finding::error,
     "begins with the separator LF (byte 10)", stops},
    {"a separator typed after a space",
     [](const scopedtempdir &d) {
       setconfigline(d, 12, " %");
       // Three lines begin with a space (b, c and d) and one with %, which gives the 3 and the 1
       // in the text expected. Changing these lines changes both counts.
       quotefile(d, "a\n b\n c\n%\n d\n");
     },
     "VKN.CFG:12", finding::warning,
     "the line begins with a blank, so the separator is \" \" (a space): 3 quotes, where \"%\" "
     "after it makes 1; remove the blanks",
     showsevery},
    {"a letter for a separator",
     [](const scopedtempdir &d) {
       setconfigline(d, 12, "x");
       // Two lines begin with x, hence the 2 quotes in the text expected.
       quotefile(d, "a\nx\nb\nx\n");
     },
     "VKN.CFG:12", finding::warning, "the separator \"x\" (this line's first byte) begins lines of text too, each then ending a quote: 2 quotes in all; use a byte such as %", showsevery},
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
     "VKN.CFG:6", finding::error, "\"QUOTES.TXT\" after the space reads as a description", stops},
    {"a value past 16 bits", [](const scopedtempdir &d) { setconfigline(d, 11, "65536"); },
     "VKN.CFG:11", finding::warning,
     "the value 65536 is outside -32768 to 32767: vkn keeps its low 16 bits and reads 0",
     showsevery},
    {"a screen height past 16 bits, after leading zeros",
     [](const scopedtempdir &d) { setconfigline(d, 13, "-00065511"); }, "VKN.CFG:13",
     finding::warning, "the value -00065511 is outside -32768 to 32767: vkn keeps its low 16 bits "
     "and reads 25", showsevery},
    // a line is kept to its first 256 bytes past its blanks, and a long
    // number shown by its first 21 characters
    {"a value of 300 digits",
     [](const scopedtempdir &d) { setconfigline(d, 11, std::string(300, '9')); }, "VKN.CFG:11",
     finding::warning,
     "the value " + std::string(21, '9') + "... is outside -32768 to 32767: vkn keeps its low 16 "
     "bits and reads -1",
     showsevery},
    {"a value of 30 digits, all kept",
     [](const scopedtempdir &d) { setconfigline(d, 11, "-" + std::string(29, '1')); }, "VKN.CFG:11",
     finding::warning,
     "the value -" + std::string(20, '1') + "... is outside -32768 to 32767: vkn keeps its low 16 "
     "bits and reads ",
     showsevery},
    {"a value of 300 digits, all zeros but the last",
     [](const scopedtempdir &d) { setconfigline(d, 11, std::string(299, '0') + "1"); },
     "VKN.CFG:11", finding::warning, "is outside", showsevery, true},
};

}  // namespace

// Returns copies. The rows are built while the program starts, so call this from running code and
// not from another source file's static initialiser, which may run before they exist.
std::vector<brokenkit> configkits() { return {std::begin(rows), std::end(rows)}; }

namespace {

// Numbers and paths pass over blank lines before them, which moves every
// later value down; a finding of a value stands where the value was
// written, whatever lines of white space come before it.
TEST(Vkncheck, ConfigurationFindingsStandAtTheValuesLine) {
  // The fixed seed gives the same 40 rounds each time, so a failing round can be repeated.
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
    // line counts the lines put into text so far, white space included; written is the faulty
    // value's own line, counted from 1. With two blank lines before field 1, line is 2 and written
    // becomes 3.
    long line = 0, written = 0;
    // Up to two lines of white space go before each field but 12. Each holds the first 0 to 4 of
    // the four blank bytes, so some are bare line ends.
    for (int field = 1; field <= 13; field++) {
      // the separator is the first byte of its line, blank or not
      for (int blank = field == 12 ? 0 : random() % 3; blank > 0; blank--, line++)
        text += std::string(" \t\v\f", random() % 5) + "\r\n";
      // In the faulty line only the part before the first space is replaced, which keeps a
      // description after it. Without a space, find gives npos and the whole line becomes 3x.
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
    // Compares the whole list, so a second finding of type "value" fails as surely as one on the
    // wrong line. Findings of other types are passed over.
    EXPECT_EQ(found, std::vector<std::string>{"VKN.CFG:" + std::to_string(written)})
        << text << formatreport(report);
  }
}

// A configuration vkn cannot open is counted as one, with the mend that
// names another, not as a line of it that stops every run.
TEST(Vkncheck, AConfigurationThatCannotBeOpenedIsCountedAsOne) {
  namespace fs = std::filesystem;
  struct {
    const char *what;
    std::function<void(const scopedtempdir &)> make;
    // The part of the report that differs by case, between "error: " and ": vkn stops with".
    std::string says;
    bool unreadable;  // mode 000, checked by a user who cannot read it
  } cases[] = {
      {"no such file", [](const scopedtempdir &) {}, "no such file", false},
      {"a folder", [](const scopedtempdir &d) { fs::create_directory(d.file("NOPE.CFG")); },
       "is a folder, not a file", false},
#if !defined(_WIN32)
      {"mode 000",
       [](const scopedtempdir &d) {
         // The contents are those of the good configuration, so its mode alone keeps it from being
         // opened.
         d.write("NOPE.CFG", d.read("VKN.CFG"));
         // Opens the folder to everyone, so that the other user can reach the file and is refused
         // at the file itself, not on the way to it.
         fs::permissions(d.path(), fs::perms::all);
         fs::permissions(d.file("NOPE.CFG"), fs::perms::none);
       },
       "cannot be opened (Permission denied)", true},
#endif
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
#if !defined(_WIN32)
    // Passes over this one case where a run as another user cannot be had; the other cases still
    // run.
    if (c.unreadable && !unprivilegedskip().empty())
      continue;
#endif
    scopedtempdir dir;
    copykit(dir);
    c.make(dir);
    runoptions options = vkncheck();
    // A privileged user can read a file of mode 000, so that case has to run without privileges.
    options.unprivileged = c.unreadable;
    const processrun run = runvkn(dir.path(), {"NOPE.CFG"}, options);
    EXPECT_EQ(run.status, 1);
    // One search for the joined lines: the finding, the count with its mend, and the totals must
    // follow each other directly and in this order.
    EXPECT_NE(run.output.find("NOPE.CFG: error: " + c.says +
                              ": vkn stops with \"Config file not found !\"\n"
                              "1 configuration cannot be opened: name a configuration file that "
                              "exists and that the user vkn runs as can read\n"
                              "NOPE.CFG: 1 error, 0 warnings; index not checked\n"),
              std::string::npos)
        << run.output;
  }
}

}  // namespace
