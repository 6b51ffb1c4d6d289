// Outputs behind symbolic links, and file-size limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testutil.h"

// How a run puts its two files in place: through symbolic links, under a
// file-size limit, and never leaving a shorter file than before.

namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

const std::vector<std::string> kitfiles = {"FOOTER.ANS", "HEADER.ANS", "QUOTE.ANS",
                                           "QUOTES.IDX", "QUOTES.TXT", "VKN.CFG"};

// The kit's folder after two runs, with one of its two files moved into
// store/ and reached through links; "@" in a link stands for the folder.
struct linkedkit {
  scopedtempdir dir;
  std::vector<std::pair<std::string, std::string>> links;

  linkedkit(const std::string &file, std::vector<std::pair<std::string, std::string>> chain) {
    copykit(dir);
    EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
    EXPECT_EQ(runvkn(dir.path(), {}).status, 0);
    fs::create_directory(dir.file("store"));
    fs::create_directory(dir.file("hops"));
    fs::rename(dir.file(file), dir.file("store/real"));
    for (auto &link : chain) {
      size_t at = link.second.find('@');
      if (at != std::string::npos)
        link.second.replace(at, 1, dir.path());
      fs::create_symlink(link.second, dir.file(link.first));
    }
    links = chain;
  }

  // Every link as it was made, and nothing else in the three folders.
  void expectunchanged(const std::string &what, const std::vector<std::string> &store) const {
    for (const auto &link : links) {
      EXPECT_TRUE(fs::is_symlink(dir.file(link.first))) << what << ": " << link.first;
      EXPECT_EQ(fs::read_symlink(dir.file(link.first)).string(), link.second) << what;
    }
    std::vector<std::string> top = kitfiles;
    top.insert(top.end(), {"hops", "store"});
    std::sort(top.begin(), top.end());
    EXPECT_EQ(dir.list(), top) << what;
    std::vector<std::string> stored;
    for (const auto &entry : fs::directory_iterator(dir.file("store")))
      stored.push_back(entry.path().filename().string());
    EXPECT_EQ(stored, store) << what;
  }
};

// The same kit with plain files: what a run through the links must write.
std::string plainresult(const linkedkit &kit, const std::string &file) {
  scopedtempdir plain;
  for (const std::string &name : kitfiles)
    plain.write(name, name == file ? kit.dir.read("store/real") : kit.dir.read(name));
  EXPECT_EQ(runvkn(plain.path(), {}).status, 0);
  return plain.read(file);
}

struct chaincase {
  const char *what;
  std::vector<std::pair<std::string, std::string>> links;  // the file's own first
};

std::vector<chaincase> chains(const std::string &file) {
  return {
      {"a relative link", {{file, "store/real"}}},
      {"an absolute link", {{file, "@/store/real"}}},
      {"a chain, each link taken from its own folder",
       {{file, "hops/one"}, {"hops/one", "../hops/two"}, {"hops/two", "../store/real"}}},
      {"a chain through an absolute link", {{file, "hops/one"}, {"hops/one", "@/store/real"}}},
  };
}

// The file a link leads to gets the new contents, and the leftovers beside
// it are removed; the link stays a link.
TEST(Links, AGoodRunReplacesTheFileTheLinkLeadsTo) {
  for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"}) {
    for (const chaincase &c : chains(file)) {
      linkedkit kit(file, c.links);
      const std::string expected = plainresult(kit, file);
      // one left by a run that died, in the folder of the file it replaced
      kit.dir.write("store/real.vkn~k3j9x2~", "part of it");
      processrun run = runvkn(kit.dir.path(), {});
      EXPECT_EQ(run.status, 0) << file << ", " << c.what << "\n" << run.output;
      EXPECT_EQ(kit.dir.read("store/real"), expected) << file << ", " << c.what;
      kit.expectunchanged(std::string(file) + ", " + c.what, {"real"});
    }
  }
}

// A failed run leaves the file behind the link whole: the screen of a run
// whose footer is missing, the index of one whose writes pass a limit.
TEST(Links, AFailingRunLeavesTheFileTheLinkLeadsToWhole) {
  struct {
    const char *file;
    const char *removed;  // a kit file taken away, or nullptr
    long filesizelimit;
    const char *fctname;
    const char *message;
  } cases[] = {
      {"QUOTE.ANS", "FOOTER.ANS", -1, "makequote", "Error opening footer file"},
      {"QUOTE.ANS", nullptr, 200, "makequote", "Error writing output file"},
      {"QUOTES.IDX", nullptr, 20, "getpos", "Error updating index file"},
  };
  for (const auto &c : cases) {
    for (const chaincase &chain : chains(c.file)) {
      const std::string what = std::string(c.file) + ", " + c.message + ", " + chain.what;
      linkedkit kit(c.file, chain.links);
      const std::string before = kit.dir.read("store/real");
      if (c.removed != nullptr)
        fs::remove(kit.dir.file(c.removed));
      runoptions options;
      options.filesizelimit = c.filesizelimit;
      processrun run = runvkn(kit.dir.path(), {}, options);
      EXPECT_EQ(run.status, 1) << what << "\n" << run.output;
      EXPECT_NE(run.output.find(fatalreport(c.fctname, c.message)), std::string::npos)
          << what << "\n" << run.output;
      EXPECT_EQ(kit.dir.read("store/real"), before) << what;
      if (c.removed != nullptr)
        kit.dir.write(c.removed, "");  // listed with the kit's files
      kit.expectunchanged(what, {"real"});
    }
  }
}

