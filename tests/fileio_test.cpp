// The text rules, pieces, skipping, field reads, the safe replace, the
// kinds of file a run reads (probeinput) and whether an output is another
// file (writesover, and writesovereach against it), against the kernel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "fileio.h"
#include "filesys.h"
#include "testutil.h"

namespace {

// A text input over the given bytes, in a folder of its own.
class textfile {
 public:
  explicit textfile(const std::string &bytes) {
    dir.write("f", bytes);
    EXPECT_TRUE(in.open(dir.file("f").c_str()));
  }
  textinput in;

 private:
  scopedtempdir dir;
};

std::string rest(textinput &in) {
  std::string out;
  for (int c; (c = in.getbyte()) >= 0;)
    out += static_cast<char>(c);
  return out;
}

TEST(TextInput, DropsCrAndStopsAtCtrlZ) {
  struct {
    std::string bytes;
    std::string delivered;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb\n\x1a", "a\nb\n"},
      {"head\x1atail\n", "head"},
      {"\x1a", ""},
      {"\r\r\r", ""},
      {std::string("x\0y\n", 4), std::string("x\0y\n", 4)},
      {"\xfe\xff\x80", "\xfe\xff\x80"},
  };
  for (const auto &c : cases) {
    textfile f(c.bytes);
    EXPECT_EQ(rest(f.in), c.delivered);
    EXPECT_EQ(f.in.getbyte(), -1);
  }
}

// Only a name with no file behind it is missing; a folder does not open.
TEST(TextInput, MissingTellsNoSuchFileFromOtherFailures) {
  scopedtempdir dir;
  textinput in;
  EXPECT_FALSE(in.open(dir.file("none").c_str()));
  EXPECT_TRUE(in.missing());
  EXPECT_FALSE(in.open(dir.path().c_str()));
  EXPECT_FALSE(in.missing());
  EXPECT_FALSE(in.isopen());
  dir.write("f", "x");
  EXPECT_TRUE(in.open(dir.file("f").c_str()));
  EXPECT_FALSE(in.missing());
}

// The record of the failed call names the file as it was given; the next
// open, of either kind, starts it afresh.
TEST(FileFault, NamesTheFileAndEachOpenStartsAfresh) {
  scopedtempdir dir;
  dir.write("f", "x");
  const std::string missing = dir.file("none");
  const std::string nofolder = dir.file("none/out");
  textinput in;
  textoutput out;
  const std::function<bool()> fails[] = {
      [&] { return in.open(missing.c_str()); },
      [&] { return out.open(nofolder.c_str()); },
  };
  const std::function<bool()> succeeds[] = {
      [&] { return in.open(dir.file("f").c_str()); },
      [&] { return out.open(dir.file("out").c_str()); },
  };
  for (int f = 0; f < 2; f++) {
    for (int s = 0; s < 2; s++) {
      EXPECT_FALSE(fails[f]());
      EXPECT_NE(lastfault().code, 0);
      EXPECT_EQ(std::string(lastfault().path), f == 0 ? missing : nofolder);
      EXPECT_TRUE(succeeds[s]());
      EXPECT_EQ(lastfault().code, 0) << "failure " << f << ", then success " << s;
    }
  }
  out.close();
}

#if defined(__linux__)
TEST(TextInput, ReadErrorIsNotTheEnd) {
  textinput in;
  ASSERT_TRUE(in.open("/proc/self/mem"));
  EXPECT_EQ(in.getbyte(), -1);
  EXPECT_TRUE(in.failed());
  // the kernel's own reason for it
  EXPECT_EQ(lastfault().code, EIO);
  EXPECT_STREQ(lastfault().path, "/proc/self/mem");
  textfile f("abc");
  EXPECT_EQ(rest(f.in), "abc");
  EXPECT_FALSE(f.in.failed());
}
#endif

// Pieces of a 255-byte buffer: at most 254 bytes, ending after an LF.
TEST(TextInput, LinePieces) {
  std::string long300(300, 'x');
  struct {
    std::string bytes;
    std::vector<std::string> pieces;
  } cases[] = {
      {"one\ntwo\n", {"one\n", "two\n"}},
      {"one\r\ntwo", {"one\n", "two"}},
      {"\n\n", {"\n", "\n"}},
      {std::string(253, 'a') + "\n", {std::string(253, 'a') + "\n"}},
      {std::string(254, 'a') + "\n", {std::string(254, 'a'), "\n"}},
      {long300 + "\n", {std::string(254, 'x'), std::string(46, 'x') + "\n"}},
      {std::string(253, 'a') + "\r\n", {std::string(253, 'a') + "\n"}},
      {"\r\n%\r\n", {"\n", "%\n"}},
      {"a\x1a\nb\n", {"a"}},
  };
  for (const auto &c : cases) {
    textfile f(c.bytes);
    std::vector<std::string> got;
    char piece[256];
    for (int n; (n = f.in.getpiece(piece, 255)) > 0;) {
      EXPECT_EQ(piece[n], 0);
      got.emplace_back(piece, n);
    }
    EXPECT_EQ(got, c.pieces);

    textfile g(c.bytes);
    std::vector<int> firsts;
    for (int first; (first = g.in.skippiece()) >= 0;)
      firsts.push_back(first);
    ASSERT_EQ(firsts.size(), c.pieces.size());
    for (size_t i = 0; i < firsts.size(); i++)
      EXPECT_EQ(firsts[i], static_cast<unsigned char>(c.pieces[i][0]));
  }
}

// Lines that straddle the reader's blocks come out whole.
TEST(TextInput, PiecesAcrossBlocks) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 3 * blocksize; i++) {
    std::string line = std::string(1 + i % 97, 'a' + i % 26) + "\n";
    lines.push_back(line);
    bytes += crlf(line);
  }
  textfile f(bytes);
  char piece[256];
  for (const std::string &line : lines) {
    int n = f.in.getpiece(piece, 255);
    ASSERT_EQ(std::string(piece, n), line);
  }
  EXPECT_EQ(f.in.getpiece(piece, 255), 0);
}

