/*
 * Changes copies of a kit so that something is wrong, or nearly wrong, with the screen file or the
 * index, and checks what the checker says of it. The simple cases are table rows: each has a
 * function that changes the kit, the place, level and text of a finding, and what runs of vkn then
 * do; outputkits hands them out. The tests after the table need more: several findings at once,
 * random mode, the printed summary, or a user with fewer rights. Some read the checkreport that
 * the checker returns, others start a program through runvkn and search its output. Each case
 * works in its own scopedtempdir, where contents are written before rights are taken away.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>

#include "checkkit.h"
#include "kit.h"

// The outputs room: where the screen file and the index go (clashes with
// the inputs, folders, links, files named like temporaries, what the
// system refuses a user) and what the index holds.

namespace {

// The outputs' rows of the broken-kit table (check_kits_test.cpp): the
// screen file's and the index's places, and what the index holds.
const brokenkit rows[] = {
    {"a screen path with a space", [](const scopedtempdir &d) { setconfigline(d, 9, "MY SCREEN.ANS"); },
     "VKN.CFG:9", finding::warning,
     "the screen file's path ends at its first space, so vkn writes \"MY\" and takes \"SCREEN.ANS\" for a description: drop the spaces",
     showsevery},
    {"an index path with a space", [](const scopedtempdir &d) { setconfigline(d, 6, "MY INDEX.IDX"); },
     "VKN.CFG:6", finding::warning, "so vkn writes \"MY\" and takes \"INDEX.IDX\"", showsevery},
    {"a separator typed after a space, and an index counting the quotes it makes",
     [](const scopedtempdir &d) {
       // The blank before the "%" is what counts: a separator line begins with the separator's
       // first byte, so here lines that begin with a space close the quotes and the "%" lines
       // become text.
       setconfigline(d, 12, " %");
       quotefile(d, "a\n b\n%\nc\n d\n%\n");
       // Written after the quote file, so that this count of 1 is the one the checker meets, one
       // short of the two quotes it finds.
       d.write("QUOTES.IDX", "1\n1\n");
     },
     "QUOTES.IDX:1", finding::error,
     "the index counts 1 quote, not 2: quote 2 is never shown (recount once line 12 is right)",
     leavesunshown},
    {"a screen file that is a file of the board's, not a screen",
     [](const scopedtempdir &d) { d.write("QUOTE.ANS", "\x1b[2J\x1b[HBULLETIN 1\r\n"); },
     "VKN.CFG:9", finding::error,
     "the screen file \"QUOTE.ANS\" is no screen of vkn's: every run stops with \"Error opening "
     "output file\"",
     stops},
    {"lines 5 and 6 swapped, the index's line",
     [](const scopedtempdir &d) {
       setconfigline(d, 5, "QUOTES.IDX");
       setconfigline(d, 6, "QUOTES.TXT");
     },
     "VKN.CFG:6", finding::error,
     "the index file \"QUOTES.TXT\" holds quotes: every run stops with \"Error updating index "
     "file\"; lines 5 and 6 may be swapped",
     stops},
    {"lines 5 and 6 swapped, the quotes' line",
     [](const scopedtempdir &d) {
       // The same swap as in the row before, now seen from the quote file's line. Its text has to
       // mention the index as well, so that a sysop who reads just this finding learns of the
       // swap.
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
     "the index file \"HEADER.ANS\" holds control bytes, like ANSI art: every run stops with "
     "\"Error updating index file\"; lines 6 and 7 may be swapped",
     stops},
    {"a screen path naming the configuration of another node",
     [](const scopedtempdir &d) {
       d.write("NODE2.CFG", d.read("VKN.CFG"));
       setconfigline(d, 9, "NODE2.CFG");
     },
     "VKN.CFG:9", finding::error,
     "the screen file \"NODE2.CFG\" is a configuration: every run stops with \"Error opening "
     "output file\"",
     stops},
    {"a screen file that vkn wrote",
     [](const scopedtempdir &d) { ASSERT_EQ(runvkn(d.path(), {}).status, 0); }, "VKN.CFG:9",
     finding::warning, "title bar", showsevery, true},
    {"the screen file is the quote file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "QUOTES.TXT"); }, "VKN.CFG:9", finding::error,
     "is the quote file", stops},
    {"the screen file is the header file",
     [](const scopedtempdir &d) { setconfigline(d, 9, "HEADER.ANS"); }, "VKN.CFG:9",
     finding::error,
     "is the header file: every run stops with \"Error opening output file\" before it writes "
     "anything",
     stops},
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
       // Two things are wrong at once: the screen file would overwrite the quotes, and there is no
       // index. The row wants the note on the missing index to take the first into account, as a
       // run stops before it would make one.
       setconfigline(d, 9, "QUOTES.TXT");
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "QUOTES.IDX", finding::note,
     "no index yet: no run makes one while an output is another file of the kit", stops},
    {"the screen file is the quote file, and no index promised",
     [](const scopedtempdir &d) {
       // The same kit as in the row before, with the last field true: now the text must not be
       // found. A note that the next run counts the quotes would be a false promise, as that run
       // stops.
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
       std::filesystem::create_directory(d.file("t"));
       // 250 letters fit the usual limit of 255 bytes for one file name, so the file itself can be
       // made. A temporary name adds ".vkn~", six characters and "~", 12 bytes in all, which gives
       // 262 and no longer fits.
       const std::string name = "t/" + std::string(250, 'a');
       d.write(name, "old");
       std::filesystem::create_symlink(name, d.file("LONG.ANS"));
       setconfigline(d, 9, "LONG.ANS");
     },
     "VKN.CFG:9", finding::error,
     "leaves no room for its temporary name, 12 bytes longer: every run stops with \"Error "
     "opening output file\"; shorten it",
     stops},
    {"a screen link that leads nowhere",
     [](const scopedtempdir &d) { std::filesystem::create_symlink("gone.ANS", d.file("QUOTE.ANS")); },
     "VKN.CFG:9", finding::error,
     "the screen file \"QUOTE.ANS\" links to \"gone.ANS\", which does not exist: every run stops "
     "with \"Error opening output file\"; mend the link",
     stops},
    {"an index link into a missing folder",
     [](const scopedtempdir &d) {
       // The kit's own index has to go first, as create_symlink fails on a name that is taken. The
       // folder "other" is left unmade on purpose: a link to a missing file in an existing folder
       // would be a different case.
       std::remove(d.file("QUOTES.IDX").c_str());
       std::filesystem::create_symlink("other/IDX", d.file("QUOTES.IDX"));
     },
     "VKN.CFG:6", finding::error,
     "links to \"other/IDX\", whose folder is missing: every run stops with \"Unable to create "
     "index file\"",
     stops},
    {"a chain of links that ends nowhere",
     [](const scopedtempdir &d) {
       // QUOTE.ANS leads to "a" and "a" to "b", which does not exist. The finding has to name "b",
       // where the chain breaks, and not "a", which is there.
       std::filesystem::create_symlink("a", d.file("QUOTE.ANS"));
       std::filesystem::create_symlink("b", d.file("a"));
     },
     "VKN.CFG:9", finding::error, "links to \"b\", which does not exist", stops},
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
       // The file is removed first, since a folder cannot be made under a name that a file holds.
       std::remove(d.file("QUOTES.IDX").c_str());
       std::filesystem::create_directory(d.file("QUOTES.IDX"));
     },
     "VKN.CFG:6", finding::error, "the index file \"QUOTES.IDX\" is a folder", stops},
    {"the screen file is a folder",
     [](const scopedtempdir &d) { std::filesystem::create_directory(d.file("SCREEN")); setconfigline(d, 9, "SCREEN"); },
     "VKN.CFG:9", finding::error, "the screen file \"SCREEN\" is a folder", stops},
    {"no quote file and no index",
     [](const scopedtempdir &d) {
       // With the quote file gone too, the note must not say that a run will make the index,
       // because there is nothing it could count.
       std::remove(d.file("QUOTES.TXT").c_str());
       std::remove(d.file("QUOTES.IDX").c_str());
     },
     "QUOTES.IDX", finding::note, "no index yet: vkn makes one only from a quote file it can read",
     stops},
    {"an index counting too many", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "40\n32\n"); },
     "QUOTES.IDX:1", finding::error,
     "the index counts 40 quotes, not 34: a run at quote 35 stops with \"Selected quote not "
     "found in quote file\" (vkncheck --recount mends it)",
     stops},
    {"an index counting too few", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "30\n28\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 31 to 34 are never shown", leavesunshown},
    {"an index counting none", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "0\n0\n"); },
     "QUOTES.IDX:1", finding::error, "quotes 2 to 34 are never shown", leavesunshown},
    {"an index counting none of a one-quote file",
     [](const scopedtempdir &d) {
       // A count of 0 still shows quote 1. With 34 quotes that hides 2 to 34 and is an error, as
       // in the row before; with a single quote nothing is hidden, so the same index earns just a
       // note.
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
    {"a random count of -2",
     [](const scopedtempdir &d) {
       setconfigline(d, 10, "1");
       d.write("QUOTES.IDX", "-2\n0\n");
     },
     "QUOTES.IDX:1", finding::error,
     "the index counts -2 quotes, not 34: about one run in 2 shows an empty block, and none shows "
     "quotes 2 to 34",
     leavesunshown},
    {"an index without numbers", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "x\n"); },
     "QUOTES.IDX:1", finding::error, "Error reading line 1 of index file", stops},
    {"an index of no number", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "abc\r\n"); },
     "QUOTES.IDX:1", finding::error,
     "every run stops with \"Error reading line 1 of index file\": write the count of quotes and "
     "the last one shown (0 for none) on lines 1 and 2",
     stops},
    {"an empty index", [](const scopedtempdir &d) { d.write("QUOTES.IDX", ""); },
     "QUOTES.IDX:1", finding::error,
     "every run stops with \"Error reading line 1 of index file\": it is empty: vkncheck "
     "--recount writes it anew (or delete it: a run makes one)",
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
};

}  // namespace

// Stands outside the unnamed namespace so that other test files can link to it, while the rows
// stay private to this one. The length is taken from the array itself, as the rows with links are
// left out on Windows.
std::vector<brokenkit> outputkits() { return {std::begin(rows), std::end(rows)}; }

namespace {

// A file of the kit named as a run names its temporary files beside an
// output (".vkn~", six letters or digits, "~") is warned of at the line
// that names it (the configuration itself as a file), with the output; as
// the trial had them: a header, a footer and a configuration.
TEST(Vkncheck, FilesNamedLikeTemporariesAreWarnedOf) {
  scopedtempdir dir;
  copykit(dir);
  // "header", "footer" and "config" have six letters each, so all three names fit the temporary
  // form exactly. The header is named after the screen file and the footer after the index, to
  // cover both outputs.
  std::filesystem::rename(dir.file("HEADER.ANS"), dir.file("QUOTE.ANS.vkn~header~"));
  std::filesystem::rename(dir.file("FOOTER.ANS"), dir.file("QUOTES.IDX.vkn~footer~"));
  setconfigline(dir, 7, "QUOTE.ANS.vkn~header~");
  setconfigline(dir, 8, "QUOTES.IDX.vkn~footer~");
  // The configuration is renamed last, because the two setconfigline calls before it change the
  // file under its usual name VKN.CFG.
  std::filesystem::rename(dir.file("VKN.CFG"), dir.file("QUOTE.ANS.vkn~config~"));
  checkreport report;
  {
    // The check runs inside the kit's folder, so the findings carry bare file names. The block
    // ends the life of "here" before the report is examined, and the report is declared outside it
    // to outlive the block. checkin would not do, as it takes no name for the configuration.
    scopedfolder here(dir.path());
    report = checkkit("QUOTE.ANS.vkn~config~");
  }
  expectshortlines(report, dir.path());
  const std::string cfg = "QUOTE.ANS.vkn~config~";
  EXPECT_EQ(findingsof(report, "temporary"),
            (std::vector<std::string>{
                cfg + ": the configuration \"" + cfg + "\" is named like a temporary file of the "
                "screen file \"QUOTE.ANS\": rename it",
                cfg + ":7: the header file \"QUOTE.ANS.vkn~header~\" is named like a temporary "
                "file of the screen file \"QUOTE.ANS\": rename it",
                cfg + ":8: the footer file \"QUOTES.IDX.vkn~footer~\" is named like a temporary "
                "file of the index \"QUOTES.IDX\": rename it"}))
      << formatreport(report);
  // The strings compared above hold the place and the text but not the level, so the level is
  // checked on the findings themselves.
  for (const finding &f : report.findings)
    if (f.type == "temporary") {
      EXPECT_EQ(f.kind, finding::warning);
    }
}

// Names near the temporary form are no temporary's, nor is one in
// another folder than the output's; a link is followed to its file's name.
TEST(Vkncheck, OnlyATemporarysNameBesideItsOutputIsWarnedOf) {
  const struct {
    const char *what;
    std::string header;  // the file the header is, beside the screen file but for a folder
    const char *named;   // line 7; empty: the header itself
    // True wants exactly one "temporary" finding, false wants none.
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
    // Made for every case though one uses it, since the rename below fails if the target's folder
    // is missing.
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::rename(dir.file("HEADER.ANS"), dir.file(c.header));
    std::string named = *c.named != 0 ? c.named : c.header;
#if !defined(_WIN32)
    // The link's target is a bare name, which is resolved from the link's own folder, so HEAD.LNK
    // leads to the renamed header beside it.
    if (*c.named != 0)
      std::filesystem::create_symlink(c.header, dir.file(c.named));
#endif
    setconfigline(dir, 7, named);
    const std::vector<std::string> found = findingsof(checkin(dir), "temporary");
    EXPECT_EQ(found.size(), c.warned ? 1u : 0u);
    // A failed EXPECT_EQ does not end the test, so the size is tested again before found[0] is
    // read.
    if (c.warned && found.size() == 1) {
      EXPECT_EQ(found[0].rfind("VKN.CFG:7: the header file \"" + named + "\"", 0), 0u) << found[0];
    }
  }
}

// In random mode a count the quote file does not hold says how many runs
// in how many stop or show an empty block (what each run draws is the
// clock's, so no round of runs tells it): one run, or several; a number
// below 0 shows quote 1.
TEST(Vkncheck, RandomCountsSayHowManyRunsStop) {
  // The expected shares follow from the two numbers. A count of 36 over 34 quotes has two draws,
  // 35 and 36, that find nothing: 2 runs in 36. A count of 2 over one quote has one such draw: 1
  // run in 2. With -3 over 2 quotes just quote 2 is lost, so the text must use the singular.
  struct {
    std::string index;
    int quotes;
    std::string text;
  } cases[] = {
      {"-3\n0\n", 34,
       "the index counts -3 quotes, not 34: about one run in 3 shows an empty block, and none "
       "shows quotes 2 to 34 (vkncheck --recount mends it)"},
      {"-4\n0\n", 34, "about one run in 4 shows an empty block"},
      {"-3\n0\n", 2, "about one run in 3 shows an empty block, and none shows quote 2"},
      {"2\n0\n", 1,
       "the index counts 2 quotes, not 1: about 1 run in 2 stops with \"Selected quote not found "
       "in quote file\""},
      {"36\n0\n", 34, "about 2 runs in 36 stop with"},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    setconfigline(dir, 10, "1");
    quotefile(dir, quotes(c.quotes));
    // Written after the quote file, so that the wrong count is what the checker compares with the
    // quotes.
    dir.write("QUOTES.IDX", c.index);
    const std::vector<std::string> found = findingsof(checkin(dir), "count");
    std::string counted;
    for (const std::string &f : found)
      if (f.rfind("QUOTES.IDX:1: ", 0) == 0)
        counted = f;
    EXPECT_NE(counted.find(c.text), std::string::npos) << c.index << counted;
  }
}

// An index vkn reads no numbers from opens well: its summary gives the
// mend its finding gives, by hand, as neither vkn nor a recount replaces
// a file that does not read as an index, and speaks of no owner and no
// mode.
TEST(Vkncheck, AnUnreadableIndexIsCountedAsOneToMendByHand) {
  // The first two fail at the count. The third has a good count, 34, then an empty line that is
  // passed over, and fails at the last quote shown, so both numbers' errors are covered.
  for (const char *index : {"garbage\r\n", "abc\r\n", "34\n\nx\n"}) {
    scopedtempdir dir;
    copykit(dir);
    dir.write("QUOTES.IDX", index);
    // The program is started here, not the checker function, because the exit status is part of
    // what is tested.
    const processrun run = runvkn(dir.path(), {}, vkncheck());
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string mend = "write the count of quotes and the last one shown (0 for none) on "
                             "lines 1 and 2";
    // The newline after the mend shows that the finding ends there, with no advice to recount
    // added.
    EXPECT_NE(run.output.find(" of index file\": " + mend + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n1 index does not read as one: " + mend +
                              ": neither vkn nor a recount replaces it\n"),
              std::string::npos)
        << run.output;
    // These words belong to an index the system refuses to open. This one opens well, so advice on
    // rights would send the sysop the wrong way.
    EXPECT_EQ(run.output.find("cannot be opened"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("owner"), std::string::npos) << run.output;
  }
}

#if !defined(_WIN32)
// What the system refuses a user: the reason, as vkn gives it, and for a
// folder what every run then does and the mend.
TEST(Vkncheck, RefusalsSayWhyAndWhatToDo) {
  // A non-empty string is the reason why no run with fewer rights can be made here, and the test
  // is then skipped.
  const std::string skip = unprivilegedskip();
  if (!skip.empty())
    GTEST_SKIP() << skip;
  scopedtempdir dir;
  copykit(dir);
  std::filesystem::create_directory(dir.file("ro"));
  setconfigline(dir, 9, "ro/QUOTE.ANS");
  runoptions options = vkncheck();
  // Root passes over file modes, so with the tests run as root the refusals below would not happen
  // without this.
  options.unprivileged = true;
  namespace fs = std::filesystem;
  fs::permissions(dir.path(), fs::perms::all);
  // The other user needs to reach the rest of the kit, or other refusals would mix with the three
  // wanted. The index may not exist yet, and permissions throws on a missing file, hence the test.
  // The footer is left out as it is closed next.
  for (const char *file : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "QUOTES.IDX"})
    if (dir.exists(file))
      fs::permissions(dir.file(file), fs::perms::all);
  fs::permissions(dir.file("FOOTER.ANS"), fs::perms::none);
  // The index is written while it can still be opened, then closed. Its numbers are in order, so
  // the refusal is the one thing wrong with it.
  dir.write("QUOTES.IDX", "34\n1\n");
  fs::permissions(dir.file("QUOTES.IDX"), fs::perms::none);
  // Read and enter but not write, for everyone: the folder "ro" can be looked into, yet no screen
  // or temporary file can be made in it.
  const fs::perms readonly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.file("ro"), readonly);
  processrun run = runvkn(dir.path(), {}, options);
  // The owner gets the rights back before the output is checked, so the files are ordinary again
  // whatever the expectations find.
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
  EXPECT_NE(run.output.find("VKN.CFG:9: error: the screen file's folder \"ro\" cannot be written: "
                            "every run stops with \"Error opening output file\"; let the user vkn "
                            "runs as write in it\n"),
            std::string::npos)
      << run.output;
  // a recount would keep the mode that keeps vkn out
  EXPECT_NE(run.output.find("\n1 index cannot be opened: let the user vkn runs as read and write "
                            "the index"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("--recount"), std::string::npos) << run.output;
}

// In a sticky folder (as /tmp is) a run may write its new screen but not
// rename it over another user's: both programs say so, and the old screen
// stays.
TEST(Vkncheck, AStickyFolderKeepsAnotherUsersScreen) {
  const std::string skip = unprivilegedskip();
  if (!skip.empty())
    GTEST_SKIP() << skip;
  namespace fs = std::filesystem;
  scopedtempdir dir;
  copykit(dir);
  fs::create_directory(dir.file("st"));
  setconfigline(dir, 9, "st/QUOTE.ANS");
  dir.write("QUOTES.IDX", "34\n1\n");
  // The old file has to read as a screen of vkn's. Otherwise the checker would report a file that
  // is no screen, with "Error opening output file", and the sticky folder would not be what stops
  // the run.
  dir.write("st/QUOTE.ANS", oldscreen("old screen"));
  fs::permissions(dir.path(), fs::perms::all);
  // Every file is open to all, the old screen too, so no file mode can be the cause of the
  // failure. What is left is who owns the screen.
  for (const char *file : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "FOOTER.ANS", "QUOTES.IDX",
                           "st/QUOTE.ANS"})
    fs::permissions(dir.file(file), fs::perms::all);
  // Anyone may make files in this folder, but the sticky bit lets just the owner of a file, the
  // owner of the folder or root rename over it or remove it. The screen and the folder belong to
  // the user the tests run as, not to the one who runs vkn.
  fs::permissions(dir.file("st"), fs::perms::all | fs::perms::sticky_bit);
  runoptions options = vkncheck();
  options.unprivileged = true;
  processrun check = runvkn(dir.path(), {}, options);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("VKN.CFG:9: error: the screen file \"st/QUOTE.ANS\" is another "
                              "user's, in a sticky folder: every run stops with \"Error writing "
                              "output file\"; let vkn's user own it\n"),
            std::string::npos)
      << check.output;
  // Plain options start vkn itself, where those from vkncheck() start the checker. The same kit
  // goes through both, so the checker's forecast is held against what really happens.
  runoptions asvkn;
  asvkn.unprivileged = true;
  processrun run = runvkn(dir.path(), {}, asvkn);
  EXPECT_EQ(run.status, 1);
  // The message is about writing and not opening: the new screen can be made in the folder, and it
  // is putting it in the old one's place that fails.
  EXPECT_NE(run.output.find("Error writing output file"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("st/QUOTE.ANS"), oldscreen("old screen"));
  fs::permissions(dir.file("st"), fs::perms::owner_all);
}
#endif

}  // namespace