// A link that leads nowhere, or into a folder that cannot be written, is
// that file's report; link and folder stay as they were.
TEST(Links, ALinkThatCannotBeFollowedIsReported) {
  const std::string skip = unprivilegedskip();
  if (!skip.empty())
    GTEST_SKIP() << skip;
  struct {
    const char *what;
    const char *file;
    bool indexthere;
    const char *fctname;
    const char *message;
  } cases[] = {
      {"dangling screen link", "QUOTE.ANS", true, "makequote", "Error opening output file"},
      {"dangling index link", "QUOTES.IDX", false, "getpos", "Unable to create index file"},
      {"screen in a folder that cannot be written", "QUOTE.ANS", true, "makequote",
       "Error opening output file"},
      {"index in a folder that cannot be written", "QUOTES.IDX", true, "getpos",
       "Error updating index file"},
  };
  for (const auto &c : cases) {
    const bool dangling = std::string(c.what).find("dangling") == 0;
    scopedtempdir dir;
    copykit(dir);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    if (!c.indexthere)
      fs::remove(dir.file("QUOTES.IDX"));
    const std::string screen = dir.read("QUOTE.ANS");
    fs::create_directory(dir.file("store"));
    if (!dangling)
      fs::rename(dir.file(c.file), dir.file("store/real"));
    else
      fs::remove(dir.file(c.file));
    fs::create_symlink("store/real", dir.file(c.file));
    const std::string before = dangling ? "" : dir.read("store/real");
    runoptions options;
    options.unprivileged = true;
    fs::permissions(dir.path(), fs::perms::all);
    // a dangling link's folder may be written: only the link stops the run
    fs::permissions(dir.file("store"),
                    dangling ? fs::perms::all
                             : fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    processrun run = runvkn(dir.path(), {}, options);
    fs::permissions(dir.file("store"), fs::perms::all);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(fatalreport(c.fctname, c.message)), std::string::npos)
        << c.what << "\n" << run.output;
    EXPECT_TRUE(fs::is_symlink(dir.file(c.file))) << c.what;
    EXPECT_EQ(fs::read_symlink(dir.file(c.file)).string(), "store/real") << c.what;
    if (dangling) {
      EXPECT_TRUE(fs::is_empty(dir.file("store"))) << c.what;
    } else {
      EXPECT_EQ(dir.read("store/real"), before) << c.what;
    }
    if (std::string(c.file) == "QUOTE.ANS")
      continue;
    EXPECT_EQ(dir.read("QUOTE.ANS"), screen) << c.what;
  }
}

// Links that lead round in a loop, or to a path longer than a run takes,
// are reported as a screen that cannot be made.
TEST(Links, ALoopOrAnOverlongTargetIsReported) {
  struct {
    const char *what;
    std::string link;
  } cases[] = {{"a loop", "store/../QUOTE.ANS"}, {"a target of 2000 bytes", std::string(2000, 'x')}};
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    fs::create_directory(dir.file("store"));
    fs::create_symlink(c.link, dir.file("QUOTE.ANS"));
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(fatalreport("makequote", "Error opening output file")),
              std::string::npos)
        << c.what << "\n" << run.output;
    EXPECT_EQ(fs::read_symlink(dir.file("QUOTE.ANS")).string(), c.link) << c.what;
    EXPECT_TRUE(fs::is_empty(dir.file("store"))) << c.what;
  }
}

// A link to a device is written in place, and the device's failure is the
// run's.
TEST(Links, ALinkToADeviceIsWrittenInPlace) {
  struct {
    const char *device;
    int status;
  } cases[] = {{"/dev/null", 0}, {"/dev/full", 1}};
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    fs::create_symlink(c.device, dir.file("QUOTE.ANS"));
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, c.status) << c.device << "\n" << run.output;
    if (c.status != 0) {
      EXPECT_NE(run.output.find(fatalreport("makequote", "Error writing output file")),
                std::string::npos)
          << run.output;
    }
    EXPECT_EQ(fs::read_symlink(dir.file("QUOTE.ANS")).string(), c.device);
    EXPECT_EQ(dir.list(), kitfiles);
  }
}

