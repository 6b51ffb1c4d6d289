/*
 * Runs two programs, vkn and vkncheck, on temporary copies of an example kit that has been damaged
 * in a known way, and compares what the checker reports with what vkn then does. The largest part
 * is a table of damaged kits driven through one parameterised test: copy the kit, write an index
 * near the end of its round, apply the change, check it, then run vkn until its round of quotes
 * closes. The remaining tests cover the report's order, counts and mends, the recount, show and
 * preview options, permissions, and the sequences that act on a terminal. Some call the checker in
 * this process, which needs the working folder switched to the kit because its paths are relative,
 * and others start the programs and compare exit status and output. Expected row, line and column
 * numbers are worked out from the example kit of 34 quotes and 25 rows, so a change to that kit
 * moves them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "check-rooms.h"
#include "check.h"
#include "pctext.h"
#include "fileio.h"
#include "kit.h"
#include "testutil.h"
#include "vknfcts.h"

namespace {

// What vkn does with a kit over a round of runs, quote after quote:
// passeson, it shows every quote, and with them a sequence that acts on
// the caller's terminal unseen; fitsnoblock, it shows every quote, on a
// screen that no block fits.
enum vkndoes { stops, showsevery, leavesunshown, passeson, fitsnoblock };

struct brokenkit {
  // Names the row in failure output and, with all but its letters and digits dropped, becomes the
  // test's name, so two rows must differ in more than spaces and punctuation.
  const char *what;
  // Runs after the kit is copied and the index "34, 32" is written, so it may overwrite or remove
  // either. A change that replaces the quotes has to deal with that index too, since it still
  // counts 34.
  std::function<void(const scopedtempdir &)> change;
  std::string where;  // FILE or FILE:LINE of the finding
  // The level is part of the match: the right words at the right place as a warning do not satisfy
  // a row that asks for an error.
  finding::level kind;
  // Matched as a substring, so an empty text matches whatever finding has the same place and
  // level. Rows with none set use that to say that no error at all stands on the line.
  std::string text;  // a part of its text
  // Also fixes whether the report may hold errors: every value but showsevery demands at least
  // one, and showsevery demands none, whatever other findings the kit gets.
  vkndoes does;
  // no fault: no finding at where holds text
  bool none = false;
};

// A new quote file, with no index: the next run counts it.
void quotefile(const scopedtempdir &d, const std::string &text) {
  // The index has to go with the old quotes: its count of 34 would otherwise add a count error to
  // nearly every small quote file. The result of the removal is not looked at, so a kit without an
  // index is fine. A row that wants an index of its own must write it after this call.
  d.write("QUOTES.TXT", text);
  std::remove(d.file("QUOTES.IDX").c_str());
}

// Configuration line line emptied, its line end kept.
void emptyline(const scopedtempdir &d, int line) {
  std::string cfg = d.read("VKN.CFG");
  size_t start = 0;
  for (int i = 1; i < line; i++)
    start = cfg.find('\n', start) + 1;
  // Erases up to the carriage return and not past it, so the "\r\n" stays and the file keeps its
  // number of lines. The line must end in "\r\n" for the length to come out right.
  d.write("VKN.CFG", cfg.erase(start, cfg.find('\r', start) - start));
}

// Builds a header of plain rows with DOS line ends, the last row included: 8 rows of 60 make 8
// times 62, or 496 bytes.
std::string crlfheader(int rows, int width) {
  std::string text;
  for (int i = 0; i < rows; i++)
    text += std::string(width, 'h') + "\r\n";
  return text;
}

// Each row is one test. Lines are counted in the file as it stands after the change, from 1, so a
// value pushed down by a blank line is looked for at its new line. The 16-bit rows can be worked
// by hand: 65536 keeps low bits of 0, 65570 less 65536 is 34, and -65511 plus 65536 is 25, the
// height the kit has anyway, which is why those kits still show every quote.
const brokenkit kits[] = {
    {"a config line without its value", [](const scopedtempdir &d) { setconfigline(d, 3, "zero"); },
     "VKN.CFG:3", finding::error, "no number on this line, and vkn stops with \"Error reading line 3 of config file\"", stops},
    {"a config file cut short",
     [](const scopedtempdir &d) { d.write("VKN.CFG", d.read("VKN.CFG").substr(0, 40)); },
     "VKN.CFG:1", finding::error, "ends after line 1, without a line end, and vkn stops with \"No line after line 1\"", stops},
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
     "the line of the separator is empty, so vkn takes its line end for the separator and passes "
     "over the line after it, and vkn stops with \"Error reading line 13 of config file\"",
     stops},
    // a number or a path passes over an empty line, and every value after
    // it comes from a line further down
    {"a value line left empty", [](const scopedtempdir &d) { emptyline(d, 2); }, "VKN.CFG:2",
     finding::error,
     "the line is empty, so vkn passes over it and takes value 2 from line 3, and each later "
     "value from a line further down: it seeks value 4 on line 5, and vkn stops with \"Error "
     "reading line 4 of config file\": put value 2 on it",
     stops},
    {"a value line left empty, and a colour of the line after it",
     [](const scopedtempdir &d) { emptyline(d, 2); }, "VKN.CFG:4", finding::error, "color code",
     stops, true},
    {"a path line left empty", [](const scopedtempdir &d) { emptyline(d, 9); }, "VKN.CFG:9",
     finding::error,
     "it seeks value 11 on line 12, and vkn stops with \"Error reading line 11 of config file\"",
     stops},
    {"the last line left empty", [](const scopedtempdir &d) { emptyline(d, 13); }, "VKN.CFG:13",
     finding::error,
     "the line is empty, so vkn passes over it and seeks value 13 past the end of the file, and "
     "vkn stops with \"Error reading line 13 of config file\"",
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
     "title bar background 9 is not from 0 to 7: once vkn reads the configuration to its end, "
     "every run stops with \"Invalid background color code\" after moving the index on",
     stops},
    {"a byte-order mark",
     [](const scopedtempdir &d) { d.write("VKN.CFG", "\xef\xbb\xbf" + d.read("VKN.CFG")); },
     "VKN.CFG:1", finding::error, "save the file without one", stops},
    {"a path over 80 bytes",
     [](const scopedtempdir &d) { setconfigline(d, 5, std::string(90, 'q')); }, "VKN.CFG:5",
     finding::error, "longer than 80 bytes", stops},
    {"a path with a space", [](const scopedtempdir &d) { setconfigline(d, 5, "MY QUOTES.TXT"); },
     "VKN.CFG:5", finding::error,
     "quote file \"MY\" not found: a path ends at its first space, so vkn opens \"MY\" and takes "
     "\"QUOTES.TXT\" for a description (paths are taken from the current folder, ",
     stops},
    {"a screen path with a space", [](const scopedtempdir &d) { setconfigline(d, 9, "MY SCREEN.ANS"); },
     "VKN.CFG:9", finding::warning,
     "the screen file's path ends at its first space, so vkn writes \"MY\" and takes \"SCREEN.ANS\" for a description",
     showsevery},
    {"an index path with a space", [](const scopedtempdir &d) { setconfigline(d, 6, "MY INDEX.IDX"); },
     "VKN.CFG:6", finding::warning, "so vkn writes \"MY\" and takes \"INDEX.IDX\"", showsevery},
    {"an empty separator line, a number after line 13",
     [](const scopedtempdir &d) {
       setconfigline(d, 12, "\r\n25");
       // With a line feed for the separator, each empty line closes a quote, so this file holds
       // two: "a" and "b".
       quotefile(d, "a\n\nb\n\n");
     },
     "VKN.CFG:12", finding::warning,
     "the line is empty, so vkn takes its line end, LF, for the separator (quotes end at empty "
     "lines) and line 13's value from the line after it",
     showsevery},
    {"an empty separator line, no empty line to end a quote",
     [](const scopedtempdir &d) { setconfigline(d, 12, "\r\n25"); }, "VKN.CFG:12", finding::error,
     "begins with the separator LF (byte 10)", stops},
    {"a separator typed after a space",
     [](const scopedtempdir &d) {
       // The first byte of the line is the separator, here the space and not the percent sign.
       setconfigline(d, 12, " %");
       // Lines that begin with a space close quotes here: " b" closes "a", " c" closes an empty
       // quote and " d" closes the quote that holds "%". That makes 3, where "%" would close just
       // one.
       quotefile(d, "a\n b\n c\n%\n d\n");
     },
     "VKN.CFG:12", finding::warning,
     "the separator is the first byte of this line, \" \" (a space), and every line of "
     "\"QUOTES.TXT\" that begins with it ends a quote: it makes 3 quotes of the file, where "
     "\"%\" at the start of the line makes 1 quote of it",
     showsevery},
    {"a separator typed after a space, and an index counting the quotes it makes",
     [](const scopedtempdir &d) {
       // The space is the separator in force, so what the index should count depends on a line
       // that is itself in doubt.
       setconfigline(d, 12, " %");
       // Both readings give 2 quotes: the space closes at " b" and " d", the percent sign at its
       // two lines. So the index is short by one whichever separator is meant.
       quotefile(d, "a\n b\n%\nc\n d\n%\n");
       // Written after quotefile, which removes the index. It counts 1 quote of 2 and says quote 1
       // was the last, so every run comes back to quote 1 and the round ends with quote 2 unshown.
       d.write("QUOTES.IDX", "1\n1\n");
     },
     "QUOTES.IDX:1", finding::error,
     "the index counts 1 quote, the quote file holds 2: quote 2 is never shown (once "
     "line 12 is right, vkncheck --recount mends it)",
     leavesunshown},
    {"a screen file that is a file of the board's, not a screen",
     [](const scopedtempdir &d) { d.write("QUOTE.ANS", "\x1b[2J\x1b[HBULLETIN 1\r\n"); },
     "VKN.CFG:9", finding::error,
     "the screen file \"QUOTE.ANS\" is no screen of vkn's: every run stops with \"Error opening "
     "output file\" before it writes anything, and the file stays as it is",
     stops},
    {"lines 5 and 6 swapped, the index's line",
     [](const scopedtempdir &d) {
       setconfigline(d, 5, "QUOTES.IDX");
       setconfigline(d, 6, "QUOTES.TXT");
     },
     "VKN.CFG:6", finding::error,
     "the index file \"QUOTES.TXT\" holds quotes, not an index; lines 5 and 6 may be swapped: "
     "every run stops with \"Error updating index file\" before it writes anything",
     stops},
    {"lines 5 and 6 swapped, the quotes' line",
     [](const scopedtempdir &d) {
       // Same swap, seen from the quote file's line: the file it names reads as an index.
       setconfigline(d, 5, "QUOTES.IDX");
       setconfigline(d, 6, "QUOTES.TXT");
     },
     "VKN.CFG:5", finding::error,
     "the quote file \"QUOTES.IDX\" is an index, not quotes (and the index file \"QUOTES.TXT\" "
     "holds quotes: lines 5 and 6 look swapped)",
     stops},
    {"lines 6 and 7 swapped",
     [](const scopedtempdir &d) {
       setconfigline(d, 6, "HEADER.ANS");
       setconfigline(d, 7, "QUOTES.IDX");
     },
     "VKN.CFG:6", finding::error,
     "the index file \"HEADER.ANS\" holds control bytes, as ANSI art does, not an index; lines 6 "
     "and 7 may be swapped",
     stops},
    {"a screen path naming the configuration of another node",
     [](const scopedtempdir &d) {
       d.write("NODE2.CFG", d.read("VKN.CFG"));
       setconfigline(d, 9, "NODE2.CFG");
     },
     "VKN.CFG:9", finding::error,
     "the screen file \"NODE2.CFG\" is a configuration, not a screen of vkn's: every run stops "
     "with \"Error opening output file\" before it writes anything, and the file stays as it is",
     stops},
    {"a screen file that vkn wrote",
     [](const scopedtempdir &d) { ASSERT_EQ(runvkn(d.path(), {}).status, 0); }, "VKN.CFG:9",
     finding::warning, "title bar", showsevery, true},
    {"a letter for a separator",
     [](const scopedtempdir &d) {
       // A letter is accepted as a separator but is likely to begin a line of text, which is why
       // the row expects a warning and a round that still shows every quote.
       setconfigline(d, 12, "x");
       // Two lines "x" close two quotes. There is no line starting with a percent sign here, so
       // the count of written quotes is 0 and the round passes as soon as it comes back.
       quotefile(d, "a\nx\nb\nx\n");
     },
     "VKN.CFG:12", finding::warning, "\"x\", and every line of \"QUOTES.TXT\" that begins with it ends a quote: it makes 2 quotes of the file: make line 12 begin with a byte that begins no line of a quote", showsevery},
    {"a screen height of 0",
     [](const scopedtempdir &d) { setconfigline(d, 13, "0"); }, "VKN.CFG:13", finding::error,
     "a screen height of 0 rows leaves no room for a block, which takes 4 rows for a quote of one "
     "line (its title bar, a blank row, the line and the row under it): for every quote of a line "
     "or more, vkn writes the title bar's row as a number below 0, such as ESC[-1;0H",
     fitsnoblock},
    {"a screen height of 3",
     [](const scopedtempdir &d) { setconfigline(d, 13, "3"); }, "VKN.CFG:13", finding::error,
     "a screen height of 3 rows leaves no room for a block", fitsnoblock},
    {"a screen height of 4, which a quote of one line fits",
     [](const scopedtempdir &d) {
       // The boundary of the two rows before it: a block for one line takes 4 rows, the title bar,
       // a blank row, the line and the row under it, so 4 is the first height with room for it.
       setconfigline(d, 13, "4");
       // The kit's own quotes include taller ones, so the file is cut to a single one-line quote
       // to sit exactly on the boundary.
       quotefile(d, "one line\n%\n");
     },
     "VKN.CFG:13", finding::error, "no room", showsevery, true},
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
       // The same shift as in the row above, this time to move a path.
       setconfigline(d, 3, "\r\n0");
       setconfigline(d, 6, "MY QUOTES.TXT");
     },
     "VKN.CFG:6", finding::error, "a path ends at its first space, so vkn opens \"MY\"", stops},
    {"a value past 16 bits", [](const scopedtempdir &d) { setconfigline(d, 11, "65536"); },
     "VKN.CFG:11", finding::warning,
     "the value 65536 is outside -32768 to 32767: vkn keeps its low 16 bits and reads 0",
     showsevery},
    {"a screen height past 16 bits, after leading zeros",
     [](const scopedtempdir &d) { setconfigline(d, 13, "-00065511"); }, "VKN.CFG:13",
     finding::warning, "the value -00065511 is outside -32768 to 32767: vkn keeps its low 16 bits "
     "and reads 25", showsevery},
    {"the screen file is the quote file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.TXT"); }, "VKN.CFG:9", finding::error,
     "is the quote file", stops},
    {"the screen file is the header file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "HEADER.ANS"); }, "VKN.CFG:9",
     finding::error, "is the header file: every run stops before it writes anything", stops},
    {"the screen file is the footer file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "FOOTER.ANS"); }, "VKN.CFG:9",
     finding::error, "is the footer file", stops},
    {"the index is the header file", [](const scopedtempdir &d) { setconfigline(d, 6, "HEADER.ANS"); },
     "VKN.CFG:6", finding::error, "the index file is the header file: every run stops", stops},
    {"the index is the configuration", [](const scopedtempdir &d) { setconfigline(d, 6, "VKN.CFG"); },
     "VKN.CFG:6", finding::error, "is the configuration", stops},
    {"the screen and the index are one file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.IDX"); }, "VKN.CFG:9", finding::error,
     "is the index file", stops},
    {"the screen file is the quote file, and no index",
     [](const scopedtempdir &d) {
       setconfigline(d, 9, "QUOTES.TXT");
       // The index written before the change has to go, or there would be no note about a missing
       // index to test.
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "QUOTES.IDX", finding::note,
     "no index yet: no run makes one while an output is another file of the kit", stops},
    {"the screen file is the quote file, and no index promised",
     [](const scopedtempdir &d) {
       // The counterpart of the row above: the same kit, with the promise itself looked for and
       // required to be absent.
       setconfigline(d, 9, "QUOTES.TXT");
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "QUOTES.IDX", finding::note, "the next run counts", stops, true},
    {"the screen's folder is missing",
     [](const scopedtempdir &d) { setconfigline(d, 9, "none/QUOTE.ANS"); }, "VKN.CFG:9",
     finding::error, "does not exist", stops},
#if !defined(_WIN32)
    {"a screen whose temporary name would be too long",
     [](const scopedtempdir &d) {
       // The long name lives in a folder of its own, reached through a link, because a
       // configuration path may be 80 bytes at most and this one is far over that.
       std::filesystem::create_directory(d.file("t"));
       // 250 bytes are a legal file name where names may have 255, but the temporary name adds 12
       // (".vkn~", six characters and "~") and comes to 262.
       const std::string name = "t/" + std::string(250, 'a');
       d.write(name, "old");
       // The temporary file is made beside the file the link leads to, so the length of the long
       // name counts and not that of LONG.ANS.
       std::filesystem::create_symlink(name, d.file("LONG.ANS"));
       setconfigline(d, 9, "LONG.ANS");
     },
     "VKN.CFG:9", finding::error,
     "cannot be replaced: the temporary name vkn writes the new file under beside it, the name "
     "and 12 bytes, is too long for the file system: every run stops with \"Error opening output "
     "file\" after moving the index on; give the file a shorter name",
     stops},
    {"a screen link that leads nowhere",
     [](const scopedtempdir &d) { std::filesystem::create_symlink("gone.ANS", d.file("QUOTE.ANS")); },
     "VKN.CFG:9", finding::error, "the screen file \"QUOTE.ANS\" is a link to \"gone.ANS\", which does not exist", stops},
    {"an index link into a missing folder",
     [](const scopedtempdir &d) {
       // A link cannot be created over an existing name, so the index written before the change is
       // removed first.
       std::remove(d.file("QUOTES.IDX").c_str());
       std::filesystem::create_symlink("other/IDX", d.file("QUOTES.IDX"));
     },
     "VKN.CFG:6", finding::error, "(nor does its folder \"other\"): every run stops with \"Unable to create index file\"", stops},
    {"a chain of links that ends nowhere",
     [](const scopedtempdir &d) {
       // Two links in a row: QUOTE.ANS leads to "a" and "a" to "b", which is absent. The message
       // must name the end of the chain, "b", and not the next link.
       std::filesystem::create_symlink("a", d.file("QUOTE.ANS"));
       std::filesystem::create_symlink("b", d.file("a"));
     },
     "VKN.CFG:9", finding::error, "is a link to \"b\", which does not exist", stops},
    {"a screen link to itself",
     [](const scopedtempdir &d) { std::filesystem::create_symlink("QUOTE.ANS", d.file("QUOTE.ANS")); },
     "VKN.CFG:9", finding::error, "cannot be followed", stops},
#endif
    {"the index's folder is missing",
     [](const scopedtempdir &d) { setconfigline(d, 6, "none/QUOTES.IDX"); }, "VKN.CFG:6",
     finding::error, "does not exist: every run stops with \"Unable to create index file\"", stops},
    {"the index's folder is missing, and no index promised",
     [](const scopedtempdir &d) { setconfigline(d, 6, "none/QUOTES.IDX"); }, "none/QUOTES.IDX",
     finding::note, "no index yet", stops, true},
    {"the index is a folder",
     [](const scopedtempdir &d) {
       // The folder takes the index's own name, so the file has to be out of the way first.
       std::remove(d.file("QUOTES.IDX").c_str());
       std::filesystem::create_directory(d.file("QUOTES.IDX"));
     },
     "VKN.CFG:6", finding::error, "the index file \"QUOTES.IDX\" is a folder", stops},
    {"the screen file is a folder",
     [](const scopedtempdir &d) { std::filesystem::create_directory(d.file("SCREEN")); setconfigline(d, 9, "SCREEN"); },
     "VKN.CFG:9", finding::error, "the screen file \"SCREEN\" is a folder", stops},
    {"no header", [](const scopedtempdir &d) { std::remove(d.file("HEADER.ANS").c_str()); },
     "VKN.CFG:7", finding::error,
     "header file \"HEADER.ANS\" not found (paths are taken from the current folder, ", stops},
    {"no quote file", [](const scopedtempdir &d) { std::remove(d.file("QUOTES.TXT").c_str()); },
     "VKN.CFG:5", finding::error, "Error opening quote file\" after moving the index on", stops},
    {"no quote file and no index",
     [](const scopedtempdir &d) {
       // With both gone, the note at the index must name the quote file as the reason that no
       // index will come, instead of promising one at the next run.
       std::remove(d.file("QUOTES.TXT").c_str());
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "QUOTES.IDX", finding::note, "no index yet: vkn makes one only from a quote file it can read",
     stops},
    {"no quote file and no index, at the configuration",
     [](const scopedtempdir &d) {
       std::remove(d.file("QUOTES.TXT").c_str());
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "VKN.CFG:5", finding::error, "Error opening quote file\", before any index is made", stops},
    {"an index counting too many", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "40\n32\n"); },
     "QUOTES.IDX:1", finding::error, "stop with \"Selected quote not found in quote file\"", stops},
    {"an index counting too few", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "30\n28\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 31 to 34 are never shown", leavesunshown},
    {"an index counting none", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "0\n0\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 2 to 34 are never shown", leavesunshown},
    {"an index counting none of a one-quote file",
     [](const scopedtempdir &d) {
       // With a single quote in the file a count of 0 hides nothing, so this is a note, where the
       // same count over 34 quotes is an error.
       d.write("QUOTES.TXT", "only\n%\n");
       d.write("QUOTES.IDX", "0\n0\n");
     },
     "QUOTES.IDX:1", finding::note, "every quote is shown all the same", showsevery},
    {"an index count past 16 bits", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "65570\n32\n"); },
     "QUOTES.IDX:1", finding::warning,
     "the value 65570 is outside -32768 to 32767: vkn keeps its low 16 bits and reads 34",
     showsevery},
    {"an index count past 16 bits after lines of white space",
     [](const scopedtempdir &d) { d.write("QUOTES.IDX", "\r\n \t\r\n65570\r\n32\r\n"); },
     "QUOTES.IDX:3", finding::warning,
     "the value 65570 is outside -32768 to 32767: vkn keeps its low 16 bits and reads 34",
     showsevery},
    // a line is kept to its first 256 bytes past its blanks
    {"a value of 300 digits",
     [](const scopedtempdir &d) { setconfigline(d, 11, std::string(300, '9')); }, "VKN.CFG:11",
     finding::warning,
     "the value " + std::string(256, '9') + "... is outside -32768 to 32767: vkn keeps its low 16 "
     "bits and reads -1",
     showsevery},
    {"a value of 300 digits, all zeros but the last",
     [](const scopedtempdir &d) { setconfigline(d, 11, std::string(299, '0') + "1"); },
     "VKN.CFG:11", finding::warning, "is outside", showsevery, true},
    {"a random count of -2",
     [](const scopedtempdir &d) {
       setconfigline(d, 10, "1");
       // A count of -2 gives draws of 0 or 1, two numbers of which 0 shows an empty block.
       // Whichever is drawn, the round cannot get past quote 1, so the result is the same on every
       // run in spite of the random draw.
       d.write("QUOTES.IDX", "-2\n0\n");
     },
     "QUOTES.IDX:1", finding::error,
     "a random run draws a quote from 0 to 1: about one in 2 shows an empty block, and no run "
     "shows quotes 2 to 34",
     leavesunshown},
    {"an index without numbers", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "x\n"); },
     "QUOTES.IDX:1", finding::error, "Error reading line 1 of index file", stops},
    {"an index of no number", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "abc\r\n"); },
     "QUOTES.IDX:1", finding::error,
     "every run stops with \"Error reading line 1 of index file\": the file does not read as an "
     "index, so neither vkn nor vkncheck --recount replaces it: write the count of quotes and the "
     "last quote shown (0 for none) on its first two lines",
     stops},
    {"an empty index", [](const scopedtempdir &d) { d.write("QUOTES.IDX", ""); },
     "QUOTES.IDX:1", finding::error,
     "every run stops with \"Error reading line 1 of index file\": the file is empty: vkncheck "
     "--recount writes it anew from the quote file, or delete it",
     stops},
    // vkn passes over the empty lines before the count
    {"an index of no number after empty lines",
     [](const scopedtempdir &d) { d.write("QUOTES.IDX", "\r\n\r\nabc"); }, "QUOTES.IDX:3",
     finding::error, "every run stops with \"Error reading line 1 of index file\"", stops},
    {"an index whose last quote is no number, after an empty line",
     [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n\nx\n"); }, "QUOTES.IDX:3",
     finding::error, "every run stops with \"Error reading line 2 of index file\"", stops},
    {"a last quote beyond the count",
     [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n50\n"); }, "QUOTES.IDX:2",
     finding::warning, "beyond the count 34: the next run goes on at quote 1", showsevery},
    {"a last quote of -2", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n-2\n"); },
     "QUOTES.IDX:2", finding::warning, "is below 0: the next run starts again at quote 1",
     showsevery},
    {"a last quote below 0", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n-3\n"); },
     "QUOTES.IDX:2", finding::warning, "the next run starts again at quote 1", showsevery},
    // 99999 is -31073 in 16 bits: one typo, and the rotation goes on at once
    {"a last quote past 16 bits", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "34\n99999\n"); },
     "QUOTES.IDX:2", finding::warning, "the last quote shown, -31073, is below 0: the next run "
     "starts again at quote 1", showsevery},
    {"a count past 32767", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "40000\n3\n"); },
     "QUOTES.IDX:1", finding::warning, "the value 40000 is outside -32768 to 32767", leavesunshown},
    {"no separator line", [](const scopedtempdir &d) { quotefile(d, "a\nb\n"); },
     "VKN.CFG:12", finding::error, "begins with the separator \"%\"", stops},
    {"no separator line, and an index a recount cannot mend",
     [](const scopedtempdir &d) {
       // No line begins with a percent sign, so the file holds no quote at all and a recount could
       // not help.
       quotefile(d, "a\nb\n");
       // Has to follow quotefile, which deletes the index. The finding that points to a recount is
       // the one that must be absent here.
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
       // vkn reads a long line in pieces of 254 bytes. The 254 letters fill the first piece, so
       // the percent sign is the first byte of the second and is taken for a separator although it
       // stands in the middle of a line.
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
     "QUOTES.TXT:2", finding::warning, "iconv -f UTF-8 -t CP437", showsevery},
    {"code page 437 box drawing with pairs that read as UTF-8",
     [](const scopedtempdir &d) { quotefile(d, "\xda\xc4\xc4\xbf\n%\n\xc9\xcd\xcd\xbb\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "UTF-8", showsevery, true},
    {"an escape", [](const scopedtempdir &d) { quotefile(d, "x\ncls\x1b[2J\n%\n"); },
     "QUOTES.TXT:2", finding::warning, "ESC (byte 27)", showsevery},
    {"a key redefinition",
     [](const scopedtempdir &d) { quotefile(d, "x\n%\nkeys\x1b[0;68;\"DEL *.*\";13p\n%\n"); },
     "QUOTES.TXT:3", finding::error,
     "the line holds a key redefinition, ^[[0;68;\"DEL *.*\";13p, which redefines the caller's "
     "keys on ANSI.SYS terminals: remove it",
     passeson},
    {"a clipboard write",
     [](const scopedtempdir &d) { quotefile(d, "x\nclip\x1b]52;c;eA==\x07 \x1b[1mbold\n%\n"); },
     "QUOTES.TXT:2", finding::error, "OSC 52, ^[]52;c;eA==^G, which writes the caller's clipboard",
     passeson},
    {"a key redefinition's ESC is no ESC warning of its own",
     [](const scopedtempdir &d) { quotefile(d, "keys\x1b[0;68;\"x\";13p\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "ESC (byte 27)", passeson, true},
    {"a window title in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1b]2;title\x1b\\\r\n"); },
     "HEADER.ANS:2", finding::error, "OSC 2, ^[]2;title^[\\, which sets the window title", passeson},
    {"an APC string in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b_run\x1b\\"); }, "FOOTER.ANS:1",
     finding::error, "APC, ^[_run^[\\, which hands the caller's terminal a command string", passeson},
    {"a cursor position report in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1b[6n\r\n"); }, "HEADER.ANS:2",
     finding::error,
     "a cursor position report, ^[[6n, which makes the caller's terminal answer with where its "
     "cursor is, into the board's input as if the caller typed it",
     passeson},
    {"a device attributes request",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x1b[c\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a device attributes request, ^[[c, which makes the caller's terminal answer",
     passeson},
    {"a window title report",
     [](const scopedtempdir &d) { quotefile(d, "x\ntitle\x1b[21t\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a window title report, ^[[21t, which makes the caller's terminal answer with "
     "its window's title", passeson},
    {"mouse reports in the footer, their encoding beside",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b[?1006;1000h"); }, "FOOTER.ANS:1",
     finding::error, "a switch to mouse reports, ^[[?1006;1000h, which turns on the caller's mouse "
     "reports: each click goes into the board's input", passeson},
    {"printer mode",
     [](const scopedtempdir &d) { quotefile(d, "x\nprint\x1b[5i\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a switch to printer mode, ^[[5i, which turns on the printer mode of VT "
     "terminals: all that follows goes to the caller's printer, not to the screen", passeson},
    {"a full reset in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b" "c\x1b[2J\x1b[Hhead\r\n"); },
     "HEADER.ANS:1", finding::error, "a full reset, ^[c, which resets the caller's terminal",
     passeson},
    {"a terminal identification request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1bZ\r\n"); }, "HEADER.ANS:2",
     finding::error,
     "a terminal identification request, ^[Z, which makes the caller's terminal answer with what "
     "terminal it is, into the board's input as if the caller typed it",
     passeson},
    {"an answerback request",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x05 are you\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "an answerback request, ^E, which makes the caller's terminal answer with its answerback "
     "message, into the board's input",
     passeson},
    {"an answerback request's byte is no control byte warning of its own",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x05\n%\n"); }, "QUOTES.TXT:2",
     finding::warning, "control byte 5", passeson, true},
    {"an answerback request alone ending the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x05"); }, "FOOTER.ANS:1",
     finding::error, "an answerback request, ^E", passeson},
    {"a terminal version request in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\r\n\x1b[>q"); }, "FOOTER.ANS:2",
     finding::error,
     "a terminal version request, ^[[>q, which makes the caller's terminal answer with its name "
     "and version",
     passeson},
    {"a terminal parameters request",
     [](const scopedtempdir &d) { quotefile(d, "x\nline\x1b[1x\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "a terminal parameters request, ^[[1x, which makes the caller's terminal answer with its "
     "line's parity and speeds",
     passeson},
    {"a screen size report in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[15thead\r\n"); }, "HEADER.ANS:1",
     finding::error, "a window report, ^[[15t, which makes the caller's terminal answer", passeson},
    {"a colour scheme report in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b[?996n"); }, "FOOTER.ANS:1",
     finding::error,
     "a colour scheme report, ^[[?996n, which makes the caller's terminal answer whether its "
     "colours are dark or light",
     passeson},
    {"a keyboard status request",
     [](const scopedtempdir &d) { quotefile(d, "x\nkeys\x1b[?26n\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a status report, ^[[?26n, which makes the caller's terminal answer",
     passeson},
    {"a keyboard mode request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\x1b[?u\r\n"); }, "HEADER.ANS:1",
     finding::error,
     "a keyboard mode request, ^[[?u, which makes the caller's terminal answer with how its keys "
     "are sent",
     passeson},
    {"a background colour request in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b]11;?\x07"); }, "FOOTER.ANS:1",
     finding::error,
     "OSC 11, ^[]11;?^G, which makes the caller's terminal answer with its colours, into the "
     "board's input",
     passeson},
    {"a palette request",
     [](const scopedtempdir &d) { quotefile(d, "x\npal\x1b]4;1;?\x1b\\\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "OSC 4, ^[]4;1;?^[\\, which makes the caller's terminal answer with its colours",
     passeson},
    {"a clipboard read",
     [](const scopedtempdir &d) { quotefile(d, "x\nclip\x1b]52;c;?\x07\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "OSC 52, ^[]52;c;?^G, which makes the caller's terminal answer with what its clipboard holds",
     passeson},
    {"a setting request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1bP$qm\x1b\\\r\n"); },
     "HEADER.ANS:2", finding::error,
     "DCS, ^[P$qm^[\\, which makes the caller's terminal answer with its settings", passeson},
    {"a mode request",
     [](const scopedtempdir &d) { quotefile(d, "x\nmode\x1b[?25$p\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "a mode request, ^[[?25$p, which makes the caller's terminal answer whether one of its "
     "modes is set",
     passeson},
    {"an ANSI mode request in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[4$pfoot"); }, "FOOTER.ANS:1",
     finding::error, "a mode request, ^[[4$p", passeson},
    {"a secondary device attributes request",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x1b[>0c\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a device attributes request, ^[[>0c, which makes the caller's terminal answer",
     passeson},
    {"a tertiary device attributes request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\x1b[=c\r\n"); }, "HEADER.ANS:1",
     finding::error, "a device attributes request, ^[[=c", passeson},
    {"a window title pushed is no trap",
     [](const scopedtempdir &d) { quotefile(d, "x\npush\x1b[22;0t\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "", showsevery, true},
    {"a cursor restore is no keyboard mode request",
     [](const scopedtempdir &d) { quotefile(d, "x\nback\x1b[u\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "", showsevery, true},
    {"an unknown DEC status request is none",
     [](const scopedtempdir &d) { quotefile(d, "x\nask\x1b[?12n\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "", showsevery, true},
    {"a cursor position report's ESC is no ESC warning of its own",
     [](const scopedtempdir &d) { quotefile(d, "where\x1b[6n\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "ESC (byte 27)", passeson, true},
    {"a cursor move is no trap", [](const scopedtempdir &d) { quotefile(d, "x\nup\x1b[6A\n%\n"); },
     "QUOTES.TXT:2", finding::error, "", showsevery, true},
    {"ESC 7 and ESC 8 in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1b" "7x\x1b" "8y\x1b" "7\r\n"); },
     "HEADER.ANS:2", finding::warning,
     "ESC 7 / ESC 8 save and restore the cursor on SyncTERM and VT terminals, but ANSI.SYS and "
     "DOSBox ignore them: place the cursor with ESC[row;columnH", showsevery},
    {"ESC[s and ESC[u in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[sfoot\x1b[u"); }, "FOOTER.ANS:1",
     finding::warning,
     "ESC[s / ESC[u save and restore the cursor on BBS terminals (ANSI.SYS, SyncTERM, DOSBox), "
     "xterm and PuTTY, but not every VT terminal knows them (libvterm-based ones ignore them)",
     showsevery},
    {"ESC 7 in a quote, at the quote",
     [](const scopedtempdir &d) { quotefile(d, "x\n%\nfirst\nsave\x1b" "7 here\x1b" "8\n%\n"); },
     "QUOTES.TXT:3", finding::warning,
     "a line of the quote saves or restores the cursor: ESC 7 / ESC 8", showsevery},
    {"ESC[s in a quote, at the quote",
     [](const scopedtempdir &d) { quotefile(d, "x\n%\nsave\x1b[s here\x1b[u\n%\n"); },
     "QUOTES.TXT:3", finding::warning,
     "a line of the quote saves or restores the cursor: ESC[s / ESC[u", showsevery},
    {"a clipboard write past the bytes shown of a line",
     [](const scopedtempdir &d) {
       // vkn writes the first 78 bytes of a line. The sequence starts at byte 79, so it does not
       // reach a caller and is no error.
       quotefile(d, std::string(78, 'w') + "\x1b]52;c;eA==\x07\n%\n");
     },
     "QUOTES.TXT:1", finding::error, "clipboard", showsevery, true},
    {"a clipboard write in a line past those shown",
     [](const scopedtempdir &d) { quotefile(d, lines(20) + "\x1b]52;c;eA==\x07\n%\n"); },
     "QUOTES.TXT:21", finding::error, "clipboard", showsevery, true},
    {"an overstrike", [](const scopedtempdir &d) { quotefile(d, "_\x08u_\x08nder\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "BS (byte 8)", showsevery},
    {"a long overstruck line",
     [](const scopedtempdir &d) {
       // Builds 30 groups of an underscore, a backspace and a letter: 90 bytes that look like 30
       // columns on a screen.
       std::string line;
       for (int i = 0; i < 30; i++)
         line += "_\bX";
       // The first 78 bytes are 26 whole groups, each of which ends up as one column, hence the 26
       // columns in the message.
       quotefile(d, line + "\n%\n");
     },
     "QUOTES.TXT:1", finding::warning,
     "line of 90 bytes: vkn writes its first 78, which callers see as 26 columns", showsevery},
    {"an overstruck line, centred",
     [](const scopedtempdir &d) { quotefile(d, "_\bu_\bn_\bder\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "the line is centred as if each BS were a column, as 11 columns, where callers see 5 columns",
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
    {"a block taller than the screen",
     [](const scopedtempdir &d) {
       // A quote of 12 lines needs 12 + 3 = 15 rows, so a height of 10 puts the title bar on a row
       // that does not exist. That is a warning and not an error, because a shorter quote would
       // still fit, unlike with a height below 4.
       setconfigline(d, 13, "10");
       quotefile(d, lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning, "its title bar would go on row -1; it needs a screen height of at least 15", showsevery},
    {"a header that the title bar lands on",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(12)); }, "QUOTES.TXT:1",
     finding::warning, "its block, from row 11, clears the header's text on rows 11 to 12", showsevery},
    {"a footer pushed off the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", lines(20)); }, "QUOTES.TXT:1",
     finding::warning, "the footer, from row 14, runs past the last row 25: the screen scrolls up 9 rows", showsevery},
    {"a header that ends on the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", lines(24)); }, "QUOTES.TXT:1",
     finding::warning,
     "the header ends on the last row 25, so the line end vkn writes after it scrolls the "
     "screen: the screen scrolls up 1 row and loses its top row",
     showsevery},
    {"a block that runs past the last row",
     [](const scopedtempdir &d) {
       // Same kit as the one with the title bar on row -1. A quote can have both findings, and
       // this row looks for the one about the rows lost at the bottom.
       setconfigline(d, 13, "10");
       quotefile(d, lines(12) + "%\n");
     },
     "QUOTES.TXT:1", finding::warning,
     "its block runs past the last row 10, and the footer after it: the screen scrolls up 12 rows",
     showsevery},
    {"a footer that clears the screen",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[2J\x1b[1;1HFOOTER\r\n"); }, "QUOTES.TXT:3",
     finding::warning, "the footer \"FOOTER.ANS\" (VKN.CFG:8) clears or writes over the text its block shows on rows 11, 13 and 14", showsevery},
    // where ANSI-BBS terminals and VT ones part
    {"a header line of 80 columns and a line end",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "top\r\n" + std::string(80, 'h') + "\r\nnext\r\n"); },
     "HEADER.ANS:2", finding::warning,
     "the line fills column 80 and then ends: on BBS terminals (ANSI.SYS, SyncTERM) the cursor goes "
     "on to the next row as soon as column 80 is filled, so the line end leaves a blank row, and "
     "everything below it moves down a row; drop the line end, or make the line 79 columns",
     showsevery},
    {"a header tab at column 76, with no tab stop left on the row",
     [](const scopedtempdir &d) {
       // Tab stops stand at every eighth column from 1, the last at 73. After 75 letters the
       // cursor is at column 76, so no stop is left on the row.
       d.write("HEADER.ANS", "\x1b[2J\x1b[HTop line\r\n" + std::string(75, 'a') + "\tX\r\nThird\r\n");
     },
     "HEADER.ANS:2", finding::warning,
     "a tab at column 73 or past it: on BBS terminals (ANSI.SYS, SyncTERM) it finds no tab stop "
     "left and takes the cursor to column 1 of the next row",
     showsevery},
    {"a header tab at column 72, which has a tab stop left",
     [](const scopedtempdir &d) {
       // After 71 letters the cursor is at column 72, one short of the last stop at 73, so the tab
       // behaves alike everywhere and nothing is to be said.
       d.write("HEADER.ANS", "\x1b[2J\x1b[HTop line\r\n" + std::string(71, 'a') + "\tX\r\nThird\r\n");
     },
     "HEADER.ANS:2", finding::warning, "a tab at column 73", showsevery, true},
    {"a footer tab at column 73",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\r\n" + std::string(72, 'f') + "\t<\r\n"); },
     "FOOTER.ANS:2", finding::warning, "a tab at column 73 or past it", showsevery},
    {"a footer line of 80 columns and a line end",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", std::string(80, 'f') + "\n"); },
     "FOOTER.ANS:1", finding::warning, "the line end leaves a blank row", showsevery},
    {"a header that reaches column 80 on the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[25;1H" + std::string(80, 'h')); },
     "HEADER.ANS:1", finding::warning,
     "the line reaches column 80 on the last row, 25: on BBS terminals (ANSI.SYS, SyncTERM) the "
     "cursor goes on to the next row at once, which scrolls the screen up a row; make the line 79 "
     "columns",
     showsevery},
    {"a footer that writes over the header",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[2;1HFOOTER\r\n"); }, "QUOTES.TXT:1",
     finding::warning,
     "on both BBS and VT terminals, the footer \"FOOTER.ANS\" (VKN.CFG:8) clears or writes over "
     "the header's text on row 2",
     showsevery},
    {"a header that scrolls on BBS terminals only by reaching column 80 of the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[25;1H" + std::string(80, 'h')); },
     "VKN.CFG:7", finding::warning, "the header runs past the last row", showsevery, true},
    {"a footer that scrolls on BBS terminals only by reaching column 80 of the last row",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[25;1H" + std::string(80, 'f')); },
     "QUOTES.TXT:1", finding::warning, "runs past the last row", showsevery, true},
    {"a header line that goes on past column 80 of the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[25;1H" + std::string(85, 'h')); },
     "HEADER.ANS:1", finding::warning, "column 80", showsevery, true},
    {"a header that scrolls on BBS terminals alone",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", std::string(80, 'h') + "\r\n" + lines(22)); },
     "QUOTES.TXT:1", finding::warning,
     "on BBS terminals (ANSI.SYS, SyncTERM), the header ends on the last row 25, so the line end "
     "vkn writes after it scrolls the screen",
     showsevery},
    {"a clear screen that leaves the cursor",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[0m\r\n\x1b[2J\x1b[1mHEADER\r\n"); },
     "HEADER.ANS:2", finding::warning,
     "ESC[2J clears the screen, but on VT terminals (xterm, PuTTY) leaves the cursor where it was: "
     "the header starts on the row the caller's cursor is on, not on the top row; put ESC[H after "
     "the ESC[2J",
     showsevery},
    {"a clear screen and text before the cursor is put home",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[2J\x1b[1mtop\r\n\x1b[HHEADER\r\n"); },
     "HEADER.ANS:1", finding::warning, "put ESC[H after", showsevery},
    {"a centred line of 78 characters",
     [](const scopedtempdir &d) { quotefile(d, "short\n" + std::string(78, 'q') + "\n%\n"); },
     "QUOTES.TXT:2", finding::note,
     "a centred line of 78 characters: vkn writes ESC[0C before it, which moves the cursor no "
     "column on SyncTERM and one on other terminals, so SyncTERM callers see the line one column "
     "further left",
     showsevery},
    {"a centred line of 90 characters, cut to 78",
     [](const scopedtempdir &d) { quotefile(d, "short\n" + std::string(90, 'q') + "\n%\n"); },
     "QUOTES.TXT:2", finding::note,
     "a centred line of 90 characters: vkn writes ESC[0C before its first 78, which moves",
     showsevery},
    {"a header that reaches a row lower on BBS terminals than on VT ones",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", std::string(80, 'h') + "\r\n" + lines(11)); },
     "QUOTES.TXT:1", finding::warning,
     "on BBS terminals (ANSI.SYS, SyncTERM), its block, from row 11, clears the header's text on "
     "rows 11 to 13: end the header's text above row 11, or give line 13 at least 30 rows, where "
     "the callers' screens have them; on VT terminals (xterm, PuTTY), its block, from row 11, "
     "clears the header's text on rows 11 to 12",
     showsevery},
    {"a line of 78 characters, not centred",
     [](const scopedtempdir &d) {
       // Turns centring off. The note is about the cursor move of 0 columns written before a
       // centred line of full width, so it must go away with centring.
       setconfigline(d, 11, "0");
       quotefile(d, "short\n" + std::string(78, 'q') + "\n%\n");
     },
     "QUOTES.TXT:2", finding::note, "ESC[0C", showsevery, true},
    {"more than 32767 quotes",
     [](const scopedtempdir &d) {
       // One quote more than a 16-bit count can hold would do; 32800 leaves a range to name, 32768
       // to 32800.
       std::string many;
       for (int i = 1; i <= 32800; i++)
         many += std::to_string(i) + "\n%\n";
       d.write("QUOTES.TXT", many);
       // The last quote shown is set two short of the count, so the round closes after a few runs.
       // Starting from 0 it would hit the limit of 50 runs in round().
       d.write("QUOTES.IDX", "32767\n32765\n");
     },
     "QUOTES.TXT:65535", finding::error, "quotes 32768 to 32800 are never shown", leavesunshown},
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter. It
// gives the row's description, where the default would print the object's bytes.
void PrintTo(const brokenkit &k, std::ostream *os) { *os << k.what; }

// The place as messages write it, "VKN.CFG:3", or the file name alone for a finding with no line,
// which carries a line of 0.
std::string where(const finding &f) {
  return f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "");
}

// The findings of one kind, each as FILE:LINE: TEXT.
std::vector<std::string> findingsof(const checkreport &report, const std::string &type) {
  // Keeps the order of the report, so a test that compares the whole list also checks the order
  // and that there is no finding of the kind beyond those it names.
  std::vector<std::string> found;
  for (const finding &f : report.findings)
    if (f.type == type)
      found.push_back(where(f) + ": " + f.text);
  return found;
}

// Checks the kit inside this process. The kit's paths are relative, so the working folder is moved
// to the kit for the call and put back afterwards. The working folder belongs to the whole
// process, so no other thread may rely on it meanwhile.
checkreport checkin(const scopedtempdir &dir) {
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  checkreport report = checkkit("VKN.CFG");
  std::filesystem::current_path(here);
  return report;
}

// The quote file's separator lines as the sysop wrote them, a Ctrl-Z or
// not.
long writtenquotes(const scopedtempdir &dir) {
  // A kit without a quote file has nothing to show. Callers still need a number, and vkn stops on
  // such a kit anyway.
  if (!dir.exists("QUOTES.TXT"))
    return 0;
  // The line feed put in front lets a separator on the very first line match the same pattern as
  // the others: "%\na\n%\n" gives 2.
  std::string text = "\n" + dir.read("QUOTES.TXT");
  long n = 0;
  for (size_t at = 0; (at = text.find("\n%", at)) != std::string::npos; at++)
    n++;
  return n;
}

// Runs vkn, quotes in turn, until the round comes back to quote 1: it
// stops, or the round ends at the last quote written, or before it.
vkndoes round(const scopedtempdir &dir) {
  // Taken before the first run, while the kit is as the change left it.
  const long written = writtenquotes(dir);
  // the index as vkn reads its name
  std::string index = "QUOTES.IDX";
  // The index path is read with vkn's own reader, because a row may have changed it: for "MY
  // INDEX.IDX" vkn keeps its index in "MY". A configuration that cannot be read leaves the usual
  // name, and vkn stops on it in the first run.
  config cfg;
  textinput f;
  fieldfault fault;
  if (f.open(dir.file("VKN.CFG").c_str()) && readconfig(f, &cfg, &fault))
    index = cfg.indexpath;
  // 0 is below every quote number, so the first run that shows a quote cannot be taken for the end
  // of the round.
  long previous = 0;
  // The test starts from quote 32 of 34, which takes three runs: 33, 34, then 1 again. 50 is a
  // stop for kits whose round would not close soon, and small quote files stay well under it.
  for (int i = 0; i < 50; i++) {
    // One failed run settles it: the kit counts as stopping even if earlier runs in the round went
    // well.
    if (runvkn(dir.path(), {}).status != 0)
      return stops;
    // The index is two lines that begin with a number and go on in words. The pattern takes the
    // first number, skips the rest of its line and takes the second, which is the quote just
    // shown.
    long count, shown;
    // a run that wrote something else over the index: the next one tells
    if (std::sscanf(dir.read(index).c_str(), "%ld%*[^\n]\n%ld", &count, &shown) != 2)
      continue;
    // A number that does not grow means the round came back to its start. The highest one reached
    // then tells the outcome: 34 against 34 written shows every quote, 30 against 34 leaves four
    // unshown. A single quote works too, as its second run gives 1 again.
    if (shown <= previous)
      return previous >= written ? showsevery : leavesunshown;
    previous = shown;
  }
  // After 50 runs without coming back, the round has not been seen to cover the file, so it counts
  // as incomplete.
  return leavesunshown;
}

// Carries the parameter and nothing else; each test builds its own temporary folder, so the rows
// cannot influence each other.
class Checker : public ::testing::TestWithParam<brokenkit> {};

// Each broken kit gets its finding, at its place; vkn does with it what
// the table says; and the checker's one rule holds both ways: an error
// where vkn stops, leaves a quote unshown, passes on a sequence that acts
// on callers unseen or fits no block on the screen, and only there.
TEST_P(Checker, FindsTheFaultAndKeepsThePromise) {
  // The order of the next steps matters: the kit is copied, the index is set near the end of its
  // round, and the row's change comes last so that it has the final say.
  const brokenkit &k = GetParam();
  scopedtempdir dir;
  copykit(dir);
  // near the end of a round, so that a round is short
  dir.write("QUOTES.IDX", "34\n32\n");
  // From here on the kit is the damaged one.
  k.change(dir);

  // The check comes before the round, because runs of vkn write the index and the screen file and
  // would change what the checker sees.
  checkreport report = checkin(dir);
  // Place, level and text have to agree in one and the same finding. Other findings are allowed,
  // since one fault often causes several.
  bool found = false;
  for (const finding &f : report.findings)
    found |= where(f) == k.where && f.kind == k.kind && f.text.find(k.text) != std::string::npos;
  // With none unset the finding must be there, with none set it must not: the two booleans have to
  // differ in both cases.
  EXPECT_NE(found, k.none) << formatreport(report);

  // A round is judged by the index alone. It cannot see sequences sent to a terminal or a block
  // off the screen, so for those two kinds vkn is expected to go through every quote as usual.
  EXPECT_EQ(round(dir), k.does == passeson || k.does == fitsnoblock ? showsevery : k.does);
  // This is the promise itself: errors exactly when the row says that something other than showing
  // every quote happens. It holds for the whole report, so a stray error elsewhere in the kit
  // fails the row as well.
  EXPECT_EQ(report.errors() > 0, k.does != showsevery) << formatreport(report);
}

// Makes one test of each row. GoogleTest allows letters, digits and underscores in a name and
// wants each name once, so the description is reduced to its letters and digits: "a path with a
// space" becomes "apathwithaspace".
INSTANTIATE_TEST_SUITE_P(BrokenKits, Checker, ::testing::ValuesIn(kits),
                         [](const ::testing::TestParamInfo<brokenkit> &info) {
                           std::string name;
                           // The cast matters: isalnum is undefined for a negative value, which a
                           // byte above 127 would be where char is signed.
                           for (const char *p = info.param.what; *p != 0; p++)
                             if (std::isalnum(static_cast<unsigned char>(*p)))
                               name += *p;
                           return name;
                         });

// Requests a terminal answers into the board's input, each with the name
// of its trap.
const std::pair<std::string, const char *> answerrequests[] = {
    {"\x1bZ", "a terminal identification request"},
    {"\x05", "an answerback request"},
    {"\x1b[>q", "a terminal version request"},
    {"\x1b[>0q", "a terminal version request"},
    {"\x1b[x", "a terminal parameters request"},
    {"\x1b[0x", "a terminal parameters request"},
    {"\x1b[1x", "a terminal parameters request"},
    {"\x1b[11t", "a window report"},
    {"\x1b[13;2t", "a window report"},
    {"\x1b[14t", "a window report"},
    {"\x1b[15t", "a window report"},
    {"\x1b[16t", "a window report"},
    {"\x1b[18t", "a window report"},
    {"\x1b[19t", "a window report"},
    {"\x1b[20t", "a window title report"},
    {"\x1b[21t", "a window title report"},
    {"\x1b[?996n", "a colour scheme report"},
    {"\x1b[?6n", "a cursor position report"},
    {"\x1b[?15n", "a status report"},
    {"\x1b[?25n", "a status report"},
    {"\x1b[?53n", "a status report"},
    {"\x1b[?63;1n", "a status report"},
    {"\x1b[?85n", "a status report"},
    {"\x1b[?u", "a keyboard mode request"},
    {"\x1b]4;1;?\x07", "OSC 4"},
    {"\x1b]10;?\x07", "OSC 10"},
    {"\x1b]11;?\x1b\\", "OSC 11"},
    {"\x1b]12;?\x07", "OSC 12"},
    {"\x1b]10;red;?\x07", "OSC 10"},
    {"\x1bP$qm\x1b\\", "DCS"},
    {"\x1bP$q\"q\x1b\\", "DCS"},
    {"\x1bP+q544e\x1b\\", "DCS"},
    {"\x1b[?25$p", "a mode request"},
    {"\x1b[4$p", "a mode request"},
    {"\x1b[>c", "a device attributes request"},
    {"\x1b[>1c", "a device attributes request"},
    {"\x1b[=c", "a device attributes request"},
};

// Each request a terminal answers into the board's input is an error
// wherever vkn copies it, at its line: in the header, the footer and a
// quote's line; and --show on a terminal writes it out escaped, as the
// message shows it, so that it asks the sysop's terminal nothing.
TEST(Vkncheck, AnswerRequestsAreTrapsInEveryPart) {
  // Goes through every request in the table three times, once for each part of a screen that vkn
  // copies from a file.
  for (const auto &[sent, name] : answerrequests) {
    // The start of the expected message, up to the word that all these requests share, such as "a
    // mode request, ^[[?25$p, which makes the caller's terminal answer". What the terminal answers
    // with differs by request and is left out.
    const std::string words = std::string(name) + ", " + printable(sent) + ", which makes the " +
                              "caller's terminal answer";
    const struct {
      const char *file, *where;
      std::string text;
    } parts[] = {{"HEADER.ANS", "HEADER.ANS:2", "head\r\nask" + sent + "\r\n"},
                 {"FOOTER.ANS", "FOOTER.ANS:1", "foot" + sent},
                 {"QUOTES.TXT", "QUOTES.TXT:3", "x\n%\nask" + sent + " more\n%\n"}};
    for (const auto &part : parts) {
      SCOPED_TRACE(printable(sent) + " in " + part.file);
      // A fresh kit for each part, so a request left in one file cannot supply the finding
      // expected for another.
      scopedtempdir dir;
      copykit(dir);
      dir.write(part.file, part.text);
      if (std::string(part.file) == "QUOTES.TXT")
        std::remove(dir.file("QUOTES.IDX").c_str());
      const checkreport report = checkin(dir);
      // Counted and not just looked for: one request must give one error, not a second one under
      // another name or for a part of the sequence.
      int found = 0;
      for (const finding &f : report.findings)
        if (where(f) == part.where && f.kind == finding::error &&
            f.text.find(words) != std::string::npos)
          found++;
      EXPECT_EQ(found, 1) << formatreport(report);
    }
    // What show writes on a terminal has to escape the request as the messages do and leave the
    // letters around it alone. The letters would show a sequence taken one byte too short or too
    // long.
    EXPECT_EQ(defused("a" + sent + "b"), "a" + printable(sent) + "b") << printable(sent);
  }
}

#if defined(VKN_TMUX)
// tmux answers requests too, as the terminal of a program inside it: each
// request of a sweep (the answer requests, the window operations, the
// status requests, near misses) is written by a script in a tmux pane,
// followed by a device attributes request whose answer marks the end of
// the request's own. Every request tmux answers is one trap to the
// checker, the whole of it, whose words say the terminal answers.
TEST(Vkncheck, WhatTmuxAnswersIsATrap) {
  // The order of this list is the key to the answers: the script answers one line for each
  // request, and the two are paired by position further down.
  std::vector<std::string> sweep;
  for (const auto &request : answerrequests)
    sweep.push_back(request.first);
  // Window operations from 0 to 30, those that answer and those that do not. tmux decides which
  // ones count.
  for (int n = 0; n <= 30; n++)
    sweep.push_back("\x1b[" + std::to_string(n) + "t");
  // Status requests 0 to 20, each in the plain form and in the DEC form with a question mark.
  for (int n = 0; n <= 20; n++)
    for (const char *leader : {"", "?"})
      sweep.push_back(std::string("\x1b[") + leader + std::to_string(n) + "n");
  // Near misses: sequences that look like a request but have another number, leader or final
  // letter. They are here to find a request that tmux answers and the checker does not know.
  for (const char *other : {"\x1b[>1q", "\x1b[q", "\x1b[2x", "\x1b[u", "\x1b[?1u", "\x1b[22;0t",
                            "\x1b[?12n", "\x1b[?996h", "\x1b[2J", "\x1b[1;31m", "\x1b[6A", "\x1b[s"})
    sweep.push_back(other);

  scopedtempdir dir;
  // Requests are split by line feeds in the file, and the script reads them a line at a time, so a
  // request must not hold one itself.
  std::string requests;
  for (const std::string &request : sweep)
    requests += request + "\n";
  // The script below sends each request followed by a device attributes request. It reads the
  // reply up to each "c", the last letter of that answer, until the reply ends with it, then cuts
  // it off and writes the rest in hexadecimal. A request without an answer therefore gives an
  // empty line instead of a long wait, and the 5 seconds apply where the closing answer fails to
  // come.
  dir.write("REQUESTS", requests);
  // one line of hexadecimal for each request's answer, then "done"
  dir.write("ask.sh",
            "stty raw -echo\n"
            "sentinel=$'\\e[?1;2c'\n"
            "while IFS= read -r request <&3; do\n"
            "  printf '%s\\033[c\\033c' \"$request\"\n"
            "  reply=\n"
            "  while IFS= read -r -d c -t 5 part; do\n"
            "    reply=\"$reply${part}c\"\n"
            "    [[ $reply == *\"$sentinel\" ]] && break\n"
            "  done\n"
            "  printf '%s' \"${reply%\"$sentinel\"}\" | od -An -tx1 -v | tr -d ' \\n' >> ANSWERS\n"
            "  echo >> ANSWERS\n"
            "done 3< REQUESTS\n"
            "echo done >> ANSWERS\n");
  // The run helper starts vkn unless told otherwise, so the program is replaced by tmux here.
  runoptions tmux;
  tmux.program = VKN_TMUX;
  // A socket in the temporary folder gives the test a tmux server of its own, apart from one the
  // user may have running.
  const std::string socket = dir.file("socket");
  // Ends the server when the test is left by any way, a failed assertion included. It is declared
  // before the session is started, and after the folder, so it goes first and the socket is still
  // there when the server is told to stop.
  struct server {
    const std::string &dir, &socket;
    ~server() {
      runoptions options;
      options.program = VKN_TMUX;
      runvkn(dir, {"-S", socket, "kill-server"}, options);
    }
  } stopped{dir.path(), socket};
  // The session is detached and 80 by 25, and reads an empty configuration so that the user's own
  // tmux settings have no part in the answers.
  ASSERT_EQ(runvkn(dir.path(),
                   {"-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                    "-c", dir.path(), "bash ask.sh"},
                   tmux)
                .status,
            0);
  // about 50 ms a request
  std::string answers;
  // Waits up to 600 times 100 ms, a minute in all, and leaves as soon as the script is done. The
  // answers are hexadecimal digits, so the word "done" cannot turn up inside one.
  for (int waited = 0; waited < 600; waited++) {
    if (dir.exists("ANSWERS") && (answers = dir.read("ANSWERS")).find("done\n") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // From here on the pairing with the sweep goes by line.
  std::istringstream lines(answers);
  std::string hex;
  int answered = 0;
  for (const std::string &sent : sweep) {
    // A missing line would shift every later answer to the wrong request, so the test ends here
    // instead of going on.
    ASSERT_TRUE(std::getline(lines, hex)) << "no answer line for " << printable(sent);
    // An empty line means tmux gave no answer. Nothing is asked of the checker then, since other
    // terminals may answer what tmux does not.
    if (hex.empty())
      continue;
    std::string answer;
    // Two digits make a byte: "1b5b" becomes ESC and "[". The bytes are used to show the answer in
    // a failure message.
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
      answer += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    answered++;
    // Asks the function that looks for such sequences directly, on the request alone and without a
    // kit around it.
    const std::vector<checkrooms::trap> traps = checkrooms::findtraps(sent.data(), sent.size());
    const std::string shown = printable(sent);
    EXPECT_EQ(traps.size(), 1u) << shown << " answers " << printable(answer);
    // The checks below read the first trap, so a request with none must not get there. The
    // expectation above has already recorded the failure.
    if (traps.size() != 1)
      continue;
    // The trap has to span the whole request. A shorter one would leave its tail in the text once
    // the trap is escaped.
    EXPECT_EQ(traps[0].length, sent.size()) << shown;
    EXPECT_NE(std::string(traps[0].effect).find("answer"), std::string::npos)
        << shown << ": " << traps[0].name << ", which " << traps[0].effect;
  }
  // After the last request the closing word must be the next line, which shows that there were as
  // many answer lines as requests.
  ASSERT_TRUE(std::getline(lines, hex));
  EXPECT_EQ(hex, "done");
  // the cursor position and status reports at least, which tmux has long answered
  EXPECT_GE(answered, 2);
}
#endif

// A file of the kit named as a run names its temporary files beside an
// output (".vkn~", six letters or digits, "~") is warned of at the line
// that names it (the configuration itself as a file), with the output; as
// the trial had them: a header, a footer and a configuration.
TEST(Vkncheck, FilesNamedLikeTemporariesAreWarnedOf) {
  // "header", "footer" and "config" have six letters each, so the new names have exactly the form
  // of a temporary name beside the screen file or the index.
  scopedtempdir dir;
  copykit(dir);
  std::filesystem::rename(dir.file("HEADER.ANS"), dir.file("QUOTE.ANS.vkn~header~"));
  std::filesystem::rename(dir.file("FOOTER.ANS"), dir.file("QUOTES.IDX.vkn~footer~"));
  setconfigline(dir, 7, "QUOTE.ANS.vkn~header~");
  setconfigline(dir, 8, "QUOTES.IDX.vkn~footer~");
  // Renamed last, because the two configuration lines above are set while the file still has its
  // usual name.
  std::filesystem::rename(dir.file("VKN.CFG"), dir.file("QUOTE.ANS.vkn~config~"));
  checkreport report;
  {
    // The helper checkin() reads VKN.CFG, which no longer exists under that name, so the check is
    // made here with the new name. The braces end the stay in the kit's folder before anything is
    // compared.
    scopedfolder here(dir.path());
    report = checkkit("QUOTE.ANS.vkn~config~");
  }
  const std::string cfg = "QUOTE.ANS.vkn~config~";
  EXPECT_EQ(findingsof(report, "temporary"),
            (std::vector<std::string>{
                cfg + ": the configuration \"" + cfg + "\" is named like a temporary file of the "
                "screen file \"QUOTE.ANS\", as a run makes beside it and renames over it: rename "
                "it, so that no one takes it for a file that a run left",
                cfg + ":7: the header file \"QUOTE.ANS.vkn~header~\" is named like a temporary "
                "file of the screen file \"QUOTE.ANS\", as a run makes beside it and renames over "
                "it: rename it, so that no one takes it for a file that a run left",
                cfg + ":8: the footer file \"QUOTES.IDX.vkn~footer~\" is named like a temporary "
                "file of the index \"QUOTES.IDX\", as a run makes beside it and renames over it: "
                "rename it, so that no one takes it for a file that a run left"}))
      << formatreport(report);
  for (const finding &f : report.findings)
    if (f.type == "temporary") {
      // A name that may mislead someone stops no run, so it must not become an error and change
      // the exit status.
      EXPECT_EQ(f.kind, finding::warning);
    }
}

// Names near the temporary form are no temporary's, nor is one in
// another folder than the output's; a link is followed to its file's name.
TEST(Vkncheck, OnlyATemporarysNameBesideItsOutputIsWarnedOf) {
  // Each case but the link differs from the first in one respect: the length of the middle part,
  // its case, the closing tilde, the output's name or the folder. One that is warned of wrongly
  // thus points to the part of the form that is not checked.
  const struct {
    const char *what;
    std::string header;  // the file the header is, beside the screen file but for a folder
    const char *named;   // line 7; empty: the header itself
    bool warned;
  } cases[] = {
      {"the temporary form", "QUOTE.ANS.vkn~a1b2c3~", "", true},
      {"a sysop's backup", "QUOTE.ANS.vkn-sunday", "", false},
      {"five letters", "QUOTE.ANS.vkn~heade~", "", false},
      {"seven letters", "QUOTE.ANS.vkn~headers~", "", false},
      {"capitals in the suffix", "QUOTE.ANS.vkn~HEADER~", "", false},
      {"no closing tilde", "QUOTE.ANS.vkn~header", "", false},
      {"another output's", "QUOTE.AN.vkn~header~", "", false},
      {"in another folder", "sub/QUOTE.ANS.vkn~header~", "", false},
#if !defined(_WIN32)
      {"a link to one", "QUOTE.ANS.vkn~header~", "HEAD.LNK", true},
#endif
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scopedtempdir dir;
    copykit(dir);
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::rename(dir.file("HEADER.ANS"), dir.file(c.header));
    std::string named = *c.named != 0 ? c.named : c.header;
#if !defined(_WIN32)
    if (*c.named != 0)
      std::filesystem::create_symlink(c.header, dir.file(c.named));
#endif
    setconfigline(dir, 7, named);
    const std::vector<std::string> found = findingsof(checkin(dir), "temporary");
    EXPECT_EQ(found.size(), c.warned ? 1u : 0u);
    // The size is tested again because the expectation above does not end the test, and found[0]
    // must not be read from an empty list.
    if (c.warned && found.size() == 1) {
      EXPECT_EQ(found[0].rfind("VKN.CFG:7: the header file \"" + named + "\"", 0), 0u) << found[0];
    }
  }
}

// The kits sysops have most: a header of 8 rows of 60 characters with DOS
// line ends leaves every title bar clear; a two-line footer ending in a
// line end under a quote of 20 lines scrolls the screen.
TEST(Vkncheck, RowsOfCommonKits) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", crlfheader(8, 60));
  // The last footer row has no line end, so the cursor stays on it. The second half of the test
  // adds one and gets a scroll.
  dir.write("FOOTER.ANS", std::string(50, 'f') + "\r\n" + std::string(50, 'g'));
  checkreport clear = checkin(dir);
  // Looks at kinds and not at the total, as this kit may have findings of other kinds.
  for (const finding &f : clear.findings)
    EXPECT_TRUE(f.type != "header" && f.type != "footer") << formatreport(clear);

  // Same two rows of footer, but with a line end after the second.
  dir.write("FOOTER.ANS", "footer one\r\nfooter two\r\n");
  // A block for 20 lines on 25 rows starts on row 2 and puts the footer on row 24. Its two lines
  // fill rows 24 and 25, and the last line end asks for row 26, so the screen scrolls up by 1.
  quotefile(dir, "short\n%\n" + lines(20) + "%\n");
  EXPECT_EQ(findingsof(checkin(dir), "footer"),
            std::vector<std::string>{"QUOTES.TXT:3: on both BBS and VT terminals, the footer, "
                                     "from row 24, runs past the last row 25: the screen "
                                     "scrolls up 1 row and loses its top row"});
}

// A header that runs past the last row is counted with the screens that
// scroll, and given their mend, not the one of a block over the header.
TEST(Vkncheck, AHeaderThatScrollsIsCountedAsAScroll) {
  scopedtempdir dir;
  copykit(dir);
  // One line more than the 25 rows of the screen, so the header scrolls by itself, before any
  // block is drawn.
  dir.write("HEADER.ANS", lines(26));
  const std::string report = formatreport(checkin(dir));
  // The summary gives each kind its own count and mend. A header this long also lies under the
  // block, and the mend for that would not stop the scroll, which is why the wording is checked.
  EXPECT_NE(report.find("\n1 screen scrolls: make the header or the footer shorter"),
            std::string::npos)
      << report;
}

// A quote line that erases moves the header warning only by the header's
// text it meets: its own line cleared is no fault, a clear screen names
// the header's rows and not the title bar's.
TEST(Vkncheck, ABlockThatErasesNamesTheHeaderRowsOnly) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, "first\nabc\x1b[1K\n%\ncls\x1b[2J\n%\n");
  EXPECT_EQ(findingsof(checkin(dir), "header"),
            std::vector<std::string>{"QUOTES.TXT:4: on both BBS and VT terminals, its block, "
                                     "from row 11, clears the header's text on rows 1 to 4"});
}

// Each way the header warning gives to keep the header's text is one: the
// kit changed that way gets no such warning, and the way one step short of
// it still does. A header of two rows has no room above a title bar on row
// 2, and that way is not given.
TEST(Vkncheck, EachWayToKeepTheHeaderKeepsIt) {
  // Each way carries the numbers that mend it and those one step short, so the advice is tested
  // for being both enough and no more than needed.
  struct way {
    const char *what;
    int headerrows, quotelines;
    // The first case offers three ways out, the second two: with the title bar on row 2 there is
    // no room to end a header above it.
    std::string says;
    // the kit mended that way, and one step short
    int rows, shortrows, fewer, shortfewer;
  } ways[] = {
      {"a header of 10 rows over a quote of 3 lines", 10, 3,
       "from row 10, clears the header's text on row 10: end the header's text above row 10, "
       "give the quote at most 2 lines, or give line 13 at least 26 rows, where the callers' "
       "screens have them",
       26, 25, 2, 3},
      {"a header of 2 rows over a quote of 20 lines", 2, 20,
       "from row 2, clears the header's text on row 2: give the quote at most 18 lines, or give "
       "line 13 at least 27 rows, where the callers' screens have them",
       27, 26, 18, 19},
  };
  // The numbers agree with a title row of (height - lines - 1) / 2, fraction dropped. 3 lines on
  // 25 rows give 21 / 2 = 10, the header's last row; 26 rows or 2 lines give 22 / 2 = 11, just
  // below it. 20 lines give row 2, and 27 rows or 18 lines give row 3.
  for (const way &w : ways) {
    SCOPED_TRACE(w.what);
    scopedtempdir dir;
    copykit(dir);
    dir.write("HEADER.ANS", crlf(lines(w.headerrows, "header")));
    quotefile(dir, lines(w.quotelines) + "%\n");
    const std::vector<std::string> found = findingsof(checkin(dir), "header");
    // Needed before found[0] is read. One quote in the file means one finding at most for this
    // kind.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(w.says), std::string::npos) << found[0];
    // Both heights run through the same check: the warning has to be gone at the first and still
    // there at the second.
    for (int rows : {w.rows, w.shortrows}) {
      setconfigline(dir, 13, std::to_string(rows));
      EXPECT_EQ(findingsof(checkin(dir), "header").empty(), rows == w.rows) << rows << " rows";
    }
    // Puts the height back, so that the next loop tests the number of lines alone. Left at 25 or
    // 26 from the loop above, a mend of one would hide the other.
    setconfigline(dir, 13, "25");
    for (int n : {w.fewer, w.shortfewer}) {
      quotefile(dir, lines(n) + "%\n");
      EXPECT_EQ(findingsof(checkin(dir), "header").empty(), n == w.fewer) << n << " lines";
    }
  }
}

// A tab moves a centred line off its centre; without centring it goes to
// the next tab stop, as it does in the sysop's editor.
TEST(Vkncheck, ATabIsAFaultOnlyWhenCentred) {
  scopedtempdir dir;
  copykit(dir);
  quotefile(dir, "a\tb\n%\n");
  for (const char *centred : {"1", "0"}) {
    setconfigline(dir, 11, centred);
    checkreport report = checkin(dir);
    // Counts all the warnings of the kit, so the file without centring must give none of any kind.
    EXPECT_EQ(report.warnings(), centred[0] == '1' ? 1 : 0) << formatreport(report);
  }
}

// Numbers and paths pass over blank lines before them, which moves every
// later value down; a finding of a value stands where the value was
// written, whatever lines of white space come before it.
TEST(Vkncheck, ConfigurationFindingsStandAtTheValuesLine) {
  // A fixed seed gives the same 40 configurations on every run, so a failure can be repeated.
  std::mt19937 random(13);
  scopedtempdir dir;
  copykit(dir);
  std::vector<std::string> lines;
  const std::string original = dir.read("VKN.CFG");
  // Splits the kit's configuration at its "\r\n" pairs. A last line without a line end would be
  // dropped, which the check for 13 lines would catch.
  for (size_t at = 0, end; (end = original.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(original.substr(at, end - at));
  ASSERT_EQ(lines.size(), 13u);
  const int numbers[] = {1, 2, 3, 4, 10, 11, 13};
  for (int round = 0; round < 40; round++) {
    const int faulty = numbers[random() % 7];
    std::string text;
    // line counts the lines written so far, and written keeps the place of the faulty value in the
    // new file.
    long line = 0, written = 0;
    for (int field = 1; field <= 13; field++) {
      // the separator is the first byte of its line, blank or not
      for (int blank = field == 12 ? 0 : random() % 3; blank > 0; blank--, line++)
        text += std::string(" \t\v\f", random() % 5) + "\r\n";
      // The rest of the line, its description, is kept, so just the value differs from a good
      // configuration.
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
    // A height of 3 brings findings of other kinds too, so the list is narrowed to those about
    // values. It must then hold exactly one place.
    std::vector<std::string> found;
    for (const finding &f : report.findings)
      if (f.type == "value")
        found.push_back(where(f));
    EXPECT_EQ(found, std::vector<std::string>{"VKN.CFG:" + std::to_string(written)})
        << text << formatreport(report);
  }
}

// In random mode a count the quote file does not hold says how many runs
// in how many stop or show an empty block (what each run draws is the
// clock's, so no round of runs tells it): one run, or several; a number
// below 0 shows quote 1.
TEST(Vkncheck, RandomCountsSayHowManyRunsStop) {
  // The draws can be worked out by hand. A count of -3 gives -1, 0 and 1; those below 0 show quote
  // 1 and 0 shows an empty block, so one run in 3 is empty. -4 gives -2 to 1, one in 4. A count of
  // 36 over 34 quotes gives two draws, 35 and 36, that find no quote.
  struct {
    std::string index;
    int quotes;
    std::string text;
  } cases[] = {
      {"-3\n0\n", 34,
       "the index counts -3 quotes, the quote file holds 34: a random run draws a quote from -1 to "
       "1, and shows quote 1 for a number below 0: about one in 3 shows an empty block, and no run "
       "shows quotes 2 to 34"},
      {"-4\n0\n", 34,
       "a random run draws a quote from -2 to 1, and shows quote 1 for a number below 0: about one "
       "in 4 shows an empty block"},
      {"2\n0\n", 1,
       "runs that draw quote 2 or above (about 1 run in 2) stop with \"Selected quote not found in "
       "quote file\""},
      {"36\n0\n", 34, "runs that draw quote 35 or above (about 2 runs in 36) stop with"},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    // Turns on random mode. In turn, the same counts get other words, because the quotes then come
    // up in a fixed order.
    setconfigline(dir, 10, "1");
    quotefile(dir, quotes(c.quotes));
    // Written after quotefile, which removes the index. The second number plays no part in a
    // random draw.
    dir.write("QUOTES.IDX", c.index);
    const std::vector<std::string> found = findingsof(checkin(dir), "count");
    // Picks the finding at the index's first line from those about the count. If there is none,
    // the string stays empty and the search below fails with the index shown.
    std::string counted;
    for (const std::string &f : found)
      if (f.rfind("QUOTES.IDX:1: ", 0) == 0)
        counted = f;
    EXPECT_NE(counted.find(c.text), std::string::npos) << c.index << counted;
  }
}

// Guards the ground the other tests stand on: the example kit has no finding above a note. It
// comes without an index, so the report says that one will be created.
TEST(Vkncheck, ExampleKitIsClean) {
  scopedtempdir dir;
  copykit(dir);
  processrun run = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("VKN.CFG: 0 errors, 0 warnings; 34 quotes; index will be created\n"),
            std::string::npos)
      << run.output;
}


// A configuration vkn cannot open is counted as one, with the mend that
// names another, not as a line of it that stops every run.
TEST(Vkncheck, AConfigurationThatCannotBeOpenedIsCountedAsOne) {
  namespace fs = std::filesystem;
  // Each case prepares a file named NOPE.CFG that cannot be read for its own reason; the first
  // leaves it out altogether.
  struct {
    const char *what;
    // Runs after the kit is copied, so it can use the good configuration as a source.
    std::function<void(const scopedtempdir &)> make;
    std::string says;
    bool unreadable;  // mode 000, checked by a user who cannot read it
  } cases[] = {
      {"no such file", [](const scopedtempdir &) {}, "no such file", false},
      {"a folder", [](const scopedtempdir &d) { fs::create_directory(d.file("NOPE.CFG")); },
       "is a folder, not a file", false},
#if !defined(_WIN32)
      {"mode 000",
       [](const scopedtempdir &d) {
         // The content is a good configuration, so the mode is the one thing wrong with it.
         d.write("NOPE.CFG", d.read("VKN.CFG"));
         // The other user the check runs as has to be able to enter the folder. Otherwise the
         // refusal would come from the folder and not from the file.
         fs::permissions(d.path(), fs::perms::all);
         fs::permissions(d.file("NOPE.CFG"), fs::perms::none);
       },
       "cannot be opened (Permission denied)", true},
#endif
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
#if !defined(_WIN32)
    // The case needs a user whom mode 000 keeps out, which it does not do for root. Where no such
    // user can be had, this case is passed over and the others still run.
    if (c.unreadable && !unprivilegedskip().empty())
      continue;
#endif
    scopedtempdir dir;
    copykit(dir);
    c.make(dir);
    runoptions options = vkncheck();
    options.unprivileged = c.unreadable;
    const processrun run = runvkn(dir.path(), {"NOPE.CFG"}, options);
    EXPECT_EQ(run.status, 1);
    // The expected text runs over three lines: the error, the count with its mend and the closing
    // line. The index is said to be unchecked, since without a configuration there is no path to
    // it.
    EXPECT_NE(run.output.find("NOPE.CFG: error: " + c.says +
                              ": vkn stops with \"Config file not found !\"\n"
                              "1 configuration cannot be opened: name a configuration file that "
                              "exists and that the user vkn runs as can read\n"
                              "NOPE.CFG: 1 error, 0 warnings; index not checked\n"),
              std::string::npos)
        << run.output;
  }
}
// A stale index is an error at its first line; a recount mends it, and the
// kit then checks clean and runs.
TEST(Vkncheck, RecountMendsAStaleIndex) {
  scopedtempdir dir;
  copykit(dir);
  // The count is too high by 6, while the last quote shown, 7, lies within the real 34 and is
  // worth keeping.
  dir.write("QUOTES.IDX", "40\n7\n");
  processrun stale = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.output.find("QUOTES.IDX:1: error: the index counts 40 quotes"), std::string::npos)
      << stale.output;
  // Exit status 0 says that the index was written. Whether it is right is seen from the file
  // below.
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  // The exact bytes matter: the recount writes the index in vkn's own form, numbers set to the
  // right, words after them and DOS line ends. 7 is kept.
  EXPECT_EQ(dir.read("QUOTES.IDX"), "   34   Number of quote in file\r\n    7   Last quote read\r\n");
  processrun clean = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
  // Six files: the configuration, the quotes, the header, the footer, the index and the screen.
  // One more would be a temporary file left behind by the recount or by the run.
  EXPECT_EQ(dir.list().size(), 6u);
}

// While line 12's separator begins lines of text too, the count of the
// quotes is in doubt: a recount before line 12 is mended counts what that
// separator makes, and the count is wrong again once it is. So the
// summary's mend puts line 12 first, and in that order the index comes
// out right.
TEST(Vkncheck, ACountInDoubtOfTheSeparatorIsRecountedOnceLine12IsRight) {
  // Both halves of the test start from the same kit, and only the order of the two mends differs.
  auto kit = [](const scopedtempdir &dir) {
    copykit(dir);
    setconfigline(dir, 12, " %");
    // a space makes 1 quote of it, "%" 2, which the index counts
    dir.write("QUOTES.TXT", "a\n b\n%\nc\n%\n");
    dir.write("QUOTES.IDX", "2\n0\n");
  };
  auto separator = [](const scopedtempdir &dir) {
    std::string cfg = dir.read("VKN.CFG");
    // The search starts with the line feed before the space, so it finds the start of a line and
    // not a percent sign after a space elsewhere in the text.
    dir.write("VKN.CFG", cfg.replace(cfg.find("\n %"), 3, "\n%"));
  };
  // One folder gets the mends in the order the summary gives, the other gets a bare recount first.
  scopedtempdir inorder, bare;
  kit(inorder);
  const std::string before = runvkn(inorder.path(), {}, vkncheck()).output;
  EXPECT_NE(before.find("QUOTES.IDX:1: error: the index counts 2 quotes, the quote file holds 1"),
            std::string::npos)
      << before;
  // While the separator is in doubt, the summary has a wording of its own for this count, and the
  // plain advice to recount must not stand beside it.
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
  // Here the recount comes first, counts 1 by the space and writes that into the index.
  EXPECT_EQ(runvkn(bare.path(), {"--recount"}, vkncheck()).status, 0);
  separator(bare);
  const processrun stale = runvkn(bare.path(), {}, vkncheck());
  EXPECT_NE(stale.output.find("QUOTES.IDX:1: error: the index counts 1 quote, the quote file "
                              "holds 2"),
            std::string::npos)
      << stale.output;
}

// An empty index vkn cannot read is what --recount mends, as its error
// says; one that holds anything but an index is the sysop's to mend, and a
// recount refuses it, the file kept as it is.
TEST(Vkncheck, RecountMendsAnUnreadableIndex) {
  scopedtempdir dir;
  copykit(dir);
  // Empty, and so without anything a recount could destroy. That is what sets it apart from the
  // file with text in it further down.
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
  // Refused means an exit status of 1 and the reason in words, with nothing written.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("vkncheck: QUOTES.IDX: the index file does not read as an index\n"),
            std::string::npos)
      << refused.output;
  // The refusal must leave the bytes as they were, line end included.
  EXPECT_EQ(dir.read("QUOTES.IDX"), "abc\r\n");
}

// An index vkn reads no numbers from opens well: its summary gives the
// mend its finding gives, by hand, as neither vkn nor a recount replaces
// a file that does not read as an index, and speaks of no owner and no
// mode.
TEST(Vkncheck, AnUnreadableIndexIsCountedAsOneToMendByHand) {
  // Two files with no number at all, and one with a good count whose second number is missing. In
  // the last the finding stands further down, but the mend is the same.
  for (const char *index : {"garbage\r\n", "abc\r\n", "34\n\nx\n"}) {
    scopedtempdir dir;
    copykit(dir);
    dir.write("QUOTES.IDX", index);
    const processrun run = runvkn(dir.path(), {}, vkncheck());
    EXPECT_EQ(run.status, 1) << run.output;
    // Kept in one string because the finding and the summary have to give the same advice.
    const std::string mend = "write the count of quotes and the last quote shown (0 for none)";
    EXPECT_NE(run.output.find(": the file does not read as an index, so neither vkn nor "
                              "vkncheck --recount replaces it: " + mend + " on its first two lines"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n1 index does not read as one: " + mend),
              std::string::npos)
        << run.output;
    // The file opens well, so the advice for an index that cannot be opened, with its owners and
    // modes, would send the sysop the wrong way.
    EXPECT_EQ(run.output.find("cannot be opened"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("owner"), std::string::npos) << run.output;
  }
}

#if !defined(_WIN32)
// What the system refuses a user: the reason, as vkn gives it, and for a
// folder what every run then does and the mend.
TEST(Vkncheck, RefusalsSayWhyAndWhatToDo) {
  // Permissions do not hold root back, so the programs have to run as another user. Where that is
  // not possible the test is skipped and says why.
  const std::string skip = unprivilegedskip();
  if (!skip.empty())
    GTEST_SKIP() << skip;
  scopedtempdir dir;
  copykit(dir);
  std::filesystem::create_directory(dir.file("ro"));
  setconfigline(dir, 9, "ro/QUOTE.ANS");
  runoptions options = vkncheck();
  options.unprivileged = true;
  namespace fs = std::filesystem;
  // First everything is opened to the other user, then single files are closed, so that each
  // refusal comes from the one thing meant.
  fs::permissions(dir.path(), fs::perms::all);
  // The index is not there in a fresh copy of the kit, hence the question before its mode is set.
  for (const char *file : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "QUOTES.IDX"})
    if (dir.exists(file))
      fs::permissions(dir.file(file), fs::perms::all);
  fs::permissions(dir.file("FOOTER.ANS"), fs::perms::none);
  // Written before its mode is taken away, so that it is a good index which merely cannot be
  // opened.
  dir.write("QUOTES.IDX", "34\n1\n");
  fs::permissions(dir.file("QUOTES.IDX"), fs::perms::none);
  // Read and enter for all, write for none, which is mode 555: the folder is found but no file can
  // be made in it.
  const fs::perms readonly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.file("ro"), readonly);
  processrun run = runvkn(dir.path(), {}, options);
  // The modes go back right after the run and before any check, so that the files can be read and
  // the folder removed however the checks turn out.
  fs::permissions(dir.file("FOOTER.ANS"), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir.file("QUOTES.IDX"), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir.file("ro"), fs::perms::owner_all);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("VKN.CFG:8: error: footer file \"FOOTER.ANS\" cannot be opened "
                            "(Permission denied)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("VKN.CFG:6: error: index file \"QUOTES.IDX\" cannot be opened "
                            "(Permission denied): every run stops with \"Error opening index "
                            "file\"\n"),
            std::string::npos)
      << run.output;
  // The folder is needed at the end of a run, when the screen is written. By then the index has
  // moved on, and the message says so.
  EXPECT_NE(run.output.find("VKN.CFG:9: error: the screen file's folder \"ro\" cannot be written: "
                            "every run stops with \"Error opening output file\" after moving the "
                            "index on; let the user vkn runs as write in it"),
            std::string::npos)
      << run.output;
  // a recount would keep the mode that keeps vkn out
  EXPECT_NE(run.output.find("\n1 index cannot be opened: let the user vkn runs as read and write "
                            "the index"),
            std::string::npos)
      << run.output;
  // A recount would write the index with the same mode and leave vkn just as shut out, so it must
  // not be offered anywhere in the report.
  EXPECT_EQ(run.output.find("--recount"), std::string::npos) << run.output;
}

// In a sticky folder (as /tmp is) a run may write its new screen but not
// rename it over another user's: both programs say so, and the old screen
// stays.
TEST(Vkncheck, AStickyFolderKeepsAnotherUsersScreen) {
  // As above, the test needs a user other than the owner of the files.
  const std::string skip = unprivilegedskip();
  if (!skip.empty())
    GTEST_SKIP() << skip;
  namespace fs = std::filesystem;
  scopedtempdir dir;
  copykit(dir);
  fs::create_directory(dir.file("st"));
  setconfigline(dir, 9, "st/QUOTE.ANS");
  dir.write("QUOTES.IDX", "34\n1\n");
  // The old file has to be a screen that vkn takes for its own. Any other content would bring the
  // error about a file that is no screen and hide the one meant here.
  dir.write("st/QUOTE.ANS", oldscreen("old screen"));
  // Everything is open to everyone, so that the sticky bit set below is the one thing in the way.
  // It lets the user create a file in the folder but not rename it over one that another user
  // owns.
  fs::permissions(dir.path(), fs::perms::all);
  for (const char *file : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "FOOTER.ANS", "QUOTES.IDX",
                           "st/QUOTE.ANS"})
    fs::permissions(dir.file(file), fs::perms::all);
  fs::permissions(dir.file("st"), fs::perms::all | fs::perms::sticky_bit);
  runoptions options = vkncheck();
  options.unprivileged = true;
  processrun check = runvkn(dir.path(), {}, options);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("VKN.CFG:9: error: the screen file \"st/QUOTE.ANS\" cannot be "
                              "replaced: its folder is sticky (mode +t) and another user owns the "
                              "file, so a run cannot rename the new file into its place: every run "
                              "stops with \"Error writing output file\" after moving the index on"),
            std::string::npos)
      << check.output;
  // Default options run vkn, here as the same user as the check, to see that what the checker
  // foretold does happen.
  runoptions asvkn;
  asvkn.unprivileged = true;
  processrun run = runvkn(dir.path(), {}, asvkn);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Error writing output file"), std::string::npos) << run.output;
  // The screen that was there is still whole: a failed run leaves the old screen to the callers,
  // not half of a new one.
  EXPECT_EQ(dir.read("st/QUOTE.ANS"), oldscreen("old screen"));
  // Takes the sticky bit off again before the folder is removed.
  fs::permissions(dir.file("st"), fs::perms::owner_all);
}
#endif

TEST(Vkncheck, RecountDropsALastBeyondTheCount) {
  scopedtempdir dir;
  copykit(dir);
  // 38 is within the wrong count of 40 but beyond the 34 that the file holds, so it means nothing
  // once the count is right. It goes to 0, for none shown, and the next run starts at quote 1.
  dir.write("QUOTES.IDX", "40\n38\n");
  EXPECT_EQ(runvkn(dir.path(), {"--recount"}, vkncheck()).status, 0);
  EXPECT_EQ(dir.read("QUOTES.IDX"), "   34   Number of quote in file\r\n    0   Last quote read\r\n");
}

// What a recount says it wrote: the count in words that fit it.
TEST(Vkncheck, RecountSaysTheCount) {
  // 0, 1 and 2 cover the plural on both sides of the one singular form. The last quote is 0 each
  // time, because these kits have no index to take it from.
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
    // The whole output is compared, so the recount must say this line and nothing more.
    EXPECT_EQ(run.output, c.says);
  }
}

// --show N writes the very bytes vkn writes for quote N, and touches no file.
TEST(Vkncheck, ShowWritesTheScreenVknWrites) {
  scopedtempdir dir;
  copykit(dir);
  // The last quote shown is 2, so the next run of vkn shows quote 3, the very one asked for below.
  dir.write("QUOTES.IDX", "34\n2\n");
  processrun shown = runvkn(dir.path(), {"--show", "3"}, vkncheck());
  ASSERT_EQ(shown.status, 0);
  // These two checks come before vkn runs, as that run moves the index and makes the screen file.
  EXPECT_EQ(dir.read("QUOTES.IDX"), "34\n2\n");
  EXPECT_FALSE(dir.exists("QUOTE.ANS"));
  // Now vkn itself writes quote 3, and both outputs must agree to the byte.
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  EXPECT_EQ(shown.output, dir.read("QUOTE.ANS"));
}

// What --as-bbs or --as-vt drew, read back cell by cell: SGR sets the
// colours from the first ones, each character is the code page 437 one of
// its UTF-8; no other sequence may come.
std::vector<screencell> drawncells(const std::string &drawn, std::string *fault) {
  // Turns the code page table round, from the Unicode number back to the byte. Control bytes below
  // 32 are left out, so a picture drawn for one of them has no entry.
  std::map<unsigned, unsigned char> cp437;
  for (int b = 0x20; b < 0x100; b++)
    cp437[cp437tounicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
  std::vector<screencell> cells;
  // The colours in force. A cell takes a copy of them when its character is read.
  screencell pen;
  // The position is moved on inside the loop, because a line end, a sequence and a character each
  // take a different number of bytes.
  for (size_t i = 0; i < drawn.size();) {
    const unsigned char c = static_cast<unsigned char>(drawn[i]);
    // Line ends part the rows and are no cells, so the cells come out as one run, row after row,
    // as the model keeps them.
    if (c == '\n') {
      i++;
      continue;
    }
    if (c == 27) {
      // Looks for the first byte that is neither a digit nor a semicolon. In an SGR sequence it is
      // the letter "m"; anything else is reported as a fault and ends the reading.
      const size_t end = drawn.find_first_not_of("0123456789;", i + 2);
      if (drawn.compare(i, 2, "\x1b[") != 0 || end == std::string::npos || drawn[end] != 'm') {
        *fault = "a sequence other than SGR at byte " + std::to_string(i);
        return cells;
      }
      // Each sequence starts again from the default colours instead of adding to the last one, so
      // the preview has to give all the colours of a cell in one sequence.
      pen = screencell();
      // The semicolon added at the end closes the last value too, so the loop needs no special
      // case. "0;1;33;44" gives 0, 1, 33 and 44: bold, foreground 3 and background 4, while 0
      // changes nothing after the reset above.
      std::string values = drawn.substr(i + 2, end - i - 2) + ";";
      for (size_t from = 0, semi; (semi = values.find(';', from)) != std::string::npos; from = semi + 1) {
        // An empty value counts as 0, as the standard for these sequences has it, and must not
        // reach stoi, which throws on an empty string.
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
    // The first byte tells the length: below 0x80 one byte, below 0xe0 two, otherwise three. No
    // character of the code page needs four.
    const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : 3;
    // Keeps the payload bits of the first byte, 5 in a sequence of two and 4 in one of three.
    unsigned code = length == 1 ? c : c & (length == 2 ? 0x1f : 0x0f);
    // Each further byte adds 6 bits. For E2 96 88 the value goes from 2 to 0x96 and then 0x2588,
    // the full block, which is byte DB of the code page.
    for (int k = 1; k < length; k++)
      code = code << 6 | (static_cast<unsigned char>(drawn[i + k]) & 0x3f);
    screencell cell = pen;
    // A character outside the code page becomes 0. The lookup is asked first, so that reading it
    // does not add an entry to the map.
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
  // The raw bytes of the screen. The model reads them twice, once by each set of rules.
  const std::string screen = runvkn(dir.path(), {"--show", "3"}, vkncheck()).output;
  // Kept outside the loop, BBS first and VT second, so that the two drawings can be compared at
  // the end.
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
    // Ends the test if the sizes differ, since the loop below reads both lists by the same index.
    ASSERT_EQ(drawn[i].size(), model.cells.size()) << option;
    // Counts all the cells that differ but keeps the place of the first one, which is the most use
    // in a message: the increment is 0 just once.
    size_t differ = 0, first = 0;
    for (size_t at = 0; at < model.cells.size(); at++)
      if (!(drawn[i][at] == model.cells[at]) && differ++ == 0)
        first = at;
    // 80 cells make a row, so cell 165 is named as row 3, column 6.
    EXPECT_EQ(differ, 0u) << option << ": the first at row " << first / 80 + 1 << ", column "
                          << first % 80 + 1;
#if !defined(_WIN32)
    // a run's environment is set on POSIX only
    runoptions plain = vkncheck();
    // With this variable set, a drawing without colours is expected.
    plain.environment = {"NO_COLOR=1"};
    const std::string text = runvkn(dir.path(), {option, "3"}, plain).output;
    // the same characters without the colours
    std::string stripped = run.output;
    // Takes each sequence out from its ESC to the next "m". The drawing holds SGR sequences alone,
    // as was checked above, so nothing else is lost.
    for (size_t at; (at = stripped.find('\x1b')) != std::string::npos;)
      stripped.erase(at, stripped.find('m', at) + 1 - at);
    EXPECT_EQ(text, stripped) << option;
#endif
    i++;
  }
  // If both options used the same rules, each comparison in the loop could not tell. The blank row
  // under the line of 80 columns makes the two differ.
  EXPECT_FALSE(drawn[0] == drawn[1]);
}

// --show into a pipe writes vkn's screen byte for byte, sequences that act
// unseen and all. On a terminal it keeps the colours and cursor moves, and
// shows such a sequence instead of sending it, in UTF-8.
TEST(Vkncheck, ShowEscapesWhatActsUnseenOnATerminalAlone) {
  scopedtempdir dir;
  copykit(dir);
  // One sequence that acts unseen and one that merely sets bold, to see that the first is shown
  // and the second sent.
  dir.write("QUOTES.TXT", "clip\x1b]52;c;eA==\x07 \x1b[1mbold\n%\n");
  // Three requests stand side by side after the title, which also tests that the end of one is
  // found where the next begins.
  dir.write("HEADER.ANS", "\x1b[2J\x1b[H\x1b]0;title\x1b\\head\x1bZ\x05\x1b[?996n\r\n");
  // One quote and none shown yet, so the run of vkn below shows quote 1 as well.
  dir.write("QUOTES.IDX", "1\n0\n");
  // Without a terminal the bytes must come through unchanged, so that the output can be saved or
  // sent on as a screen.
  processrun piped = runvkn(dir.path(), {"--show", "1"}, vkncheck());
  ASSERT_EQ(piped.status, 0);
#if !defined(_WIN32)
  runoptions options = vkncheck();
  // Has the program find a terminal on its output, which is what switches the escaping on.
  options.terminal = true;
  processrun shown = runvkn(dir.path(), {"--show", "1"}, options);
  ASSERT_EQ(shown.status, 0);
#endif
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  std::string screen = dir.read("QUOTE.ANS");
  EXPECT_EQ(piped.output, screen);
#if !defined(_WIN32)
  // Builds the expected output from vkn's own screen: each sequence that acts unseen is replaced
  // by its written form. Colours and cursor moves are not in the list and stay as they are.
  for (const auto &[sent, escaped] : {std::pair<std::string, std::string>{"\x1b]52;c;eA==\x07",
                                                                          "^[]52;c;eA==^G"},
                                      {"\x1b]0;title\x1b\\", "^[]0;title^[\\"},
                                      {"\x1bZ\x05\x1b[?996n", "^[Z^E^[[?996n"}}) {
    const size_t at = screen.find(sent);
    // If a sequence were missing from the screen, the replacement would have nothing to test.
    ASSERT_NE(at, std::string::npos) << sent;
    screen.replace(at, sent.size(), escaped);
  }
  std::string utf8;
  for (char c : screen) {
    char bytes[3];
    // The call fills the buffer and gives the number of bytes, at most 3, that are then appended.
    // Escaping comes before this step, so the written forms pass through as plain ASCII.
    utf8.append(bytes, cp437toutf8(static_cast<unsigned char>(c), bytes));
  }
  EXPECT_EQ(shown.output, utf8);
#endif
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
  // The name holds a whole title sequence and the byte 9B, which some terminals take for ESC and
  // "[" in one. Escaped, it is written out in hexadecimal, while the other control bytes get a
  // caret form.
  const std::string path = "Q\x1b]0;x\x07\x9b.TXT", shown = "Q^[]0;x^G\\x9B.TXT";
#endif
  // One run of a program: check picks vkncheck or vkn, and says is the text in which the escaped
  // name has to appear.
  struct named {
    bool check;
    std::vector<std::string> args;
    std::string says;
  };
  // A state of the kit and the runs to make in it. clash asks for the quote file to exist and to
  // be named as the screen file too.
  struct kind {
    const char *what;
    bool clash;
    std::vector<named> runs;
  };
  // The file does not exist here, so every run has to name it in an error: the plain check, the
  // recount, the show option and vkn itself.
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
      // The quote file has to be there under the odd name, or the run would stop over a missing
      // file before it got to the clash.
      dir.write(path, dir.read("QUOTES.TXT"));
      // The "./" in front gives the same file another spelling, so the message names both paths
      // and both have to be escaped.
      setconfigline(dir, 9, "./" + path);
    }
    for (const named &n : k.runs) {
      runoptions options = n.check ? vkncheck() : runoptions();
      // Keeps standard error apart from standard output. The two are joined below, as either may
      // carry the message.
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
      // A line feed is the one control byte allowed in the output. The cast keeps bytes above 127
      // from counting as negative and so as below 0x20.
      for (char c : all)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << all;
    }
  }
}

#if defined(VKN_STRACE)
// --show's scratch folder is private from the moment it exists: made with
// mode 700, never narrowed after, as the kernel saw the calls.
TEST(Vkncheck, ShowsScratchFolderIsMadePrivate) {
  // The trace goes to a folder of its own, so that it is no part of the kit that is checked.
  scopedtempdir dir, traces;
  copykit(dir);
  runoptions options = vkncheck();
  // strace follows child processes and records the calls that create folders or change modes, and
  // no others.
  options.prefix = {VKN_STRACE, "-qq", "-f", "-e", "trace=mkdir,mkdirat,chmod,fchmod,fchmodat",
                    "-o", traces.file("trace")};
  ASSERT_EQ(runvkn(dir.path(), {"--show", "1"}, options).status, 0);
  const std::string trace = readfile(traces.file("trace"));
  // The scratch folder's name must appear in the trace. Otherwise the loop would skip every line
  // and the test would pass without having seen anything.
  EXPECT_NE(trace.find("vkncheck"), std::string::npos) << trace;
  std::istringstream calls(trace);
  // Calls that do not mention the scratch folder's name belong to something else and are passed
  // over.
  for (std::string call; std::getline(calls, call);) {
    if (call.find("vkncheck") == std::string::npos)
      continue;
    EXPECT_EQ(call.find("chmod"), std::string::npos) << call;
    if (call.find("mkdir") != std::string::npos) {
      // The mode must be given in the call that creates the folder. A folder made wide and
      // narrowed afterwards would be open to others for a moment.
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
  // The numbers just outside both ends of 1 to 34, and a negative one, which must be read as the
  // option's value and not as another option.
  for (const char *number : {"0", "35", "-1"}) {
    processrun run = runvkn(dir.path(), {"--show", number}, vkncheck());
    // Exit status 2 is for bad usage and 1 for a kit with errors, so a script can tell the two
    // apart.
    EXPECT_EQ(run.status, 2) << number;
    EXPECT_NE(run.output.find(std::string("vkncheck: quote ") + number + ": the quote file holds 34"),
              std::string::npos)
        << run.output;
  }
  dir.write("-kit.cfg", dir.read("VKN.CFG"));
  // The last quote is accepted, which together with 35 above pins the upper end. The name after
  // the two dashes is taken as a file.
  EXPECT_EQ(runvkn(dir.path(), {"--show", "34", "--", "-kit.cfg"}, vkncheck()).status, 0);
  EXPECT_NE(runvkn(dir.path(), {"--", "-kit.cfg"}, vkncheck()).output.find("-kit.cfg: 0 errors"),
            std::string::npos);
  // The same name without the two dashes in front is read as an option, and an unknown one.
  EXPECT_EQ(runvkn(dir.path(), {"-kit.cfg"}, vkncheck()).status, 2);
}

TEST(Vkncheck, BadUsageExitsTwo) {
  scopedtempdir dir;
  // The folder is empty, so the usage has to be judged before any file is opened. The list has
  // options without a value, with a value that is no number, an unknown option, two configurations
  // and options that exclude each other.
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
    // Help that is asked for begins with the usage line and exits with 0, unlike the same text
    // given after a mistake.
    EXPECT_EQ(run.output.rfind("usage: vkncheck", 0), 0u) << help;
  }
  EXPECT_EQ(runvkn(dir.path(), {"--version"}, vkncheck()).output, "vkncheck (Velkarin) " VKN_VERSION "\n");
}

// The counts by kind count each fault once: a long line and the part of it
// taken for a separator line are two faults of two kinds.
TEST(Vkncheck, ALongLineWithASeparatorInsideCountsOnceAsLong) {
  scopedtempdir dir;
  copykit(dir);
  // The percent sign is byte 255 of a line of 300, the first of the second piece vkn reads. So the
  // line is too long and is also cut in two quotes by the sign.
  quotefile(dir, "a\n%\n" + std::string(254, 'w') + "%" + std::string(45, 'w') + "\n%\n");
  const std::string text = formatreport(checkin(dir));
  // Both counts are exactly 1, so the second piece does not count as another long line.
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
  // Warnings alone leave the exit status at 0, however many there are.
  EXPECT_EQ(run.status, 0);
  // Counts the tab findings that are printed. The note about the ones left out has other words and
  // does not add to it.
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
  // The totals cover what was left out as well: 1,216 tabs and one wide line make 1,217 warnings.
  // The summary names the quote file in its commands, so they can be run as they stand.
  const std::string end =
      "QUOTES.IDX: note: no index yet: the next run counts the quotes into a new one\n"
      "1,216 lines hold a tab in a centred quote: expand QUOTES.TXT > QUOTES.TXT.new puts spaces "
      "in the place of tabs\n"
      "1 line is wider than 78 characters: fold -s -w 78 QUOTES.TXT > QUOTES.TXT.new breaks such "
      "lines at spaces, each break a line more for its quote; a quote that grows past the 20 "
      "lines a block shows loses its last lines, which vkncheck then names, and a break just "
      "before a separator byte ends its quote there, which the count of quotes vkncheck gives "
      "before and after shows: shorten those lines by hand\n"
      "VKN.CFG: 0 errors, 1,217 warnings; 608 quotes; index will be created\n";
  // Checked first, because the subtraction below would wrap round on an output shorter than the
  // text.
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
  // Twelve quotes, each with a tab and a bell, which takes both kinds past the ten that are
  // printed. The tenth has a wide line between them, so kinds alternate by line.
  for (int i = 0; i < 12; i++)
    many += "a\tb\n" + std::string(i == 9 ? 90 : 0, 'w') + (i == 9 ? "\n" : "") + "ring\x07\n%\n";
  dir.write("QUOTES.TXT", many);
  dir.write("QUOTES.IDX", "40\n7\n");
  const std::string output = runvkn(dir.path(), {}, vkncheck()).output;
  // The order the files have to come in. A place in the report is turned into this rank and a line
  // number, and pairs of those can be compared directly.
  const std::vector<std::string> files = {"VKN.CFG", "QUOTES.TXT", "QUOTES.IDX", "HEADER.ANS"};
  std::pair<long, long> last = {0, 0};
  std::set<std::string> seen;
  int findings = 0;
  for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = output.substr(at, end - at);
    // The first colon with a space after it ends the place. What follows has to be a level, which
    // leaves out the summary's lines and the closing one, such as "VKN.CFG: 0 errors".
    const size_t level = line.find(": ");
    if (level == std::string::npos ||
        (line.find(": error: ") != level && line.find(": warning: ") != level &&
         line.find(": note: ") != level))
      continue;
    const std::string place = line.substr(0, level);
    const size_t colon = place.find(':');
    const std::string file = place.substr(0, colon);
    // A file that is not in the list gets a rank past the last one. It would then be in the set of
    // files seen and fail the comparison below.
    const long rank = std::find(files.begin(), files.end(), file) - files.begin();
    // The file counts first, then the line. A finding without a line gets 0 and belongs before
    // those with one in the same file.
    const std::pair<long, long> here = {
        rank, colon == std::string::npos ? 0 : std::stol(place.substr(colon + 1))};
    // Equal places are allowed, as a line can have several findings and the note of those left out
    // stands at the line of the last one shown.
    EXPECT_LE(last, here) << line << "\n" << output;
    last = here;
    seen.insert(file);
    findings++;
  }
  EXPECT_EQ(seen, std::set<std::string>(files.begin(), files.end())) << output;
  // Shows that there was something to order: the tabs and bells alone give 20 findings and their
  // two notes.
  EXPECT_GT(findings, 25) << output;
}

// Every kind of finding has one row, in one room's table: the words the
// summary counts it by and its mend, under a type of its own that kindof
// finds. The rooms add a finding by its kind, whatever passes it on, so
// these are all the kinds they make.
TEST(Vkncheck, EveryKindOfFindingHasItsMend) {
  using checkrooms::kind;
  // Counts the rows for each kind over all the rooms, so a kind with two rows in different tables
  // is seen as well.
  std::map<int, int> rows;
  std::set<std::string> types;
  for (const checkrooms::kindtable *room : checkrooms::roomkinds)
    for (size_t i = 0; i < room->size; i++) {
      const findingkind &words = room->rows[i].words;
      rows[static_cast<int>(room->rows[i].id)]++;
      // The insertion reports false for a type already there. Types have to be unique because the
      // summary and kindof look a row up by them.
      EXPECT_TRUE(types.insert(words.type).second) << words.type << " has two rows";
    }
  // Relies on the kinds being numbered from 0 without gaps and on end coming last.
  for (int k = 0; k < static_cast<int>(kind::end); k++) {
    EXPECT_EQ(rows[k], 1) << "kind " << k << " of enum class kind";
    const findingkind *row = checkrooms::rowof(static_cast<kind>(k));
    // The checks below follow the pointer, so a kind without a row ends the test here.
    ASSERT_NE(row, nullptr) << "kind " << k << " of enum class kind";
    EXPECT_TRUE(*row->type != 0 && *row->one != 0 && *row->many != 0 && *row->mend != 0)
        << row->type;
    // Compares addresses: looking up by the type must lead to the very row that the kind leads to.
    EXPECT_EQ(kindof(row->type), row) << row->type;
  }
  // and no row of a kind that is none
  EXPECT_EQ(rows.size(), static_cast<size_t>(kind::end));
}

#if defined(_WIN32)
// Windows files have no owner and mode a sysop sets, nor sticky folders:
// no mend a summary gives speaks of them.
TEST(Vkncheck, NoMendSpeaksOfOwnersAndModesOnWindows) {
  // Reads the words of every table itself, so it also covers findings that no test on Windows
  // brings about.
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
  // The shell is given as a prefix to the usual command line, so it runs in the kit's folder and
  // its output and status come back the way a program's do.
  runoptions shell;
  shell.prefix = {"/bin/sh", "-c", line};
  return runvkn(dir, {}, shell);
}

// The mend a kind's count gives, run as the sysop would in the kit's
// folder (its output then put in the file's place), leaves the file with
// no finding of that kind and every other byte as it was.
TEST(Vkncheck, EachCommandMendMendsItsKind) {
  // Each case puts a faulty line in a file, runs the command the summary gives and says what must
  // be left. In the overstrike case "a\b_b" becomes "_b": each backspace goes together with the
  // character it strikes over. The long case folds 200 letters into 78, 78 and 44 with the space
  // after them, then 100 into 78 and 22.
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
      {"control", "QUOTES.TXT", "now \x1b[1;31mred\x1b[0m", "now red"},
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
    // The file before the fault was added. It has to come out of the mend unchanged.
    const std::string old = dir.read(c.file);
    const bool quote = c.file == "QUOTES.TXT";
    // A line for the quotes is added at the end with a separator after it, because a line that
    // closes no quote would get no such finding. The byte-order mark has to be at the very start
    // of the header instead.
    dir.write(c.file, quote ? old + c.bytes + "\n%\n" : c.bytes + old);
    const findingkind *kind = kindof(c.type);
    ASSERT_NE(kind, nullptr);
    std::string mend = kind->mend;
    // The table's mend holds a placeholder for the file's name, which the summary fills in. The 6
    // is the length of that placeholder.
    for (size_t at; (at = mend.find("{file}")) != std::string::npos;)
      mend.replace(at, 6, c.file);
    const std::string before = runvkn(dir.path(), {}, vkncheck()).output;
    // The summary must offer this very command; otherwise the test would run one that no sysop
    // gets to see.
    ASSERT_NE(before.find(mend), std::string::npos) << before;
    // the command: up to the new file it writes
    const size_t out = mend.find("> " + c.file + ".");
    ASSERT_NE(out, std::string::npos) << mend;
    const size_t end = mend.find(' ', out + 2);
    // The new file's name, such as QUOTES.TXT.new, which ends at the next space. Words of advice
    // may follow it and are not part of the command.
    const std::string made = mend.substr(out + 2, end - out - 2);
    const processrun run =
        runshell(dir.path(), mend.substr(0, end) + " && mv " + made + " " + c.file);
    ASSERT_EQ(run.status, 0) << mend << "\n" << run.output;
    const std::string now = dir.read(c.file);
    // Everything from before the fault must still be there byte for byte, whatever the command did
    // to the line added.
    EXPECT_EQ(now.substr(0, old.size()) == old, true) << mend;
    // The rest is the mended line and its separator. The smaller of the two sizes keeps substr
    // from throwing if the command lost a part of the file.
    EXPECT_EQ(now.substr(std::min(old.size(), now.size())), quote ? c.after + "\n%\n" : "")
        << mend;
    const std::string report = runvkn(dir.path(), {}, vkncheck()).output;
    // The summary's words for the kind, singular and plural, must both be gone, which shows that
    // the mend satisfies the checker and not just this table.
    EXPECT_EQ(report.find(kind->one + std::string(":")), std::string::npos) << report;
    EXPECT_EQ(report.find(kind->many + std::string(":")), std::string::npos) << report;
  }
}

// What the fold mend warns of happens: a quote of 20 lines with a wide one
// grows past 20 once folded, and vkncheck names it then.
TEST(Vkncheck, FoldingAWideLineMakesItsQuoteTaller) {
  scopedtempdir dir;
  copykit(dir);
  // 19 short lines and one of 60 + 1 + 60 = 121 characters make a quote of 20 lines, the most a
  // block shows.
  quotefile(dir, lines(19) + std::string(60, 'x') + " " + std::string(60, 'y') + "\n%\n");
  const std::string before = runvkn(dir.path(), {}, vkncheck()).output;
  ASSERT_NE(before.find("warning: line of 121 characters"), std::string::npos) << before;
  // Before the mend the height is still right, so the warning at the end can be put down to the
  // fold.
  ASSERT_EQ(before.find("taller than 20"), std::string::npos) << before;
  ASSERT_EQ(
      runshell(dir.path(), "fold -s -w 78 QUOTES.TXT > QUOTES.TXT.new && mv QUOTES.TXT.new QUOTES.TXT")
          .status,
      0);
  const std::string after = runvkn(dir.path(), {}, vkncheck()).output;
  EXPECT_EQ(after.find("wider than 78"), std::string::npos) << after;
  // The wide line breaks at its space into two, so the quote has 21 lines and its last one falls
  // off the block.
  EXPECT_NE(after.find("QUOTES.TXT:1: warning: quote 1 has 21 lines: line 21 is never shown"),
            std::string::npos)
      << after;
}
#endif

// The checker's quotes are the pieces vkn reads, whatever the bytes: the
// same count, the same lines held for each quote, and its warnings about
// lines at the lines a plain reading of every piece finds, those about what
// callers see only in the lines of a quote a separator line closes.
TEST(Vkncheck, QuotesAreThePiecesVknReads) {
  // A fixed seed, so that a round that fails can be run again with the same bytes.
  std::mt19937 random(7);
  // Bytes that mean something to the reader, with a few letters for filling. The line feed is
  // listed twice, so it comes up twice as often as the others. The separator, the NUL, ESC and
  // Ctrl-Z are each a unit of their own.
  const std::string units[] = {"%", "\n", "\n", "a", "b", " ", "\r", "\t", "\xc3\xaf", std::string(1, '\0'),
                               "\x1b", "\x1a"};
  for (int round = 0; round < 300; round++) {
    std::string bytes;
    // 250 small files and then 50 of up to 300,000 bytes, which hold many more quotes and lines.
    size_t size = random() % (round < 250 ? 2000 : 300000);
    while (bytes.size() < size) {
      // Every fourth round uses all the units, the next one the first six, which are plain text,
      // and the other two all but the last. The last is Ctrl-Z, which ends the reading, so in most
      // rounds it has to stay out or little of the file would be read.
      const std::string &unit = units[random() % (round % 4 == 0 ? 12 : round % 4 == 1 ? 6 : 11)];
      // One unit in five is repeated up to 300 times. That makes lines longer than the 254 bytes
      // of a piece, and quotes of more than 20 lines.
      size_t times = random() % 5 == 0 ? 1 + random() % 300 : 1;
      for (size_t i = 0; i < times; i++)
        bytes += unit;
    }
    scopedtempdir dir;
    copykit(dir);
    dir.write("QUOTES.TXT", bytes);

    // The expected result comes from vkn's own reader and a plain loop over its pieces, which
    // shares no code with the checker beyond that reader.
    textinput in;
    ASSERT_TRUE(in.open(dir.file("QUOTES.TXT").c_str()));
    // For each quote the number of lines a block holds of it, in the form the report keeps them.
    std::vector<unsigned char> held;
    std::set<std::pair<long, std::string>> expected;
    // those of the quote being read, which stand once a separator closes it
    std::set<std::pair<long, std::string>> quote;
    int lines = 0;
    long line = 1;
    char piece[256];
    // Asks for a piece the way vkn does: up to the line end or 254 bytes, whichever comes first. A
    // count of 0 ends the file.
    for (int n; (n = in.getpiece(piece, 255)) > 0;) {
      // The line the piece begins on. The number moves on when a piece ends in a line feed, so all
      // the pieces of one long line share it.
      long at = line;
      if (piece[n - 1] == '\n')
        line++;
      // A separator is judged by the first byte of a piece, even where that piece begins in the
      // middle of a line.
      if (piece[0] == '%') {
        // A block shows 20 lines, so taller quotes are held as 20. Two separators in a row give a
        // quote of 0.
        held.push_back(static_cast<unsigned char>(std::min(lines, 20)));
        // The findings collected for this quote now count. Those of a last quote that no separator
        // closes are left in the set and dropped when the loop ends.
        expected.insert(quote.begin(), quote.end());
        quote.clear();
        lines = 0;
        continue;
      }
      lines++;
      // The text ends at a NUL, as it does for vkn, so the width is measured up to there.
      std::string text(piece, strnlen(piece, n));
      if (!text.empty() && text.back() == '\n')
        text.pop_back();
      // This one goes straight to the expected set: it is about how the file is encoded and holds
      // whether or not the quote is closed or its line shown.
      if (std::string(piece, n).find("\xc3\xaf") != std::string::npos)
        expected.insert({at, "utf8"});
      // the lines past the 20 shown of a quote reach no caller
      if (lines > 20)
        continue;
      // Measured without the line feed, so a line of exactly 78 characters is not wide.
      if (text.size() > 78)
        quote.insert({at, "wide"});
      // Looks through all the bytes of the piece, those after a NUL included, unlike the test of
      // the width above.
      if (std::memchr(piece, '\t', n) != nullptr)
        quote.insert({at, "tab"});
      // what vkn writes of the line: up to a NUL, at most 78 characters
      const size_t nul = strnlen(piece, n);
      // A NUL further along than byte 78 cuts nothing that vkn would have written, so it is no
      // finding.
      if (nul < static_cast<size_t>(n) && nul <= 78)
        quote.insert({at, "nul"});
      if (text.substr(0, 78).find('\x1b') != std::string::npos)
        quote.insert({at, "control"});
    }
    std::filesystem::path here = std::filesystem::current_path();
    // The folder is changed by hand here, because checkin() does not pass on the limit that the
    // next call needs.
    std::filesystem::current_path(dir.path());
    // every finding kept, not only the first of each kind
    checkreport report = checkkit("VKN.CFG", 1L << 30);
    std::filesystem::current_path(here);
    // Ends the test at the first round that differs, since with the quotes split differently the
    // findings would differ all over.
    ASSERT_EQ(report.held, held) << "round " << round;
    EXPECT_EQ(report.quotes, static_cast<long>(held.size()));
    std::set<std::pair<long, std::string>> found;
    // Narrowed to the five kinds that the loop above works out. Both sides are sets of line and
    // kind, so several findings of a kind at one line count once.
    for (const finding &f : report.findings)
      if (f.type == "wide" || f.type == "tab" || f.type == "utf8" || f.type == "nul" ||
          f.type == "control")
        found.insert({f.line, f.type});
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

}  // namespace
