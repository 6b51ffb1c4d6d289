// A neighbour who writes in the kit's folders, and files that change while
// runs go: links turned during hundreds of runs, a link planted in a shared
// folder (the kernel's own refusal the oracle), a configuration named like
// a temporary, the lock with the quote file missing or replaced by rename,
// FIFOs where files belong, and the access list and attributes a
// replacement keeps.
#include <gtest/gtest.h>

// A neighbour who can write in the kit's folders, and a board whose files
// change while its nodes run: links turned during runs, links planted in a
// shared folder, a collection replaced by rename, a FIFO where a file
// belongs, and the access lists of the files a run replaces. POSIX only.

#if !defined(_WIN32)

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "kit.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> inputs = {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "FOOTER.ANS"};

std::map<std::string, std::string> contents(const scopedtempdir &dir,
                                            const std::vector<std::string> &names) {
  std::map<std::string, std::string> files;
  for (const std::string &name : names)
    files[name] = dir.read(name);
  return files;
}

// A link that another thread turns between two targets as fast as it can,
// each time by a new link renamed over the old one, as a neighbour would.
class turninglink {
 public:
  turninglink(std::string link, std::string first, std::string second)
      : link(std::move(link)), targets{std::move(first), std::move(second)} {
    worker = std::thread([this] {
      const std::string spare = this->link + "-turning";
      for (unsigned i = 0; !stop; i++) {
        ::unlink(spare.c_str());
        if (::symlink(targets[i % 2].c_str(), spare.c_str()) == 0)
          std::rename(spare.c_str(), this->link.c_str());
      }
      ::unlink(spare.c_str());
    });
  }
  ~turninglink() {
    stop = true;
    worker.join();
  }

 private:
  std::string link;
  std::string targets[2];
  std::atomic<bool> stop{false};
  std::thread worker;
};

// The index's last quote, from its second line.
int lastquote(const std::string &index) {
  const std::size_t second = index.find('\n');
  return second == std::string::npos ? -1 : std::atoi(index.c_str() + second + 1);
}

// Where the rotation stands after steps turns from last, among count quotes.
int after(int last, int steps, int count) {
  for (int i = 0; i < steps; i++)
    last = last >= count ? 1 : last + 1;
  return last;
}

}  // namespace