std::vector<std::string> allpieces(textinput &in) {
  std::vector<std::string> pieces;
  char piece[256];
  for (int n; (n = in.getpiece(piece, 255)) > 0;)
    pieces.emplace_back(piece, n);
  return pieces;
}

// Passing over separators gives what reading every piece gives: the same
// count, and the pieces after them.
void expectskippingmatchesreading(const std::string &bytes, const std::string &separators,
                                  const std::string &what) {
  for (char sep : separators) {
    textfile naive(bytes);
    std::vector<std::string> pieces = allpieces(naive.in);
    std::vector<size_t> after;  // index of the piece after each separator
    for (size_t i = 0; i < pieces.size(); i++)
      if (pieces[i][0] == sep)
        after.push_back(i + 1);

    textfile all(bytes);
    ASSERT_EQ(all.in.skipseparators(static_cast<unsigned char>(sep), LONG_MAX),
              static_cast<long>(after.size()))
        << what << " separator " << int(sep);
    for (size_t k : {size_t(0), size_t(1), after.size() / 2, after.size()}) {
      if (k > after.size())
        continue;
      textfile some(bytes);
      ASSERT_EQ(some.in.skipseparators(static_cast<unsigned char>(sep), static_cast<long>(k)),
                static_cast<long>(k));
      std::vector<std::string> rest(pieces.begin() + (k == 0 ? 0 : after[k - 1]), pieces.end());
      ASSERT_EQ(allpieces(some.in), rest) << what << " separator " << int(sep) << " k " << k;
    }
  }
}

TEST(TextInput, SkippingSeparatorsMatchesReadingPieces) {
  std::mt19937 random(42);
  const char alphabet[] = {'%', '%', '\n', '\n', '\r', 'a', 'b', '\x1a', ' '};
  for (int round = 0; round < 400; round++) {
    std::string bytes;
    size_t size = random() % (round < 300 ? 1200 : 3 * blocksize);
    while (bytes.size() < size) {
      // runs of one byte make long lines and long separator lines
      char c = alphabet[random() % (round % 3 == 0 ? 9 : 8)];
      bytes.append(random() % 4 == 0 ? 1 + random() % 300 : 1, c);
    }
    expectskippingmatchesreading(bytes, "%\n\ra", "round " + std::to_string(round));
  }
}