// Run as root, as a cron line may: the board's screen stays the board's,
// for the node that reads it through its group, and a set-id index gives
// way to a plain file.
TEST(Owners, ARunAsRootKeepsTheBoardsFilesAndMakesNoSetIdFile) {
  if (geteuid() != 0)
    GTEST_SKIP() << "gives files to other users, which takes root";
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const unsigned board = 65534;
  for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"})
    ASSERT_EQ(chown(dir.file(file).c_str(), board, board), 0);
  ASSERT_EQ(chmod(dir.file("QUOTE.ANS").c_str(), 0640), 0);
  ASSERT_EQ(chmod(dir.file("QUOTES.IDX").c_str(), 06777), 0);
  const std::string index = dir.read("QUOTES.IDX");
  processrun run = runvkn(dir.path(), {});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(dir.read("QUOTES.IDX"), index);
  struct stat screen, counts;
  ASSERT_EQ(stat(dir.file("QUOTE.ANS").c_str(), &screen), 0);
  ASSERT_EQ(stat(dir.file("QUOTES.IDX").c_str(), &counts), 0);
  EXPECT_EQ(screen.st_uid, board);
  EXPECT_EQ(screen.st_gid, board);
  EXPECT_EQ(screen.st_mode & 07777, 0640u);
  EXPECT_EQ(counts.st_uid, board);
  EXPECT_EQ(counts.st_mode & 07777, 0777u);
  EXPECT_EQ(dir.list(), kitfiles);
}

// A screen and an index made where there was none take the umask's mode,
// as any new file does: a board's group reads them where the umask says so.
TEST(Owners, NewOutputsTakeTheUmasksMode) {
  for (const mode_t mask : {mode_t(002), mode_t(022)}) {
    scopedtempdir dir;
    copykit(dir);
    const mode_t was = umask(mask);
    const processrun run = runvkn(dir.path(), {});
    umask(was);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"}) {
      struct stat st;
      ASSERT_EQ(stat(dir.file(file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << file << " under umask " << mask;
    }
  }
}

// A file-size limit of 0, as "ulimit -f 0" sets it, under the signal's
// default action: the first write fails and is reported like any other.
TEST(SizeLimit, AWritePastTheLimitIsAWriteError) {
  const std::string index = "   34   Number of quote in file\r\n    7   Last quote read\r\n";
  struct {
    bool indexthere;
    const char *message;
  } cases[] = {{true, "Error updating index file"}, {false, "Unable to create index file"}};
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    dir.write("QUOTE.ANS", oldscreen());
    if (c.indexthere)
      dir.write("QUOTES.IDX", index);
    runoptions limited;
    limited.filesizelimit = 0;
    processrun run = runvkn(dir.path(), {}, limited);
    EXPECT_EQ(run.status, 1) << c.message << "\n" << run.output;
    EXPECT_NE(run.output.find(fatalreport("getpos", c.message)), std::string::npos) << run.output;
    EXPECT_EQ(dir.read("QUOTE.ANS"), oldscreen());
    std::vector<std::string> files = kitfiles;
    if (c.indexthere) {
      EXPECT_EQ(dir.read("QUOTES.IDX"), index);
    } else {
      files.erase(std::find(files.begin(), files.end(), "QUOTES.IDX"));
    }
    EXPECT_EQ(dir.list(), files);
  }
}

#endif

// A screen and an index the sysop protected keep their protection, and a
// run replaces them all the same, as the folder lets it: the mode on POSIX
// (a chmod 444 screen too), on Windows the read-only, hidden and system
// attributes and the access list.
#if defined(_WIN32)
const DWORD protections = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

DWORD protectionof(const std::string &path) {
  return GetFileAttributesA(path.c_str()) & protections;
}

// The folder removes its files: none read-only any more.
void unprotect(const scopedtempdir &dir) {
  for (const std::string &name : dir.list())
    SetFileAttributesA(dir.file(name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The file's access list in the system's own text (SDDL), "" when it has
// none to tell.
std::string accesslist(const std::string &path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL list = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
    return "";
  char *text = nullptr;
  std::string sddl;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    sddl = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return sddl;
}

bool setaccesslist(const std::string &path, const std::string &sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return false;
  const bool set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
  LocalFree(descriptor);
  return set;
}

TEST(Protections, AReplacedFileKeepsItsAttributes) {
  struct {
    const char *what;
    DWORD attributes;
  } cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY},
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"all three", protections},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    copykit(dir);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    const std::vector<std::string> files = dir.list();
    const std::string screen = dir.read("QUOTE.ANS"), index = dir.read("QUOTES.IDX");
    for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"})
      ASSERT_TRUE(SetFileAttributesA(dir.file(file).c_str(), c.attributes)) << c.what;
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_NE(dir.read("QUOTE.ANS"), screen) << c.what;
    EXPECT_NE(dir.read("QUOTES.IDX"), index) << c.what;
    for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"})
      EXPECT_EQ(protectionof(dir.file(file)), c.attributes) << c.what << ": " << file;
    EXPECT_EQ(dir.list(), files) << c.what;
    unprotect(dir);
  }
}

TEST(Protections, AReplacedFileKeepsItsAccessList) {
  // everyone may do everything, protected from the folder's entries and
  // not: Wine keeps a list as the Unix mode, and these make it 0777
  const char *lists[] = {"D:P(A;;FA;;;OW)(A;;FA;;;WD)", "D:(A;;FA;;;OW)(A;;FA;;;WD)"};
  for (const char *list : lists) {
    scopedtempdir dir;
    copykit(dir);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    const std::string screen = dir.read("QUOTE.ANS");
    ASSERT_TRUE(setaccesslist(dir.file("QUOTE.ANS"), list)) << list;
    const std::string before = accesslist(dir.file("QUOTE.ANS"));
    if (before.empty() || before == accesslist(dir.file("QUOTES.IDX")))
      GTEST_SKIP() << "the file system keeps no access list of its own for a file";
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, 0) << list << "\n" << run.output;
    EXPECT_NE(dir.read("QUOTE.ANS"), screen) << list;
    EXPECT_EQ(accesslist(dir.file("QUOTE.ANS")), before) << list;
  }
}