// The outputs are resolved once, into a held folder and a name: a link
// turned between an output of the run's own and another file while the
// runs go never gets that file written over: a file of the kit, or a
// sysop's text beside it (SAVED.TXT, in the folder other/), which is no
// output's own kind.
TEST(Neighbour, ALinkTurnedDuringTheRunsNeverReachesAKitFile) {
  struct row {
    const char *what;
    int line;             // the configuration line of the output
    const char *value;    // its path there
    const char *link;     // the link turned
    const char *own;      // its target of the run's own
    const char *kitfile;  // its target that is a file of the kit
    bool recount;         // vkncheck --recount in the place of vkn
  };
  const row rows[] = {
      {"the screen's link, to the quote file", 9, "QUOTE.ANS", "QUOTE.ANS", "OWN.ANS",
       "QUOTES.TXT", false},
      {"the index's link, to the header", 6, "QUOTES.IDX", "QUOTES.IDX", "OWN.IDX", "HEADER.ANS",
       false},
      {"the index's link, to the configuration, in a recount", 6, "QUOTES.IDX", "QUOTES.IDX",
       "OWN.IDX", "VKN.CFG", true},
      {"the screen's folder, to the kit's own", 9, "o/QUOTES.TXT", "o", "d", ".", false},
      {"the screen's link, to a text", 9, "QUOTE.ANS", "QUOTE.ANS", "OWN.ANS", "SAVED.TXT",
       false},
      {"the index's link, to a text", 6, "QUOTES.IDX", "QUOTES.IDX", "OWN.IDX", "SAVED.TXT",
       false},
      {"the index's link, to a text, in a recount", 6, "QUOTES.IDX", "QUOTES.IDX", "OWN.IDX",
       "SAVED.TXT", true},
      {"the screen's folder, to another", 9, "o/SAVED.TXT", "o", "d", "other", false},
  };
  const int runs = 150;
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    scopedtempdir dir;
    copykit(dir);
    fs::create_directory(dir.file("d"));
    fs::create_directory(dir.file("other"));
    const std::string text = "notes of the sysop's\r\nkept beside the kit\r\n";
    dir.write("SAVED.TXT", text);
    dir.write("other/SAVED.TXT", text);
    // the output's own file there before the link turns: an empty one
    if (r.line == 6)
      dir.write(r.own, "34   Number of quote in file\r\n0   Last quote read\r\n");
    else if (std::string(r.own) != "d")
      dir.write(r.own, "");
    setconfigline(dir, r.line, r.value);
    ASSERT_EQ(::symlink(r.own, dir.file(r.link).c_str()), 0);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    std::vector<std::string> kept = inputs;
    kept.push_back("SAVED.TXT");
    kept.push_back("other/SAVED.TXT");
    const auto before = contents(dir, kept);
    int refused = 0;
    {
      turninglink turning(dir.file(r.link), r.own, r.kitfile);
      for (int i = 0; i < runs; i++) {
        const processrun run = r.recount ? runvkn(dir.path(), {"--recount"}, vkncheck())
                                         : runvkn(dir.path(), {});
        ASSERT_LE(run.status, 1) << run.output;
        refused += run.status;
      }
    }
    EXPECT_EQ(contents(dir, kept), before) << refused << " of " << runs << " runs refused";
    // the link turned while the runs went: some ran, or some were refused
    EXPECT_LT(refused, runs);
    for (const std::string &name : dir.list())
      EXPECT_EQ(name.find(".vkn~"), std::string::npos) << name << " left behind";
  }
}