// Lines of many pieces, across the reader's blocks: separator bytes and CRs
// in them at and around where their pieces begin.
TEST(TextInput, SkippingSeparatorsInLongLines) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; round++) {
    std::string bytes;
    const size_t size = blocksize / 2 + random() % (3 * blocksize);
    const unsigned crs = round % 4;  // none, or one byte in 2, 50 or 1000
    size_t linestart = 0;
    while (bytes.size() < size) {
      unsigned r = random();
      if (crs != 0 && r % (crs == 1 ? 2 : crs == 2 ? 50 : 1000) == 0)
        bytes += '\r';
      else if (r % 997 == 0)
        bytes += '%';
      else if (r % 20011 == 0)
        bytes += '\n', linestart = bytes.size();
      else
        bytes += 'x';
      // a separator byte where a piece of a line of plain bytes begins
      if (crs == 0 && r % 5 == 0 && (bytes.size() - linestart) % piecesize == 0)
        bytes += '%';
    }
    expectskippingmatchesreading(bytes, "%\nx", "round " + std::to_string(round));
  }
}

struct fieldcase {
  const char *bytes;
  int ok;
  int value;
  const char *after;  // what the next reads deliver
};

TEST(Fields, Integer) {
  fieldcase cases[] = {
      {"15   title colour\n", 1, 15, "   title colour\n"},
      {"  \n\n  7\n", 1, 7, "\n"},
      {"-3\n", 1, -3, "\n"},
      {"+12x", 1, 12, "x"},
      {"65535\n", 1, -1, "\n"},
      {"65537\n", 1, 1, "\n"},
      {"32768\n", 1, -32768, "\n"},
      {"abc\n", 0, 0, "abc\n"},
      {"-\n", 0, 0, "\n"},
      {"", 0, 0, ""},
      {"   \n", 0, 0, ""},
      {"\xa0" "5\n", 0, 0, "\xa0" "5\n"},
  };
  for (const auto &c : cases) {
    textfile f(c.bytes);
    std::int16_t value = 0;
    EXPECT_EQ(readinteger(f.in, &value), c.ok) << c.bytes;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.bytes;
    }
    EXPECT_EQ(rest(f.in), c.after) << c.bytes;
  }
}

TEST(Fields, IntegerKeepsLowSixteenBitsOfLongNumbers) {
  textfile f("99999999999999999999\n");
  std::int16_t value = 0;
  ASSERT_EQ(readinteger(f.in, &value), 1);
  // 99999999999999999999 mod 65536 = 65535
  EXPECT_EQ(value, -1);
}

TEST(Fields, Word) {
  std::string long90(90, 'p');
  struct {
    std::string bytes;
    int ok;
    std::string word;
    std::string after;
  } cases[] = {
      {"QUOTES.TXT   quote file\n", 1, "QUOTES.TXT", "   quote file\n"},
      {"\n\n  /var/bbs/q.txt\n", 1, "/var/bbs/q.txt", "\n"},
      {long90 + "\n", 1, std::string(80, 'p'), std::string(10, 'p') + "\n"},
      {"\xc9\xcd\n", 1, "\xc9\xcd", "\n"},
      {"", 0, "", ""},
      {" \n\t", 0, "", ""},
  };
  for (const auto &c : cases) {
    textfile f(c.bytes);
    char word[81] = "unchanged";
    EXPECT_EQ(readword(f.in, word), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(word), c.word);
    }
    EXPECT_EQ(rest(f.in), c.after);
  }
}

TEST(Fields, Character) {
  struct {
    const char *bytes;
    int ok;
    char c;
    const char *after;
  } cases[] = {
      {"%  separator\n", 1, '%', "  separator\n"},
      {" x\n", 1, ' ', "x\n"},
      {"\nnext\n", 1, '\n', "next\n"},
      {"\r\n", 1, '\n', ""},
      {"", 0, 0, ""},
  };
  for (const auto &c : cases) {
    textfile f(c.bytes);
    char got = 0;
    EXPECT_EQ(readcharacter(f.in, &got), c.ok);
    if (c.ok) {
      EXPECT_EQ(got, c.c);
    }
    EXPECT_EQ(rest(f.in), c.after);
  }
}