// The rename fails (a node holds the screen open past the wait): the old
// screen is read-only again, its bytes as they were, nothing beside it.
TEST(Protections, AReadOnlyScreenNotReplacedStaysReadOnly) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  const std::vector<std::string> files = dir.list();
  const std::string screen = dir.read("QUOTE.ANS");
  ASSERT_TRUE(SetFileAttributesA(dir.file("QUOTE.ANS").c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE held = CreateFileA(dir.file("QUOTE.ANS").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  processrun run = runvkn(dir.path(), {});
  CloseHandle(held);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Error writing output file"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("QUOTE.ANS"), screen);
  EXPECT_EQ(protectionof(dir.file("QUOTE.ANS")), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(dir.list(), files);
  unprotect(dir);
}
#else
TEST(Protections, AReplacedFileKeepsItsMode) {
  for (const unsigned mode : {0444u, 0400u, 0604u, 0660u}) {
    scopedtempdir dir;
    copykit(dir);
    ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
    const std::string screen = dir.read("QUOTE.ANS"), index = dir.read("QUOTES.IDX");
    for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"})
      ASSERT_EQ(chmod(dir.file(file).c_str(), mode), 0);
    processrun run = runvkn(dir.path(), {});
    EXPECT_EQ(run.status, 0) << std::oct << mode << "\n" << run.output;
    EXPECT_NE(dir.read("QUOTE.ANS"), screen) << std::oct << mode;
    EXPECT_NE(dir.read("QUOTES.IDX"), index) << std::oct << mode;
    for (const char *file : {"QUOTE.ANS", "QUOTES.IDX"}) {
      struct stat st;
      ASSERT_EQ(stat(dir.file(file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << file;
    }
    EXPECT_EQ(dir.list(), kitfiles);
  }
}
#endif

// A run and a recount sweep the leftovers of runs that died, and only
// those: a sysop's backups beside the files, and the temporary names of
// older versions, which a sysop's names could not be told from, are kept.
TEST(Leftovers, ARunAndARecountKeepTheSysopsBackups) {
  const std::vector<std::string> kept = {"QUOTE.ANS.vkn-backup", "QUOTES.IDX.vkn-sunday",
                                         "QUOTES.IDX.vkn-202612", "QUOTE.ANS.vkn-k3j9x2"};
  struct {
    const char *what;
    const char *leftover;
    runoptions options;
    std::vector<std::string> arguments;
  } runs[] = {{"a run", "QUOTE.ANS.vkn~k3j9x2~", {}, {}},
              {"a run", "QUOTES.IDX.vkn~1zo309~", {}, {}},
              {"a recount", "QUOTES.IDX.vkn~000000~", vkncheck(), {"--recount"}}};
  for (const auto &r : runs) {
    scopedtempdir dir;
    copykit(dir);
    for (const std::string &name : kept)
      dir.write(name, "the sysop's");
    dir.write(r.leftover, "part of it");
    processrun run = runvkn(dir.path(), r.arguments, r.options);
    EXPECT_EQ(run.status, 0) << r.what << "\n" << run.output;
    EXPECT_FALSE(dir.exists(r.leftover)) << r.what;
    for (const std::string &name : kept)
      EXPECT_TRUE(dir.exists(name) && dir.read(name) == "the sysop's") << r.what << ": " << name;
  }
}

}  // namespace