// A link another user made in a sticky folder that everybody may write in
// is not followed, as the kernel's protected_symlinks does not follow it:
// the kernel's own open of the link is the oracle.
TEST(Neighbour, ALinkPlantedInASharedFolderIsRefused) {
  if (geteuid() != 0)
    GTEST_SKIP() << "a link of another user's is made by root only";
  scopedtempdir dir;
  copykit(dir);
  // a screen of root's, which a run may replace where it is reached
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const std::string secret = dir.read("QUOTE.ANS");
  const std::string pub = dir.file("pub");
  fs::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  dir.write("SECRET", secret);
  ASSERT_EQ(::chmod(dir.file("SECRET").c_str(), 0600), 0);
  const std::string planted = pub + "/SCR";
  ASSERT_EQ(::symlink(dir.file("SECRET").c_str(), planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
  setconfigline(dir, 9, "pub/SCR");

  errno = 0;
  const int fd = ::open(planted.c_str(), O_RDONLY);
  const bool kernelrefuses = fd < 0 && errno == EACCES;
  if (fd >= 0)
    ::close(fd);
  const processrun run = runvkn(dir.path(), {}, [] {
    runoptions options;
    options.errorsapart = true;
    return options;
  }());
  EXPECT_EQ(run.status, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find(fatalreport("makequote", "Error opening output file")),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.errors, "vkn: pub/SCR: a link another user made in a shared folder\n");
  EXPECT_EQ(dir.read("SECRET"), secret);
  // the kernel, where it protects such links, refuses it too
  std::string protect;
  try {
    protect = readfile("/proc/sys/fs/protected_symlinks");
  } catch (...) {
  }
  if (protect.compare(0, 1, "1") == 0) {
    EXPECT_TRUE(kernelrefuses);
  }

  const processrun checked = runvkn(dir.path(), {}, vkncheck());
  EXPECT_EQ(checked.status, 1) << checked.output;
  EXPECT_NE(checked.output.find("VKN.CFG:9: error: the screen file \"pub/SCR\" leads through "
                                "another's link in a shared folder: every run stops with \"Error "
                                "opening output file\"; name another path\n"),
            std::string::npos)
      << checked.output;

  // the folder's owner's own link is followed, as the kernel follows it
  ASSERT_EQ(::lchown(planted.c_str(), 0, 0), 0);
  EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
  EXPECT_NE(dir.read("SECRET"), secret);
}

// A configuration named like a temporary file of the screen's is never
// swept as a leftover.
TEST(Neighbour, AConfigurationNamedLikeATemporaryStays) {
  scopedtempdir dir;
  copykit(dir);
  const std::string name = "QUOTE.ANS.vkn~config~";
  std::rename(dir.file("VKN.CFG").c_str(), dir.file(name).c_str());
  const std::string before = dir.read(name);
  EXPECT_EQ(runvkn(dir.path(), {name}).status, 0);
  EXPECT_EQ(runvkn(dir.path(), {name}).status, 0);
  ASSERT_TRUE(dir.exists(name));
  EXPECT_EQ(dir.read(name), before);
}

// A file named like a leftover temporary that another user owns, in a
// folder the runner shares with them, is theirs: a run as root sweeps
// only its own.
TEST(Neighbour, AnotherUsersFileNamedLikeALeftoverStays) {
  if (geteuid() != 0)
    GTEST_SKIP() << "gives a file to another user, which takes root";
  scopedtempdir dir;
  copykit(dir);
  const std::string theirs = "QUOTE.ANS.vkn~abcdef~", ours = "QUOTE.ANS.vkn~ghijkl~";
  dir.write(theirs, "precious\n");
  dir.write(ours, "left over\n");
  ASSERT_EQ(chown(dir.file(theirs).c_str(), 65534, 65534), 0);
  EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
  ASSERT_TRUE(dir.exists(theirs));
  EXPECT_EQ(dir.read(theirs), "precious\n");
  EXPECT_FALSE(dir.exists(ours));
}

// An index named like a temporary file of the screen's is the run's own
// output, never a leftover: the rotation goes on from it.
TEST(Neighbour, AnIndexNamedLikeTheScreensTemporaryKeepsTheRotation) {
  scopedtempdir dir;
  copykit(dir);
  const std::string name = "QUOTE.ANS.vkn~abc123~";
  setconfigline(dir, 6, name);
  dir.write(name, "34\r\n5\r\n");
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  EXPECT_EQ(lastquote(dir.read(name)), 7);
}

// The rotation lock is the index's folder's: it holds with no quote file
// at all, each failing run moving the rotation on by one.
TEST(Neighbour, RunsAtOnceWithTheQuoteFileMissingEachTakeATurn) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const int start = lastquote(dir.read("QUOTES.IDX"));
  std::remove(dir.file("QUOTES.TXT").c_str());
  const int runs = 40;
  std::vector<startedrun> started;
  for (int i = 0; i < runs; i++)
    started.push_back(startvkn(dir.path(), {}));
  for (const startedrun &s : started) {
    const processrun run = finish(s);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(fatalreport("makequote", "Error opening quote file")),
              std::string::npos)
        << run.output;
  }
  EXPECT_EQ(lastquote(dir.read("QUOTES.IDX")), after(start, runs, 34));
}

// A collection replaced by rename again and again while the nodes run (as
// an editor or a deploy script replaces it) leaves every run its turn.
TEST(Neighbour, RunsWhileTheCollectionIsReplacedByRenameEachTakeATurn) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const int start = lastquote(dir.read("QUOTES.IDX"));
  const std::string collection = dir.read("QUOTES.TXT");
  std::atomic<bool> stop{false};
  std::thread replacing([&] {
    const std::string fresh = dir.file("QUOTES.NEW");
    while (!stop) {
      writefile(fresh, collection);
      std::rename(fresh.c_str(), dir.file("QUOTES.TXT").c_str());
    }
  });
  const int runs = 200, wave = 10;
  int failed = 0;
  for (int i = 0; i < runs; i += wave) {
    std::vector<startedrun> started;
    for (int j = 0; j < wave; j++)
      started.push_back(startvkn(dir.path(), {}));
    for (const startedrun &s : started) {
      const processrun run = finish(s);
      if (run.status != 0 && failed++ == 0)
        ADD_FAILURE() << run.output;
    }
  }
  stop = true;
  replacing.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(lastquote(dir.read("QUOTES.IDX")), after(start, runs, 34));
}