TEST(Fields, Fnewline) {
  struct {
    const char *bytes;
    int result;
    const char *after;
  } cases[] = {
      {"rest of line\nnext\n", LF, "next\n"},
      {"\n", LF, ""},
      {"no line end", -1, ""},
      {"", -1, ""},
      {"a\x1a\nb\n", -1, ""},
  };
  for (const auto &c : cases) {
    textfile f(c.bytes);
    EXPECT_EQ(fnewline(f.in), c.result) << c.bytes;
    EXPECT_EQ(rest(f.in), c.after);
  }
}

TEST(TextOutput, WritesLfAsCrLfAndNothingMore) {
  scopedtempdir dir;
  textoutput out;
  ASSERT_TRUE(out.open(dir.file("o").c_str()));
  out.write("a\nb\n", 4);
  out.print("%5d|%s\n", 12, "x");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(dir.read("o"), "a\r\nb\r\n   12|x\r\n");
}

TEST(TextOutput, LargeOutputCrossesBuffers) {
  scopedtempdir dir;
  std::string line(999, 'z');
  line += '\n';
  textoutput out;
  ASSERT_TRUE(out.open(dir.file("o").c_str()));
  std::string expected;
  for (int i = 0; i < 300; i++) {
    out.write(line.data(), line.size());
    expected += crlf(line);
  }
  ASSERT_TRUE(out.close());
  EXPECT_EQ(dir.read("o"), expected);
}

