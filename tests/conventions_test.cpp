// What any command-line tool is expected to do: --help and --version, the
// system's reason for a failure on standard error, NO_COLOR and TERM=dumb.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "kit.h"
#include "testutil.h"

// What a newcomer expects of any command-line tool: the usual options, the
// system's reason for a failure on standard error, and the colour
// conventions of the environment.

namespace {

runoptions apart(runoptions options = runoptions()) {
  options.errorsapart = true;
  return options;
}

bool endswith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The line standard error must hold for path failing with the kernel's
// error code (on Windows, whatever the system says of it).
void expectreason(const processrun &run, const std::string &path, int code) {
  const std::string start = "vkn: " + path + ": ";
#if defined(_WIN32)
  (void)code;
  EXPECT_EQ(run.errors.compare(0, start.size(), start), 0) << run.errors;
  EXPECT_GT(run.errors.size(), start.size() + 1) << run.errors;
  EXPECT_TRUE(endswith(run.errors, "\n")) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
#else
  EXPECT_EQ(run.errors, start + std::strerror(code) + "\n");
#endif
}

TEST(Options, HelpAndVersionAnswerAndTouchNoFile) {
  const struct {
    const char *arg;
    std::string start;
  } cases[] = {
      {"--help", "usage: vkn [CONFIG]\n"},
      {"-h", "usage: vkn [CONFIG]\n"},
      {"--version", "vkn (Velkarin) " VKN_VERSION "\n"},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    const std::vector<std::string> before = dir.list();
    processrun run = runvkn(dir.path(), {c.arg}, apart());
    EXPECT_EQ(run.status, 0) << c.arg;
    EXPECT_EQ(run.output.compare(0, c.start.size(), c.start), 0) << c.arg << ": " << run.output;
    EXPECT_EQ(run.errors, "") << c.arg;
    EXPECT_EQ(dir.list(), before) << c.arg << " made or removed a file";
  }
  // where the manuals are, and a path as this platform's users write it
  scopedtempdir dir;
  processrun help = runvkn(dir.path(), {"--help"});
#if defined(_WIN32)
  EXPECT_NE(help.output.find(" .\\--help."), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("vkn.txt"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("man "), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("./"), std::string::npos) << help.output;
#else
  EXPECT_NE(help.output.find(" ./--help."), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("man vkn"), std::string::npos) << help.output;
  // Windows's help names its own manuals
  EXPECT_EQ(help.output.find(".txt"), std::string::npos) << help.output;
#endif
  EXPECT_EQ(runvkn(dir.path(), {"--version"}).output.find('\n'),
            std::string("vkn (Velkarin) " VKN_VERSION).size());
}

TEST(Options, AnyOtherArgumentIsTheConfigurationPath) {
  for (const char *arg : {"--", "-x", "--helpme", "--HELP", "-help", "--version=1"}) {
    scopedtempdir dir;
    processrun run = runvkn(dir.path(), {arg}, apart());
    EXPECT_EQ(run.status, 1) << arg;
    EXPECT_TRUE(endswith(run.output, fatalreport("initdata", "Config file not found !")))
        << arg << ": " << run.output;
    expectreason(run, arg, ENOENT);
  }
}

TEST(Options, ConfigurationNamedLikeAnOptionIsReachedThroughItsFolder) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("--help", dir.read("VKN.CFG"));
  processrun run = runvkn(dir.path(), {"./--help"}, apart());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(dir.exists("QUOTE.ANS"));
  EXPECT_EQ(run.errors, "");
}

TEST(Options, AnOptionBesideAPathIsTwoArguments) {
  scopedtempdir dir;
  processrun run = runvkn(dir.path(), {"--help", "VKN.CFG"}, apart());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(endswith(run.output, fatalreport("initdata", "Invalid number of arguments")))
      << run.output;
  EXPECT_EQ(run.errors, "");
}

// The example kit names its files by relative paths, as sysops write them:
// the reason names each as the configuration does.
void folder(const scopedtempdir &dir, const char *name) {
  std::filesystem::remove(dir.file(name));
  std::filesystem::create_directory(dir.file(name));
}

struct reasoncase {
  const char *what;
  std::function<void(const scopedtempdir &)> setup;
  std::string fctname;
  std::string message;  // empty: the run completes
  std::string path;     // empty: nothing on standard error
  int code;
  bool posixonly;
};

// Whether the system or the content made the run fail, standard output
// holds the report alone; a call to the system that failed adds its reason
// on standard error, and nothing else does.
TEST(Reason, OnStandardErrorWhenTheSystemRefused) {
  const reasoncase cases[] = {
      {"a missing footer",
       [](const scopedtempdir &d) { std::filesystem::remove(d.file("FOOTER.ANS")); }, "makequote",
       "Error opening footer file", "FOOTER.ANS", ENOENT, false},
      {"a folder as the header", [](const scopedtempdir &d) { folder(d, "HEADER.ANS"); },
       "makequote", "Error opening header file", "HEADER.ANS", EISDIR, true},
      {"a folder as the index", [](const scopedtempdir &d) { folder(d, "QUOTES.IDX"); }, "getpos",
       "Error opening index file", "QUOTES.IDX", EISDIR, true},
      {"a missing quote file", [](const scopedtempdir &d) { setconfigline(d, 5, "NONE.TXT"); },
       "getpos", "Error opening quote file", "NONE.TXT", ENOENT, false},
      {"the screen in a missing folder",
       [](const scopedtempdir &d) { setconfigline(d, 9, "gone/QUOTE.ANS"); }, "makequote",
       "Error opening output file", "gone/QUOTE.ANS", ENOENT, false},
      {"a full disk under the screen",
       [](const scopedtempdir &d) { setconfigline(d, 9, "/dev/full"); }, "makequote",
       "Error writing output file", "/dev/full", ENOSPC, true},
      {"a colour out of range", [](const scopedtempdir &d) { setconfigline(d, 1, "9"); },
       "ansicolor", "Invalid background color code", "", 0, false},
      {"an index that counts too many quotes",
       [](const scopedtempdir &d) { d.write("QUOTES.IDX", "40\n39\n"); }, "makequote",
       "Selected quote not found in quote file", "", 0, false},
      {"an index without numbers", [](const scopedtempdir &d) { d.write("QUOTES.IDX", "x\n"); },
       "getpos", "Error reading line 1 of index file", "", 0, false},
      {"a good run", [](const scopedtempdir &) {}, "", "", "", 0, false},
  };
  for (const reasoncase &c : cases) {
#if defined(_WIN32)
    if (c.posixonly) continue;
#endif
    SCOPED_TRACE(c.what);
    scopedtempdir dir;
    copykit(dir);
    c.setup(dir);
    processrun run = runvkn(dir.path(), {}, apart());
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(endswith(run.output, "Another fine program from HOLBRANE.\n\n"));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(endswith(run.output, fatalreport(c.fctname, c.message))) << run.output;
    }
    if (c.path.empty())
      EXPECT_EQ(run.errors, "");
    else
      expectreason(run, c.path, c.code);
  }
}