// A FIFO where the quote file belongs is never opened: a writer waiting on
// it is not woken, its data not swallowed. The kernel tells: the writer's
// open returns only once a reader opens the FIFO.
TEST(Neighbour, AFIFOQuoteFileWakesNoWriter) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const std::string fifo = dir.file("QUOTES.TXT");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 && ::write(fd, "%\n", 2) == 2 ? 0 : 1);
  }
  ASSERT_GT(writer, 0);
  // the writer asleep in its open before the run, as the kernel tells
  const std::string stat = "/proc/" + std::to_string(writer) + "/stat";
  bool asleep = false;
  for (int i = 0; i < 200 && !asleep; i++) {
    std::string line;
    try {
      line = readfile(stat);
    } catch (...) {
    }
    const std::size_t close = line.rfind(')');
    asleep = close != std::string::npos && line.compare(close + 2, 1, "S") == 0;
    if (!asleep)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(asleep) << "the writer never waited on the FIFO";
  const processrun run = runvkn(dir.path(), {});
  EXPECT_EQ(run.status, 1) << run.output;
  int status;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was woken";
  kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
}

// A FIFO screen whose reader takes nothing ends the run after a wait,
// never holds it for ever.
TEST(Neighbour, AFIFOScreenThatNothingReadsEndsTheRun) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", std::string(1 << 20, 'x'));
  const std::string fifo = dir.file("QUOTE.ANS");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  runoptions options;
  options.errorsapart = true;
  const processrun run = runvkn(dir.path(), {}, options);
  ::close(reader);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(fatalreport("makequote", "Error writing output file")),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.errors, "vkn: QUOTE.ANS: nothing read what was written for 5 seconds\n");
}

// A screen written in place to the run's own standard output, a FIFO
// that nothing reads: the screen's writes and then the transcript's give
// up after their wait, and the run ends, never waiting for ever.
TEST(Neighbour, AStandardOutputThatNothingReadsEndsTheRun) {
  scopedtempdir dir;
  copykit(dir);
  dir.write("HEADER.ANS", std::string(270 * 1024, 'x'));
  setconfigline(dir, 9, "/dev/stdout");
  const std::string fifo = dir.file("OUT.P");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  runoptions options;
  options.errorsapart = true;
  options.prefix = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > OUT.P"};
  const auto start = std::chrono::steady_clock::now();
  const processrun run = runvkn(dir.path(), {}, options);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(reader);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_NE(run.errors.find("nothing read what was written for 5 seconds"), std::string::npos)
      << run.errors;
}