TEST(TextOutput, ReplacesOnlyWhenClosed) {
  scopedtempdir dir;
  dir.write("o", "old");
  chmod(dir.file("o").c_str(), 0640);
  {
    textoutput out;
    ASSERT_TRUE(out.open(dir.file("o").c_str()));
    out.write("new\n", 4);
    EXPECT_EQ(dir.read("o"), "old");
    EXPECT_EQ(dir.list().size(), 2u);
  }
  EXPECT_EQ(dir.read("o"), "old");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"o"});

  textoutput out;
  ASSERT_TRUE(out.open(dir.file("o").c_str()));
  out.write("new\n", 4);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(dir.read("o"), "new\r\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"o"});
#if !defined(_WIN32)
  struct stat st;
  ASSERT_EQ(stat(dir.file("o").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}

#if !defined(_WIN32)
// The new file keeps the old one's owner and group where the runner may
// give them, and its permissions but the set-id and sticky bits; what the
// runner may do is the kernel's to say.
TEST(TextOutput, ReplacementKeepsOwnerGroupAndModeButNoSetId) {
  if (geteuid() != 0)
    GTEST_SKIP() << "gives files to other users, which takes root";
  const unsigned nobody = 65534;
  const unsigned board = 4242;  // a group of the board's, nobody's too
  struct {
    const char *what;
    bool asroot;  // else as nobody, in nobody's group and the board's
    unsigned uid, gid, mode;
    unsigned newuid, newgid, newmode;
  } cases[] = {
      {"root over the board's screen", true, nobody, board, 0640, nobody, board, 0640},
      {"root over a set-id screen", true, nobody, nobody, 06777, nobody, nobody, 0777},
      {"root over a sticky set-uid file of its own", true, 0, 0, 05755, 0, 0, 0755},
      {"a member of the file's group", false, 0, board, 0664, nobody, board, 0664},
      {"a member over a set-gid file", false, 0, board, 02775, nobody, board, 0775},
      {"a stranger to the file's group", false, 0, 0, 0644, nobody, nobody, 0644},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    dir.write("o", "old");
    ASSERT_EQ(chown(dir.file("o").c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(dir.file("o").c_str(), c.mode), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const gid_t groups[] = {nobody, board};
      if (!c.asroot && (setgroups(2, groups) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
        _exit(2);
      if (access(dir.path().c_str(), W_OK | X_OK) != 0)
        _exit(3);
      textoutput out;
      const bool opened = out.open(dir.file("o").c_str());
      out.write("new\n", 4);
      _exit(opened && out.close() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
      GTEST_SKIP() << "nobody cannot reach the scratch folder " << dir.path();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << status;
    EXPECT_EQ(dir.read("o"), "new\r\n") << c.what;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"o"}) << c.what;
    struct stat st;
    ASSERT_EQ(stat(dir.file("o").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.newuid) << c.what;
    EXPECT_EQ(st.st_gid, c.newgid) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.newmode) << c.what;
  }
}
#endif

// removeleftovers on the given paths.
void removeleftovers(const std::vector<std::string> &paths) {
  std::vector<const char *> names;
  for (const std::string &path : paths)
    names.push_back(path.c_str());
  ::removeleftovers(names.data(), static_cast<int>(names.size()));
}

// The temporary names of a run that died are removed, for each file named,
// in its own folder; a sysop's files, and other files' temporaries, are
// kept.
TEST(Leftovers, ThoseOfRunsThatDiedAreRemoved) {
  scopedtempdir dir;
  std::filesystem::create_directory(dir.file("sub"));
  const std::vector<std::string> leftovers = {"o.vkn~abc123~", "o.vkn~000000~", "p.vkn~zzzzzz~",
                                              "sub/q.vkn~k3j9x2~"};
  // a sysop's backups and an older version's temporary names among them
  const std::vector<std::string> kept = {
      "o.backup",           "o.abc123",           "o.vkn-abc123",       "o.vkn-backup",
      "o.vkn-202612",       "o~",                 "o.~1~",              "o.vkn~backup1~",
      "o.vkn~ABCDEF~",      "o.vkn~abc12~",       "o.vkn~abc1234~",     "o.vkn~abc123",
      "o.vkn~abc123~~",     "o.vkn~abc123-",      "xo.vkn~abc123~",     "r.vkn~abc123~",
      "o.vkn~abc123~.bak",  "o.vkn~abc_12~",      "sub/o.vkn~abc123~"};
  for (const std::string &name : leftovers)
    dir.write(name, "part of a screen");
  for (const std::string &name : kept)
    dir.write(name, "the sysop's");
  removeleftovers({dir.file("o"), dir.file("p")});
  removeleftovers({dir.file("sub/q")});
  for (const std::string &name : leftovers)
    EXPECT_FALSE(dir.exists(name)) << name;
  for (const std::string &name : kept)
    EXPECT_EQ(dir.read(name), "the sysop's") << name;
}

// Two writers of one file at once: the temporary file of the one still
// writing is no leftover, and the one closed last is the file.
TEST(Leftovers, ATemporaryBeingWrittenIsNone) {
  scopedtempdir dir;
  dir.write("o", "old");
  textoutput first;
  ASSERT_TRUE(first.open(dir.file("o").c_str()));
  first.write("first\n", 6);
  {
    textoutput second;
    removeleftovers({dir.file("o")});
    ASSERT_TRUE(second.open(dir.file("o").c_str()));
    second.write("second\n", 7);
    EXPECT_EQ(dir.list().size(), 3u);
    ASSERT_TRUE(second.close());
  }
  EXPECT_EQ(dir.read("o"), "second\r\n");
  ASSERT_TRUE(first.close());
  EXPECT_EQ(dir.read("o"), "first\r\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"o"});
}

#if !defined(_WIN32)
// A temporary file that another process holds is one a live run writes:
// kept until the hold ends, then removed.
TEST(Leftovers, AHeldTemporaryIsKeptUntilLetGo) {
  scopedtempdir dir;
  dir.write("o.vkn~k3j9x2~", "complete");
  int held = open(dir.file("o.vkn~k3j9x2~").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  removeleftovers({dir.file("o")});
  EXPECT_EQ(dir.list(), std::vector<std::string>{"o.vkn~k3j9x2~"});
  close(held);
  removeleftovers({dir.file("o")});
  EXPECT_TRUE(dir.list().empty());
}
#endif

#if !defined(_WIN32)
TEST(TextOutput, FullDeviceIsReported) {
  textoutput out;
  ASSERT_TRUE(out.open("/dev/full"));
  out.write("x\n", 2);
  EXPECT_FALSE(out.close());
}
#endif

TEST(TextOutput, MissingFolderDoesNotOpen) {
  textoutput out;
  EXPECT_FALSE(out.open("/nonexistent/dir/o"));
}

TEST(TextCopy, CopiesByTheTextRules) {
  scopedtempdir dir;
  dir.write("in", "a\r\nb\nc\r\r\n\x1a" "SAUCE");
  textinput in;
  ASSERT_TRUE(in.open(dir.file("in").c_str()));
  textoutput out;
  ASSERT_TRUE(out.open(dir.file("out").c_str()));
  copytext(in, out);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(dir.read("out"), "a\r\nb\r\nc\r\n");
}

// Names to come are one name by the folder's rule: in either case of their
// ASCII letters on Windows and DOS, byte for byte elsewhere.
TEST(FileKinds, NamesToComeAreOneByTheirFileSystemsRule) {
  const struct {
    const char *a, *b;
    bool fold, same;
  } cases[] = {
      {"QUOTES.IDX", "QUOTES.IDX", false, true},
      {"QUOTES.IDX", "quotes.idx", false, false},
      {"QUOTES.IDX", "quotes.idx", true, true},
      {"Quote.Ans", "qUOTE.aNS", true, true},
      {"QUOTES.IDX", "QUOTES.IDY", true, false},
      {"QUOTE", "QUOTES", true, false},
      {"QUOTES", "QUOTE", true, false},
      {"", "", true, true},
      // bytes 32 apart that are no letters of either case
      {"[", "{", true, false},
      {"@", "`", true, false},
      {"1", "\x11", true, false},
      {"\xc9", "\xe9", true, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(samename(c.a, c.b, c.fold), c.same) << c.a << " " << c.b << " " << c.fold;
  }
  // and the platform's own rule, on two names not there yet
  scopedtempdir dir;
  EXPECT_EQ(writesover(dir.file("new.idx").c_str(), dir.file("NEW.IDX").c_str()), namesfold);
  EXPECT_TRUE(writesover(dir.file("new.idx").c_str(), dir.file("new.idx").c_str()));
}

#if !defined(_WIN32)
// What a run would find in each kind of file, as the kernel tells it; what
// it refuses it never opens (a serial line's open raises its DTR, a FIFO's
// wakes its writer), as the kernel's open events of the files in the
// folder tell.
TEST(FileKinds, EachKindIsToldWithoutWaiting) {
  scopedtempdir dir;
  dir.write("file", "text");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_symlink("file", dir.file("link"));
  // a device of the folder's own (the zero device's numbers), where the
  // tests may make one
  const bool device = mknod(dir.file("device").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
  std::vector<std::string> others = {"/dev/zero"};
  if (device)
    others.push_back(dir.file("device"));
  struct kindcase {
    std::string path;
    inputkind kind;
    const char *reason;  // the file layer's own, when it refuses
  };
  std::vector<kindcase> cases = {
      {dir.file("file"), inputkind::file, nullptr},
      {dir.file("link"), inputkind::file, nullptr},
      {"/dev/null", inputkind::nulldevice, nullptr},
      {dir.file("fifo"), inputkind::fifo, "a FIFO, not a regular file"},
      {dir.file("folder"), inputkind::folder, nullptr},
      {dir.file("none"), inputkind::missing, nullptr},
  };
  for (const std::string &other : others)
    cases.push_back({other, inputkind::device, "a device, not a regular file"});
#if defined(__linux__)
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // whether the file watched was opened since the last look: every event
  // asked for is an open
  auto opened = [watch] {
    alignas(struct inotify_event) char events[4096];
    bool any = false;
    while (read(watch, events, sizeof events) > 0)
      any = true;
    return any;
  };
#endif
  for (const auto &c : cases) {
#if defined(__linux__)
    // only the folder's files are opened by nothing else
    const bool watched = c.path.rfind(dir.path() + "/", 0) == 0 && c.kind != inputkind::missing;
    const int watching = watched ? inotify_add_watch(watch, c.path.c_str(), IN_OPEN) : -1;
    if (watched) {
      ASSERT_GE(watching, 0) << c.path;
    }
    opened();
#endif
    EXPECT_EQ(probeinput(c.path.c_str()), c.kind) << c.path;
    textinput in;
    const bool read = c.kind == inputkind::file || c.kind == inputkind::nulldevice;
    EXPECT_EQ(in.open(c.path.c_str()), read) << c.path;
    if (c.reason != nullptr) {
      EXPECT_EQ(lastfault().code, ownfault) << c.path;
      EXPECT_STREQ(lastfault().own, c.reason) << c.path;
    }
#if defined(__linux__)
    if (watched) {
      EXPECT_EQ(opened(), read) << c.path;
      inotify_rm_watch(watch, watching);
    }
#endif
  }
#if defined(__linux__)
  close(watch);
#endif
}

// A link is a stream link, written in place, where it lies on the file
// system of /dev or /proc, and that is one of its own. In a chroot whose
// /dev is a plain folder, a link on the root's file system is followed to
// the file it leads to, and /dev/stdout there to /proc's own link.
TEST(FileKinds, StreamLinksLieOnAFileSystemOfTheirOwn) {
  scopedtempdir dir;
  dir.write("a", "a");
  std::filesystem::create_directory(dir.file("dev"));
  std::filesystem::create_directory(dir.file("proc"));
  std::filesystem::create_symlink("a", dir.file("link"));
  std::filesystem::create_symlink("../a", dir.file("dev/link"));
  std::filesystem::create_symlink("/proc/self/fd/1", dir.file("dev/stdout"));
  std::filesystem::create_symlink("/dev/stdout", dir.file("stdout"));
  struct stat root, dev, proc;
  ASSERT_EQ(stat("/", &root), 0);
  const bool devmounted = stat("/dev", &dev) == 0 && dev.st_dev != root.st_dev;
  const bool procmounted = stat("/proc/self/fd", &proc) == 0 && proc.st_dev != root.st_dev;
  // the folders told by the system's own at the end, whatever fails
  struct restore {
    ~restore() { streamfolders("/", "/dev", "/proc"); }
  } restored;
  const std::string folder = dir.path() + "/";
  const struct {
    std::string root, dev, proc;
    bool there;  // the case needs /dev and /proc mounted as on the system
    std::string path;
    outputplace place;
    std::string target;
  } cases[] = {
      // the system as it is
      {"/", "/dev", "/proc", devmounted, "/dev/stdout", outputplace::ownstream, "/dev/stdout"},
      {"/", "/dev", "/proc", procmounted, "/proc/self/fd/1", outputplace::ownstream,
       "/proc/self/fd/1"},
      {"/", "/dev", "/proc", devmounted, folder + "stdout", outputplace::ownstream, "/dev/stdout"},
      {"/", "/dev", "/proc", true, folder + "link", outputplace::file, folder + "a"},
      // a chroot's plain /dev, and /proc mounted
      {folder, folder + "dev", "/proc", true, folder + "link", outputplace::file, folder + "a"},
      {folder, folder + "dev", "/proc", true, folder + "dev/link", outputplace::file,
       folder + "dev/../a"},
      {folder, folder + "dev", "/proc", procmounted, folder + "dev/stdout",
       outputplace::ownstream, "/proc/self/fd/1"},
      // neither mounted
      {folder, folder + "dev", folder + "proc", true, folder + "link", outputplace::file,
       folder + "a"},
  };
  for (const auto &c : cases) {
    if (!c.there)
      continue;
    streamfolders(c.root.c_str(), c.dev.c_str(), c.proc.c_str());
    char target[linkpathsize];
    EXPECT_EQ(outputtarget(c.path.c_str(), target), c.place) << c.path << " under " << c.root;
    EXPECT_EQ(target, c.target) << c.path << " under " << c.root;
    // a file that is followed to is the file the link leads to
    EXPECT_EQ(writesover(c.path.c_str(), dir.file("a").c_str()), c.place == outputplace::file)
        << c.path << " under " << c.root;
  }
}

// An output is another file exactly when the kernel gives both names one
// device and inode; a name to come matches one that leads to it; a stream
// written in place is the file it leads to, as /dev/stdin from a file is.
TEST(FileKinds, AnOutputIsAnotherFileByItsIdentity) {
  scopedtempdir dir;
  dir.write("a", "a");
  dir.write("b", "b");
  ASSERT_EQ(link(dir.file("a").c_str(), dir.file("hard").c_str()), 0);
  std::filesystem::create_symlink("a", dir.file("soft"));
  std::filesystem::create_symlink("new", dir.file("tonew"));
  std::filesystem::create_directory(dir.file("sub"));
  // a descriptor of the process's own reading a, and one on the null device
  const int reading = open(dir.file("a").c_str(), O_RDONLY | O_CLOEXEC);
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  ASSERT_GE(nothing, 0);
  const std::string fd = "/dev/fd/" + std::to_string(reading);
  const std::string proc = "/proc/self/fd/" + std::to_string(reading);
  const std::string null = "/dev/fd/" + std::to_string(nothing);
  std::filesystem::create_symlink(fd, dir.file("tofd"));
  const struct {
    std::string output, other;
    bool over;
  } cases[] = {
      {dir.file("a"), dir.file("a"), true},
      {dir.file("a"), dir.path() + "/./sub/../a", true},
      {dir.file("a"), dir.file("hard"), true},
      {dir.file("soft"), dir.file("a"), true},
      {dir.file("a"), dir.file("soft"), true},
      {dir.file("a"), dir.file("b"), false},
      {dir.file("new"), dir.path() + "/sub/../new", true},
      {dir.file("new"), dir.file("newer"), false},
      {dir.file("new"), dir.file("a"), false},
      {dir.file("a"), dir.file("new"), false},
      // a link to the name to come leads to it; a link to nothing is written nowhere
      {dir.file("new"), dir.file("tonew"), true},
      {dir.file("tonew"), dir.file("new"), false},
      {dir.file("new"), dir.file("NEW"), namesfold},
      {"/dev/null", "/dev/null", false},
      {fd, dir.file("a"), true},
      {fd, dir.file("soft"), true},
      {proc, dir.file("hard"), true},
      {dir.file("tofd"), dir.file("a"), true},
      {fd, dir.file("b"), false},
      {dir.file("a"), fd, true},
      // the null device takes any number of readers and writers
      {null, "/dev/null", false},
      {"/dev/null", null, false},
  };
  for (const auto &c : cases) {
    struct stat x, y;
    const bool same = stat(c.output.c_str(), &x) == 0 && stat(c.other.c_str(), &y) == 0 &&
                      x.st_dev == y.st_dev && x.st_ino == y.st_ino && S_ISREG(x.st_mode);
    EXPECT_EQ(writesover(c.output.c_str(), c.other.c_str()), c.over)
        << c.output << " over " << c.other;
    // the kernel's word, where both are there
    if (std::filesystem::exists(c.output) && std::filesystem::exists(c.other)) {
      EXPECT_EQ(c.over, same) << c.output << " over " << c.other;
    }
  }
  // every output with every other at once, each path looked up once: the
  // answers of the pairs one at a time; a path with itself is no pair
  std::vector<const char *> paths;
  for (const auto &c : cases) {
    paths.push_back(c.output.c_str());
    paths.push_back(c.other.c_str());
  }
  const std::vector<const char *> others(paths.rbegin(), paths.rend());
  const int n = static_cast<int>(paths.size());
  std::unique_ptr<bool[]> over(new bool[n * n]);
  writesovereach(paths.data(), n, others.data(), n, over.get());
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      EXPECT_EQ(over[i * n + j], paths[i] != others[j] && writesover(paths[i], others[j]))
          << paths[i] << " over " << others[j];
  close(reading);
  close(nothing);
}
#endif

}  // namespace