TEST(Reason, TheConfigurationAsNamed) {
  scopedtempdir dir;
  processrun named = runvkn(dir.path(), {"bbs/VKN.CFG"}, apart());
  EXPECT_EQ(named.status, 1);
  expectreason(named, "bbs/VKN.CFG", ENOENT);
  processrun unnamed = runvkn(dir.path(), {}, apart());
  expectreason(unnamed, "VKN.CFG", ENOENT);
}

// A log that takes both streams, as the set-up guide's `>> log 2>&1` does,
// reads the report, then its reason.
TEST(Reason, FollowsTheReportInALogOfBoth) {
  scopedtempdir dir;
  copykit(dir);
  std::filesystem::remove(dir.file("FOOTER.ANS"));
  processrun run = runvkn(dir.path(), {});
  EXPECT_EQ(run.status, 1);
  const std::string report = fatalreport("makequote", "Error opening footer file");
  const std::size_t at = run.output.find(report);
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("vkn: FOOTER.ANS: "), at + report.size()) << run.output;
}

#if !defined(_WIN32)
// A write cut short by the file-size limit is the kernel's EFBIG, though
// the index file is opened again after it fails.
TEST(Reason, TheIndexBeyondAFileSizeLimit) {
  scopedtempdir dir;
  copykit(dir);
  runoptions limited = apart();
  limited.filesizelimit = 20;
  processrun run = runvkn(dir.path(), {}, limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(endswith(run.output, fatalreport("getpos", "Unable to create index file")));
  expectreason(run, "QUOTES.IDX", EFBIG);
}
#endif

runoptions checkapart() { return apart(vkncheck()); }

TEST(Reason, VkncheckRecountAndShowGiveThemToo) {
  scopedtempdir dir;
  copykit(dir);
  setconfigline(dir, 5, "NONE.TXT");
  processrun recount = runvkn(dir.path(), {"--recount"}, checkapart());
  EXPECT_EQ(recount.status, 1);
  EXPECT_EQ(recount.output, "");
#if !defined(_WIN32)
  EXPECT_EQ(recount.errors, std::string("vkncheck: NONE.TXT: ") + std::strerror(ENOENT) + "\n");
#endif
  EXPECT_EQ(recount.errors.compare(0, 20, "vkncheck: NONE.TXT: "), 0) << recount.errors;

  scopedtempdir show;
  copykit(show);
  std::filesystem::remove(show.file("FOOTER.ANS"));
  processrun shown = runvkn(show.path(), {"--show", "1"}, checkapart());
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.output, "");
  // the report first, then the reason
  const std::string report = fatalreport("makequote", "Error opening footer file").substr(1);
#if !defined(_WIN32)
  EXPECT_EQ(shown.errors, report + "vkncheck: FOOTER.ANS: " + std::strerror(ENOENT) + "\n");
#endif
  EXPECT_NE(shown.errors.find("vkncheck: FOOTER.ANS: "), std::string::npos) << shown.errors;
  EXPECT_LT(shown.errors.find("Error opening footer file"),
            shown.errors.find("vkncheck: FOOTER.ANS: "));

  // the quote file, which --show reads first
  processrun noquotes = runvkn(dir.path(), {"--show", "1"}, checkapart());
  EXPECT_EQ(noquotes.status, 1);
  EXPECT_EQ(noquotes.errors.compare(0, 20, "vkncheck: NONE.TXT: "), 0) << noquotes.errors;

  processrun missing = runvkn(show.path(), {"--recount", "gone.cfg"}, checkapart());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.errors.compare(0, 20, "vkncheck: gone.cfg: "), 0) << missing.errors;
}