// A reader that takes a little at a time, slower than a pipe's page in
// five seconds, is a slow caller, not a stalled one: the run waits for it.
TEST(Neighbour, AFIFOScreenReadSlowlyIsWrittenWhole) {
  scopedtempdir dir;
  copykit(dir);
  const std::size_t header = 6 * 1024;
  dir.write("HEADER.ANS", std::string(header, 'x'));
  const std::string fifo = dir.file("QUOTE.ANS");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // one page, taken at 750 bytes a second: the writer is woken only once a
  // whole page has been taken, more than five seconds on
  ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  std::atomic<bool> done{false};
  std::size_t taken = 0;
  std::thread slow([&] {
    char bytes[150];
    while (!done) {
      const ssize_t n = ::read(reader, bytes, sizeof bytes);
      if (n > 0)
        taken += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const processrun run = runvkn(dir.path(), {});
  done = true;
  slow.join();
  char rest[4096];
  for (ssize_t n; (n = ::read(reader, rest, sizeof rest)) > 0;)
    taken += static_cast<std::size_t>(n);
  ::close(reader);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_GT(taken, header);
}

// An output path that names the root, or any folder, is refused before
// anything is made there.
TEST(Neighbour, AnOutputThatNamesAFolderMakesNothing) {
  for (const char *path : {"/", "//", "./", "sub/"}) {
    SCOPED_TRACE(path);
    scopedtempdir dir;
    copykit(dir);
    fs::create_directory(dir.file("sub"));
    setconfigline(dir, 9, path);
    runoptions options;
    options.errorsapart = true;
    const processrun run = runvkn(dir.path(), {}, options);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(fatalreport("makequote", "Error opening output file")),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.errors.find(std::strerror(EISDIR)), std::string::npos) << run.errors;
    for (const std::string &name : dir.list())
      EXPECT_EQ(name.find(".vkn~"), std::string::npos) << name;
  }
}

// A folder's default access list is no part of a screen whose old file had
// none: the new one is no more open than the old.
TEST(Neighbour, AFoldersDefaultListOpensNoReplacement) {
  scopedtempdir dir;
  copykit(dir);
  fs::create_directory(dir.file("d"));
  setconfigline(dir, 9, "d/QUOTE.ANS");
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  // default:user:daemon:rw-, with the entries a default list must hold
  const unsigned char defaults[] = {2, 0, 0, 0,                             //
                                    1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,     // user::rw-
                                    2, 0, 6, 0, 1, 0, 0, 0,                 // user:daemon:rw-
                                    4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,     // group::r--
                                    0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,  // mask::rw-
                                    0x20, 0, 4, 0, 0xff, 0xff, 0xff, 0xff}; // other::r--
  if (::setxattr(dir.file("d").c_str(), "system.posix_acl_default", defaults, sizeof defaults,
                 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system keeps no access lists: "
                 << std::strerror(errno);
  const std::string screen = dir.file("d/QUOTE.ANS");
  ASSERT_EQ(::chmod(screen.c_str(), 0640), 0);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  char list[64];
  errno = 0;
  EXPECT_LT(::getxattr(screen.c_str(), "system.posix_acl_access", list, sizeof list), 0);
  EXPECT_EQ(errno, ENODATA);
  struct stat now;
  ASSERT_EQ(::stat(screen.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 0777, 0640u);
}

// The new screen carries the old one's access list and extended
// attributes, as the kernel reads them back.
TEST(Neighbour, TheReplacementKeepsTheAccessListAndAttributes) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const std::string screen = dir.file("QUOTE.ANS");
  // u::rw-, u:daemon:r--, g::---, m::r--, o::---: version 2, then tag,
  // permissions and id of each entry, little-endian
  const unsigned char acl[] = {2, 0, 0, 0,                               //
                               1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,       // user::rw-
                               2, 0, 4, 0, 1, 0, 0, 0,                   // user:daemon:r--
                               4, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,       // group::---
                               0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,    // mask::r--
                               0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};   // other::---
  if (::setxattr(screen.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system keeps no access lists: "
                 << std::strerror(errno);
  const bool noted = ::setxattr(screen.c_str(), "user.note", "node 1", 6, 0) == 0;
  struct stat old;
  ASSERT_EQ(::stat(screen.c_str(), &old), 0);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  struct stat now;
  ASSERT_EQ(::stat(screen.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino) << "the screen was not replaced";
  EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
  unsigned char kept[sizeof acl + 16];
  const ssize_t n = ::getxattr(screen.c_str(), "system.posix_acl_access", kept, sizeof kept);
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof acl));
  EXPECT_EQ(std::memcmp(kept, acl, sizeof acl), 0);
  if (noted) {
    char note[16];
    const ssize_t m = ::getxattr(screen.c_str(), "user.note", note, sizeof note);
    EXPECT_EQ(std::string(note, m > 0 ? m : 0), "node 1");
  }
}

#endif