#if !defined(_WIN32)
// TMPDIR chooses the folder --show makes its scratch folder in; when none
// can be made there, standard error names the folder and the system's
// reason, or the length that a screen file's path cannot pass.
TEST(Reason, VkncheckNamesTheFolderOfItsScratchFolder) {
  scopedtempdir dir, temporary;
  copykit(dir);
  const std::string longer = temporary.file(std::string(60, 'd'));
  std::filesystem::create_directory(longer);
  const struct {
    std::string tmpdir;
    std::string errors;
  } cases[] = {
      {temporary.file("none"), temporary.file("none") +
                                   ": cannot make a scratch folder there: " + std::strerror(ENOENT)},
      {dir.file("VKN.CFG"),
       dir.file("VKN.CFG") + ": cannot make a scratch folder there: " + std::strerror(ENOTDIR)},
      {longer, longer + ": a scratch folder there has a path of more than 70 bytes, too long for "
                        "the screen file's: set TMPDIR to a folder with a shorter path"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tmpdir);
    runoptions options = checkapart();
    options.environment = {"TMPDIR=" + c.tmpdir};
    processrun run = runvkn(dir.path(), {"--show", "1"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "vkncheck: " + c.errors + "\n");
  }
  // a folder that takes it: made there, and gone at the end
  runoptions options = checkapart();
  options.environment = {"TMPDIR=" + temporary.path()};
  EXPECT_EQ(runvkn(dir.path(), {"--show", "1"}, options).status, 0);
  EXPECT_EQ(temporary.list(), std::vector<std::string>{std::string(60, 'd')});
}
#endif

}  // namespace

#if !defined(_WIN32)
namespace {

runoptions terminalwith(const std::vector<std::string> &environment) {
  runoptions options;
  options.terminal = true;
  options.environment = environment;
  return options;
}

// The example kit's first run, fresh each time, so that every run shows
// the same text.
processrun firstrun(const runoptions &options) {
  scopedtempdir dir;
  copykit(dir);
  return runvkn(dir.path(), {}, options);
}

// The text with every colour sequence (ESC [ ... m) taken out.
std::string withoutcolors(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && text[end] == 'm') {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

TEST(ColourConventions, NoColorLeavesOutEveryColourButStillClears) {
  processrun coloured = firstrun(terminalwith({}));
  processrun plain = firstrun(terminalwith({"NO_COLOR=1"}));
  ASSERT_EQ(coloured.status, 0) << coloured.output;
  ASSERT_EQ(plain.status, 0) << plain.output;
  ASSERT_NE(withoutcolors(coloured.output), coloured.output);
  EXPECT_EQ(plain.output, withoutcolors(coloured.output));
  EXPECT_EQ(plain.output.find("\x1b[H\x1b[2J"), 0u);
  // an empty NO_COLOR is not set
  EXPECT_EQ(firstrun(terminalwith({"NO_COLOR="})).output, coloured.output);
}

TEST(ColourConventions, DumbTerminalGetsWhatAPipeGets) {
  processrun piped = firstrun(runoptions());
  for (const char *nocolor : {"NO_COLOR=", "NO_COLOR=1"}) {
    processrun dumb = firstrun(terminalwith({"TERM=dumb", nocolor}));
    EXPECT_EQ(dumb.status, 0);
    EXPECT_EQ(dumb.output, piped.output) << nocolor;
    EXPECT_EQ(dumb.output.find('\x1b'), std::string::npos);
  }
  // only a dumb one: another TERM still has its colours
  processrun xterm = firstrun(terminalwith({"TERM=vt100"}));
  EXPECT_NE(xterm.output.find("\x1b[0;1;37;44m"), std::string::npos);
}

}  // namespace
#endif
