#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "checkkit.h"
#include "fileio.h"
#include "kit.h"
#include "testutil.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// Kits a new sysop gets wrong, and a hostile one makes: a run refuses
// them before it writes anything, or writes only its own two files.

namespace {

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> snapshot(const scopedtempdir &dir) {
  std::map<std::string, std::string> files;
  for (const std::string &name : dir.list()) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(name), ignored)))
      files[name] = dir.read(name);
  }
  return files;
}

// A run with its standard descriptors as a shell line leaves them (closed,
// a full device, a log appended to).
runoptions redirected(const std::string &redirections, runoptions options = runoptions()) {
  options.errorsapart = true;
  if (redirections.empty())
    return options;
#if defined(_WIN32)
  ADD_FAILURE() << "no shell to redirect with";
#endif
  // a pipe whose reader has gone: its write end on descriptor 4
  const std::string closedpipe = "mkfifo .p && exec 3<>.p 4>.p 3<&- && rm .p && ";
  const bool pipe = redirections == "> closed pipe";
  options.prefix = {"/bin/sh", "-c",
                    (pipe ? closedpipe : "") + "exec \"$0\" \"$@\" " +
                        (pipe ? ">&4 4>&-" : redirections)};
  return options;
}

struct slip {
  const char *what;
  std::function<void(const scopedtempdir &)> make;
  bool check;  // vkncheck --recount in the place of vkn
  std::string redirections;
  int status;
  // the files the run writes anew, and those it only adds to; every other
  // stays byte for byte
  std::vector<std::string> written;
  // what standard output and standard error hold (a piece of each)
  std::string output;
  std::string errors;
  // what vkncheck says of the kit (a piece of its line; empty: no error),
  // an error exactly where the kit stops vkn
  std::string says;
  std::vector<std::string> grown = {};
  // vkncheck started with the same redirections, which its streams then
  // lead to as the run's do
  bool checkedalike = false;
};

void PrintTo(const slip &s, std::ostream *os) { *os << s.what; }

const std::string quotefile = "QUOTES.TXT";
const std::string screenfile = "QUOTE.ANS";
const std::string indexfile = "QUOTES.IDX";
const std::vector<std::string> outputs = {indexfile, screenfile};
const std::vector<std::string> none = {};
const std::vector<std::string> rotation = {indexfile};

std::function<void(const scopedtempdir &)> line(int number, const std::string &value) {
  return [=](const scopedtempdir &dir) { setconfigline(dir, number, value); };
}

// A quote file whose first lines read as an index's two numbers.
void numbered(const scopedtempdir &dir) {
  dir.write(quotefile, crlf("1984 was not meant as a manual.\n2001 came and went.\n%\n"
                            "Another quote.\n%\n"));
}

#if !defined(_WIN32)
void nothing(const scopedtempdir &) {}

std::function<void(const scopedtempdir &)> fifo(const std::string &name) {
  return [=](const scopedtempdir &dir) {
    std::remove(dir.file(name).c_str());
    ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0644), 0);
  };
}

std::function<void(const scopedtempdir &)> socketat(const std::string &name) {
  return [=](const scopedtempdir &dir) {
    std::remove(dir.file(name).c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = dir.file(name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address), 0);
    close(fd);
  };
}


// A log of the board's with a thousand lines, which the runs append to.
void logged(const scopedtempdir &dir) {
  dir.write("LOG.TXT", lines(1000, "log line") );
}

#endif

std::string report(const std::string &fctname, const std::string &message) {
  return fatalreport(fctname, message);
}

// The slips, a row each, named by what: those of every platform, then
// those of POSIX alone (descriptors, special files, the run's own streams).
std::vector<slip> slips() {
#if defined(_WIN32)
  const std::string nulldevice = "NUL";
#else
  const std::string nulldevice = "/dev/null";
#endif
  const std::string screenstop = report("makequote", "Error opening output file");
  const std::string indexstop = report("getpos", "Error updating index file");
  std::vector<slip> table = {
      // outputs that are inputs: refused before anything is written
      {"the screen file is the quote file", line(9, "QUOTES.TXT"), false, "", 1, none, screenstop,
       "vkn: QUOTES.TXT: the screen file is the quote file\n",
       "VKN.CFG:9: error: the screen file is the quote file: every run stops with \"Error opening output file\" before it writes anything\n"},
      {"the screen file is the configuration", line(9, "VKN.CFG"), false, "", 1, none, screenstop,
       "vkn: VKN.CFG: the screen file is the configuration\n",
       "VKN.CFG:9: error: the screen file is the configuration: every run stops"},
      {"the screen file is the header", line(9, "HEADER.ANS"), false, "", 1, none, screenstop,
       "vkn: HEADER.ANS: the screen file is the header file\n",
       "VKN.CFG:9: error: the screen file is the header file: every run stops"},
      {"the screen file is the footer", line(9, "FOOTER.ANS"), false, "", 1, none, screenstop,
       "vkn: FOOTER.ANS: the screen file is the footer file\n",
       "VKN.CFG:9: error: the screen file is the footer file: every run stops"},
      {"the screen file is the quote file by another name", line(9, "./QUOTES.TXT"), false, "",
       1, none, screenstop, "vkn: ./QUOTES.TXT: the screen file is the quote file, QUOTES.TXT\n",
       "VKN.CFG:9: error: the screen file is the quote file, QUOTES.TXT: every run stops"},
      {"the screen file is the index", line(9, "QUOTES.IDX"), false, "", 1, none, screenstop,
       "vkn: QUOTES.IDX: the screen file is the index file\n",
       "VKN.CFG:9: error: the screen file is the index file: every run stops with \"Error opening output file\" before it writes anything"},
      {"the screen file is the index by another name, neither there yet",
       [](const scopedtempdir &dir) {
         setconfigline(dir, 6, "NEW.IDX");
         setconfigline(dir, 9, "./NEW.IDX");
       },
       false, "", 1, none, screenstop, "vkn: ./NEW.IDX: the screen file is the index file, NEW.IDX\n",
       "VKN.CFG:9: error: the screen file is the index file, NEW.IDX: every run stops"},
      {"the index is a quote file that begins with numbers",
       [](const scopedtempdir &dir) {
         numbered(dir);
         setconfigline(dir, 6, "QUOTES.TXT");
       },
       false, "", 1, none, indexstop, "vkn: QUOTES.TXT: the index file is the quote file\n",
       "VKN.CFG:6: error: the index file is the quote file: every run stops with \"Error updating index file\" before it writes anything"},
      {"the index is the configuration", line(6, "VKN.CFG"), false, "", 1, none, indexstop,
       "vkn: VKN.CFG: the index file is the configuration\n",
       "VKN.CFG:6: error: the index file is the configuration: every run stops"},
      {"the index is the header", line(6, "HEADER.ANS"), false, "", 1, none, indexstop,
       "vkn: HEADER.ANS: the index file is the header file\n",
       "VKN.CFG:6: error: the index file is the header file: every run stops"},
      {"a recount over a quote file that begins with numbers",
       [](const scopedtempdir &dir) {
         numbered(dir);
         setconfigline(dir, 6, "QUOTES.TXT");
       },
       true, "", 1, none, "", "vkncheck: QUOTES.TXT: the index file is the quote file\n",
       "VKN.CFG:6: error: the index file is the quote file"},
      {"a recount over the configuration", line(6, "VKN.CFG"), true, "", 1, none, "",
       "vkncheck: VKN.CFG: the index file is the configuration\n",
       "VKN.CFG:6: error: the index file is the configuration"},
      {"a recount over the screen", line(9, "QUOTES.IDX"), true, "", 1, none, "",
       "vkncheck: QUOTES.IDX: the screen file is the index file\n",
       "VKN.CFG:9: error: the screen file is the index file"},
      // what may be shared is no clash
      {"the header is the footer", line(8, "HEADER.ANS"), false, "", 0, outputs, "", "", ""},
      {"the null device as header and footer",
       [=](const scopedtempdir &dir) {
         setconfigline(dir, 7, nulldevice);
         setconfigline(dir, 8, nulldevice);
       },
       false, "", 0, outputs, "", "", ""},
  };
#if !defined(_WIN32)
  const slip posix[] = {
      // descriptors the run starts without, a transcript it cannot write
      {"standard output closed", nothing, false, ">&-", 0, outputs, "", "", ""},
      {"standard error closed", nothing, false, "2>&-", 0, outputs, "\xe2\x96\xa0 Done", "", ""},
      {"standard input, output and error closed", nothing, false, "<&- >&- 2>&-", 0, outputs,
       "", "", ""},
      {"a full device for the transcript", nothing, false, "> /dev/full", 1, outputs, "",
       "vkn: write error: No space left on device\n", ""},
      {"a pipe nobody reads for the transcript", nothing, false, "> closed pipe", 1, outputs, "",
       "vkn: write error: Broken pipe\n", ""},
      {"a recount with standard error closed", nothing, true, "2>&-", 0, rotation,
       "QUOTES.IDX: 34 quotes", "", ""},
      {"a recount with standard output closed", nothing, true, ">&-", 0, rotation, "", "", ""},
      // a run that fails without them: its report goes nowhere, never into
      // a file it holds open (the quote file, locked)
      {"standard error closed, and no folder for the index", line(6, "GONE/QUOTES.IDX"), false,
       "2>&-", 1, none, report("getpos", "Unable to create index file"), "",
       "VKN.CFG:6: error: the index file's folder \"GONE\" does not exist"},
      {"standard output closed, and no folder for the index", line(6, "GONE/QUOTES.IDX"), false,
       ">&-", 1, none, "", "vkn: GONE/QUOTES.IDX: No such file or directory\n",
       "VKN.CFG:6: error: the index file's folder \"GONE\" does not exist"},
      {"a recount with standard error closed, and no folder for the index",
       line(6, "GONE/QUOTES.IDX"), true, "2>&-", 1, none, "", "",
       "VKN.CFG:6: error: the index file's folder \"GONE\" does not exist"},
      // the transcript into a file of the kit: nothing written into it
      {"standard output is the quote file", nothing, false, "1<>QUOTES.TXT", 1, none, "",
       "vkn: QUOTES.TXT: standard output is the quote file; nothing is written into it\n", "",
       {}, true},
      {"standard error is the header, and the kit fails", line(6, "GONE/QUOTES.IDX"), false,
       "2<>HEADER.ANS", 1, none,
       "vkn: HEADER.ANS: standard error is the header file; nothing is written into it\n", "",
       "", {}, true},
      {"standard output is the quote file, line 13 faulty", line(13, "rows"), false,
       "1<>QUOTES.TXT", 1, none, "",
       "vkn: QUOTES.TXT: standard output is the quote file; nothing is written into it\n", "",
       {}, true},
      {"the index named like the screen's temporary",
       [](const scopedtempdir &dir) {
         std::rename(dir.file("QUOTES.IDX").c_str(), dir.file("QUOTE.ANS.vkn~abc123~").c_str());
         setconfigline(dir, 6, "QUOTE.ANS.vkn~abc123~");
       },
       false, "", 0, {"QUOTE.ANS.vkn~abc123~", "QUOTE.ANS"}, "\xe2\x96\xa0 Done", "", ""},
      {"a recount with standard output into the configuration", nothing, true, "1<>VKN.CFG", 1,
       none, "",
       "vkncheck: VKN.CFG: standard output is the configuration; nothing is written into it\n",
       "", {}, true},
      // inputs named as a run names its temporary files: never swept
      {"a header and a footer named like temporaries",
       [](const scopedtempdir &dir) {
         std::rename(dir.file("HEADER.ANS").c_str(), dir.file("QUOTE.ANS.vkn~header~").c_str());
         std::rename(dir.file("FOOTER.ANS").c_str(), dir.file("QUOTES.IDX.vkn~footer~").c_str());
         setconfigline(dir, 7, "QUOTE.ANS.vkn~header~");
         setconfigline(dir, 8, "QUOTES.IDX.vkn~footer~");
       },
       false, "", 0, outputs, "\xe2\x96\xa0 Done", "", ""},
      {"a recount onto a full device", nothing, true, "> /dev/full", 1, rotation, "",
       "vkncheck: write error: No space left on device\n", ""},
      {"a recount onto a pipe nobody reads", nothing, true, "> closed pipe", 1, rotation, "",
       "vkncheck: write error: Broken pipe\n", ""},
      {"the screen file is a link to the quote file",
       [](const scopedtempdir &dir) {
         ASSERT_EQ(symlink("QUOTES.TXT", dir.file("LINK.TXT").c_str()), 0);
         setconfigline(dir, 9, "LINK.TXT");
       },
       false, "", 1, none, screenstop, "vkn: LINK.TXT: the screen file is the quote file, QUOTES.TXT\n",
       "VKN.CFG:9: error: the screen file is the quote file, QUOTES.TXT: every run stops"},
      {"the screen file is a hard link to the quote file",
       [](const scopedtempdir &dir) {
         ASSERT_EQ(link(dir.file("QUOTES.TXT").c_str(), dir.file("HARD.TXT").c_str()), 0);
         setconfigline(dir, 9, "HARD.TXT");
       },
       false, "", 1, none, screenstop, "vkn: HARD.TXT: the screen file is the quote file, QUOTES.TXT\n",
       "VKN.CFG:9: error: the screen file is the quote file, QUOTES.TXT: every run stops"},
      // special files: refused at once, never waited on
      {"a FIFO as the configuration", fifo("VKN.CFG"), false, "", 1, none,
       report("initdata", "Config file not found !"), "vkn: VKN.CFG: a FIFO, not a regular file\n",
       "VKN.CFG: error: cannot be opened (a FIFO, not a regular file): vkn stops with \"Config file not found !\""},
      {"a FIFO as the quote file", fifo("QUOTES.TXT"), false, "", 1, rotation,
       report("makequote", "Error opening quote file"),
       "vkn: QUOTES.TXT: a FIFO, not a regular file\n",
       "VKN.CFG:5: error: quote file \"QUOTES.TXT\" cannot be opened (a FIFO, not a regular file): runs stop with \"Error opening quote file\", the index moved on"},
      {"a FIFO as the quote file, and no index",
       [](const scopedtempdir &dir) {
         fifo("QUOTES.TXT")(dir);
         std::remove(dir.file("QUOTES.IDX").c_str());
       },
       false, "", 1, none, report("getpos", "Error opening quote file"),
       "vkn: QUOTES.TXT: a FIFO, not a regular file\n",
       "VKN.CFG:5: error: quote file \"QUOTES.TXT\" cannot be opened (a FIFO, not a regular file): runs stop with \"Error opening quote file\", no index made"},
      {"a FIFO as the index", fifo("QUOTES.IDX"), false, "", 1, none,
       report("getpos", "Error opening index file"), "vkn: QUOTES.IDX: a FIFO, not a regular file\n",
       "VKN.CFG:6: error: index file \"QUOTES.IDX\" cannot be opened (a FIFO, not a regular file): every run stops with \"Error opening index file\""},
      {"a FIFO as the header", fifo("HEADER.ANS"), false, "", 1, rotation,
       report("makequote", "Error opening header file"),
       "vkn: HEADER.ANS: a FIFO, not a regular file\n",
       "VKN.CFG:7: error: header file \"HEADER.ANS\" cannot be opened (a FIFO, not a regular file): runs stop with \"Error opening header file\""},
      {"a FIFO as the footer", fifo("FOOTER.ANS"), false, "", 1, rotation,
       report("makequote", "Error opening footer file"),
       "vkn: FOOTER.ANS: a FIFO, not a regular file\n",
       "VKN.CFG:8: error: footer file \"FOOTER.ANS\" cannot be opened (a FIFO, not a regular file)"},
      {"a FIFO that nothing reads as the screen", fifo("QUOTE.ANS"), false, "", 1, rotation,
       screenstop, "vkn: QUOTE.ANS: a FIFO that nothing reads\n",
       "VKN.CFG:9: error: the screen file \"QUOTE.ANS\" is a FIFO: a run writes into it only while something reads it, and else stops with \"Error opening output file\""},
      {"a socket as the header", socketat("HEADER.ANS"), false, "", 1, rotation,
       report("makequote", "Error opening header file"),
       "vkn: HEADER.ANS: a socket, not a regular file\n",
       "VKN.CFG:7: error: header file \"HEADER.ANS\" cannot be opened (a socket, not a regular file)"},
      {"a device as the header", line(7, "/dev/zero"), false, "", 1, rotation,
       report("makequote", "Error opening header file"),
       "vkn: /dev/zero: a device, not a regular file\n",
       "VKN.CFG:7: error: header file \"/dev/zero\" cannot be opened (a device, not a regular file)"},
      {"a recount of a FIFO", fifo("QUOTES.TXT"), true, "", 1, none, "",
       "vkncheck: QUOTES.TXT: a FIFO, not a regular file\n",
       "VKN.CFG:5: error: quote file \"QUOTES.TXT\" cannot be opened (a FIFO, not a regular file)"},
      // an index that is no regular file, which every run of vkn refuses:
      // refused by a recount too, which writes nothing into it
      {"a recount into a FIFO that nothing reads", fifo("QUOTES.IDX"), true, "", 1, none, "",
       "vkncheck: QUOTES.IDX: a FIFO: the index must be a regular file\n",
       "VKN.CFG:6: error: index file \"QUOTES.IDX\" cannot be opened (a FIFO, not a regular file)"},
      {"a recount into a socket", socketat("QUOTES.IDX"), true, "", 1, none, "",
       "vkncheck: QUOTES.IDX: a socket: the index must be a regular file\n",
       "VKN.CFG:6: error: index file \"QUOTES.IDX\" cannot be opened (a socket, not a regular file)"},
      {"a recount into a device", line(6, "/dev/zero"), true, "", 1, none, "",
       "vkncheck: /dev/zero: a device: the index must be a regular file\n",
       "VKN.CFG:6: error: index file \"/dev/zero\" cannot be opened (a device, not a regular file)"},
      {"a recount into the null device", line(6, "/dev/null"), true, "", 1, none, "",
       "vkncheck: /dev/null: the null device: the index must be a regular file\n",
       "VKN.CFG:6: error: index file \"/dev/null\": every run stops with \"Error reading line 1 of "
       "index file\""},
      {"a recount into a folder",
       [](const scopedtempdir &dir) {
         std::remove(dir.file("QUOTES.IDX").c_str());
         ASSERT_EQ(mkdir(dir.file("QUOTES.IDX").c_str(), 0755), 0);
       },
       true, "", 1, none, "", "vkncheck: QUOTES.IDX: a folder: the index must be a regular file\n",
       "VKN.CFG:6: error: the index file \"QUOTES.IDX\" is a folder"},
      {"a recount into /dev/stdout, the output appended to a log",
       [](const scopedtempdir &dir) {
         logged(dir);
         setconfigline(dir, 6, "/dev/stdout");
       },
       true, ">> LOG.TXT", 1, none, "",
       "vkncheck: /dev/stdout: a link into /dev or /proc: the index must be a regular file\n",
       "VKN.CFG:6: error: the index file \"/dev/stdout\" is a standard stream of each run's own"},
      {"a socket as the screen", socketat("QUOTE.ANS"), false, "", 1, rotation, screenstop,
       "vkn: QUOTE.ANS: a socket, not a regular file\n",
       "VKN.CFG:9: error: the screen file \"QUOTE.ANS\" is a socket, not a file: every run stops "
       "with \"Error opening output file\" after moving the index on"},
      {"the null device as the screen", line(9, "/dev/null"), false, "", 0, rotation, "", "",
       "VKN.CFG:9: warning: the screen file \"/dev/null\" is the null device: every run writes its "
       "screen into nothing"},
      {"the null device as the index", line(6, "/dev/null"), false, "", 1, none,
       report("getpos", "Error reading line 1 of index file"), "",
       "VKN.CFG:6: error: index file \"/dev/null\": every run stops with \"Error reading line 1 of "
       "index file\"; name a regular file"},
      // another name of the screen's keeps the screen before
      {"the screen file has another name",
       [](const scopedtempdir &dir) {
         ASSERT_EQ(link(dir.file("QUOTE.ANS").c_str(), dir.file("OTHER.ANS").c_str()), 0);
       },
       false, "", 0, outputs, "", "",
       "VKN.CFG:9: warning: the screen file \"QUOTE.ANS\" has 2 names (hard links): a run "
       "replaces this one, the others keep the old screen; make them symbolic links"},
      // the run's own stream as the screen: written to, never replaced
      {"/dev/stdout as the screen, the console appended to a log",
       [](const scopedtempdir &dir) {
         logged(dir);
         setconfigline(dir, 9, "/dev/stdout");
       },
       false, ">> LOG.TXT", 0, rotation, "", "",
       "VKN.CFG:9: note: the screen file \"/dev/stdout\" is a standard stream of each run's own: vkn writes each screen to it with its messages, and replaces no file", {"LOG.TXT"}},
      {"/dev/fd/1 as the screen", [](const scopedtempdir &dir) {
         logged(dir);
         setconfigline(dir, 9, "/dev/fd/1");
       },
       false, ">> LOG.TXT", 0, rotation, "", "",
       "VKN.CFG:9: note: the screen file \"/dev/fd/1\" is a standard stream", {"LOG.TXT"}},
      // a descriptor that is closed in the run, and in vkncheck started alike
      {"/dev/fd/5 as the screen, descriptor 5 closed", line(9, "/dev/fd/5"), false, "", 1,
       rotation, screenstop, "vkn: /dev/fd/5: No such file or directory\n",
       "VKN.CFG:9: error: screen file \"/dev/fd/5\" cannot be opened (No such file or directory): "
       "every run stops with \"Error opening output file\"; open it for the run"},
      {"/dev/fd/5 as the index, descriptor 5 closed",
       [](const scopedtempdir &dir) {
         setconfigline(dir, 6, "/dev/fd/5");
         std::remove(dir.file("QUOTES.IDX").c_str());
       },
       false, "", 1, none, report("getpos", "Unable to create index file"),
       "vkn: /dev/fd/5: No such file or directory\n",
       "VKN.CFG:6: error: index file \"/dev/fd/5\" cannot be opened (No such file or directory): "
       "every run stops with \"Unable to create index file\""},
      {"/dev/fd/5 as the screen, descriptor 5 appending to a log", [](const scopedtempdir &dir) {
         logged(dir);
         setconfigline(dir, 9, "/dev/fd/5");
       },
       false, "5>> LOG.TXT", 0, rotation, "", "",
       "VKN.CFG:9: note: the screen file \"/dev/fd/5\" is a standard stream", {"LOG.TXT"}, true},
      {"/proc/self/fd/1 as the screen", [](const scopedtempdir &dir) {
         logged(dir);
         setconfigline(dir, 9, "/proc/self/fd/1");
       },
       false, ">> LOG.TXT", 0, rotation, "", "",
       "VKN.CFG:9: note: the screen file \"/proc/self/fd/1\" is a standard stream", {"LOG.TXT"}},
      {"a link to /dev/stdout as the screen", [](const scopedtempdir &dir) {
         logged(dir);
         std::remove(dir.file("QUOTE.ANS").c_str());
         ASSERT_EQ(symlink("/dev/stdout", dir.file("QUOTE.ANS").c_str()), 0);
       },
       false, ">> LOG.TXT", 0, rotation, "", "",
       "VKN.CFG:9: note: the screen file \"QUOTE.ANS\" is a standard stream", {"LOG.TXT"}},
      {"/dev/stdout as the index, the console appended to a log",
       [](const scopedtempdir &dir) {
         logged(dir);
         setconfigline(dir, 6, "/dev/stdout");
       },
       false, ">> LOG.TXT", 1, none, "", "",
       "VKN.CFG:6: error: the index file \"/dev/stdout\" is a standard stream of each run's own",
       {"LOG.TXT"}},
      // the run's own stream that leads to an input: refused as the input's other names are
      {"/dev/stdin as the screen, standard input from the quote file", line(9, "/dev/stdin"),
       false, "< QUOTES.TXT", 1, none, screenstop,
       "vkn: /dev/stdin: the screen file is the quote file, QUOTES.TXT\n",
       "VKN.CFG:9: error: the screen file is the quote file, QUOTES.TXT: every run stops with "
       "\"Error opening output file\" before it writes anything",
       {}, true},
      {"a link to /dev/fd/3 as the screen, descriptor 3 reading the header",
       [](const scopedtempdir &dir) {
         std::remove(dir.file("QUOTE.ANS").c_str());
         ASSERT_EQ(symlink("/dev/fd/3", dir.file("QUOTE.ANS").c_str()), 0);
       },
       false, "3< HEADER.ANS", 1, none, screenstop,
       "vkn: QUOTE.ANS: the screen file is the header file, HEADER.ANS\n",
       "VKN.CFG:9: error: the screen file is the header file, HEADER.ANS: every run stops", {},
       true},
      {"/proc/self/fd/0 as the index, standard input from the configuration",
       line(6, "/proc/self/fd/0"), false, "< VKN.CFG", 1, none, indexstop,
       "vkn: /proc/self/fd/0: the index file is the configuration, VKN.CFG\n",
       "VKN.CFG:6: error: the index file is the configuration, VKN.CFG: every run stops with "
       "\"Error updating index file\" before it writes anything",
       {}, true},
      {"a recount into /dev/stdin, standard input from a quote file that begins with numbers",
       [](const scopedtempdir &dir) {
         numbered(dir);
         setconfigline(dir, 6, "/dev/stdin");
       },
       true, "< QUOTES.TXT", 1, none, "",
       "vkncheck: /dev/stdin: the index file is the quote file, QUOTES.TXT\n",
       "VKN.CFG:6: error: the index file is the quote file, QUOTES.TXT", {}, true},
  };
  table.insert(table.end(), std::begin(posix), std::end(posix));
#endif
  return table;
}

class Slip : public ::testing::TestWithParam<slip> {};

// A slip made in the example kit after a run: vkncheck's word on it before
// the run, then the run (vkn, or vkncheck --recount) with its status and
// its streams, and every file of the folder written anew, added to or kept
// byte for byte as the row says, none made or removed.
TEST_P(Slip, IsRefusedOrWritesOnlyTheOutputs) {
  const slip &s = GetParam();
  SCOPED_TRACE(s.what);
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  // an index vkncheck finds no fault in, which a run and a recount write
  // anew: unpadded
  dir.write(indexfile, "34\r\n5\r\n");
  s.make(dir);
  const std::map<std::string, std::string> before = snapshot(dir);
  const std::size_t names = dir.list().size();
  // the report's lines short, as checkin holds them, where the run's
  // streams are those of this process's alike
  if (!s.checkedalike)
    checkin(dir);
  // vkncheck's word on the kit, before the run: an error exactly where
  // the kit stops vkn, and no advice to recount or delete the sysop's file
  const processrun checked =
      runvkn(dir.path(), {}, s.checkedalike ? redirected(s.redirections, vkncheck()) : vkncheck());
  const bool transcript = s.errors.find("write error") != std::string::npos;
  EXPECT_EQ(checked.status, s.status != 0 && !transcript ? 1 : 0) << checked.output;
  EXPECT_NE(checked.output.find(s.says), std::string::npos) << s.says << "\n" << checked.output;
  EXPECT_EQ(checked.output.find("recount"), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find("delete"), std::string::npos) << checked.output;
  runoptions options = redirected(s.redirections, s.check ? vkncheck() : runoptions());
  processrun run = runvkn(dir.path(), s.check ? std::vector<std::string>{"--recount"}
                                              : std::vector<std::string>{},
                          options);
  // the C library's text mode on Windows
  run.errors.erase(std::remove(run.errors.begin(), run.errors.end(), '\r'), run.errors.end());
  EXPECT_EQ(run.status, s.status) << run.output << run.errors;
  EXPECT_NE(run.output.find(s.output), std::string::npos) << run.output;
  if (s.errors.empty()) {
    EXPECT_EQ(run.errors, "");
  } else {
    EXPECT_NE(run.errors.find(s.errors), std::string::npos) << run.errors;
  }
  const std::map<std::string, std::string> after = snapshot(dir);
  EXPECT_EQ(dir.list().size(), names) << "a file was made or removed";
  for (const auto &[name, bytes] : before) {
    auto found = after.find(name);
    ASSERT_NE(found, after.end()) << name;
    auto among = [&name = name](const std::vector<std::string> &names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (among(s.written)) {
      EXPECT_NE(found->second, bytes) << name << " was not written";
    } else if (among(s.grown)) {
      EXPECT_GT(found->second.size(), bytes.size()) << name << " was not added to";
      EXPECT_EQ(found->second.compare(0, bytes.size(), bytes), 0) << name << " lost its bytes";
    } else {
      EXPECT_EQ(found->second, bytes) << name << " changed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Slip, ::testing::ValuesIn(slips()),
                         [](const ::testing::TestParamInfo<slip> &info) {
                           std::string name;
                           for (const char *p = info.param.what; *p != 0; p++)
                             if (std::isalnum(static_cast<unsigned char>(*p)))
                               name += *p;
                           return name;
                         });

#if !defined(_WIN32)
// A FIFO as the index that something reads: every run of vkn refuses it
// all the same, and so does a recount, which gives the reader nothing.
TEST(Hostile, ARecountRefusesAFIFOThatHasAReader) {
  scopedtempdir dir;
  copykit(dir);
  fifo(indexfile)(dir);
  // the reader, which never waits
  const int reader = open(dir.file(indexfile).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  processrun run = runvkn(dir.path(), {}, redirected(""));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(report("getpos", "Error opening index file")), std::string::npos)
      << run.output;
  processrun recount = runvkn(dir.path(), {"--recount"}, redirected("", vkncheck()));
  EXPECT_EQ(recount.status, 1);
  EXPECT_EQ(recount.output, "");
  EXPECT_EQ(recount.errors, "vkncheck: QUOTES.IDX: a FIFO: the index must be a regular file\n");
  char byte;
  EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO got the index";
  close(reader);
}

// The console sent to a file that the shell empties (> OUT.TXT), and
// /dev/stdout as the screen: the file gets the whole screen and the whole
// transcript, as a run with a screen file of its own writes them, neither
// written over the other: the screen whole in the transcript's place.
TEST(Hostile, TheScreenOnStandardOutputIntoAFileLeavesTheTranscriptWhole) {
  scopedtempdir dir, alone;
  copykit(dir);
  copykit(alone);
  setconfigline(dir, 9, "/dev/stdout");
  processrun run = runvkn(dir.path(), {}, redirected("> OUT.TXT"));
  ASSERT_EQ(run.status, 0) << run.errors;
  processrun own = runvkn(alone.path(), {}, redirected(""));
  ASSERT_EQ(own.status, 0) << own.errors;
  const std::string screen = alone.read("QUOTE.ANS");
  const std::string out = dir.read("OUT.TXT");
  EXPECT_EQ(out.size(), screen.size() + own.output.size());
  const std::size_t at = out.find(screen);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, at) + out.substr(at + screen.size()), own.output) << out;
}

// Where two texts part: the first byte that differs, or the shorter one's size.
std::size_t apart(const std::string &a, const std::string &b) {
  return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

// /dev/stdout as the screen, into a file (> OUT.TXT) or a pipe: the
// transcript and the screen come in the order a terminal gets them, whose
// console writes each line as it goes: the banner and the steps, each part
// of the screen after the step that writes it, then the closing message.
// Headers that fill the screen's block of output, with the block's first
// line or on their own, send parts of the screen out while the steps go on.
TEST(Hostile, TheScreenOnStandardOutputComesInTheTerminalsOrder) {
  const std::string headers[] = {"", std::string(blocksize - 10, 'h'),
                                 lines(static_cast<int>(3 * blocksize / 80), std::string(72, 'h'))};
  for (const std::string &header : headers) {
    SCOPED_TRACE(header.size());
    scopedtempdir dir;
    copykit(dir);
    if (!header.empty())
      dir.write("HEADER.ANS", header);
    // every run from the same index, so with the same quote
    auto run = [&](const runoptions &options) {
      dir.write(indexfile, "34\r\n5\r\n");
      processrun done = runvkn(dir.path(), {}, options);
      EXPECT_EQ(done.status, 0) << done.output << done.errors;
      return done;
    };
    run(redirected(""));
    const std::string screen = dir.read(screenfile);
    setconfigline(dir, 9, "/dev/stdout");
    runoptions terminal;
    terminal.terminal = true;
    // the transcript as plain as into a file
    terminal.environment = {"TERM=dumb"};
    const std::string shown = run(terminal).output;
    const std::string piped = run(redirected("")).output;
    run(redirected("> OUT.TXT"));
    const std::string logged = dir.read("OUT.TXT");
    EXPECT_TRUE(logged == shown) << "into a file, apart from byte " << apart(logged, shown);
    EXPECT_TRUE(piped == shown) << "into a pipe, apart from byte " << apart(piped, shown);
    ASSERT_GE(screen.size(), 16u);
    const std::size_t first = logged.find(screen.substr(0, 16));
    const std::size_t last = logged.rfind(screen.substr(screen.size() - 16));
    EXPECT_LT(logged.find("VKN 2.0"), first);
    EXPECT_LT(logged.find("Merging header file"), first);
    EXPECT_LT(last, logged.find("Thank you for using VELKARIN"));
  }
}

// Every answer of vkncheck's that standard output cannot take says why,
// as vkn's --help and --version do: the small ones that stdio keeps until the end and the big ones it gives
// up on at once (a header of 9000 bytes, a screen of 200 rows to draw, a
// quote file with findings of many kinds), past the device's page of
// buffer.
TEST(Hostile, AnswersOnAFullDeviceSayWhy) {
  const std::vector<std::vector<std::string>> modes = {
      {}, {"--show", "1"}, {"--as-bbs", "1"}, {"--as-vt", "1"}, {"--recount"}, {"--help"},
      {"--version"}};
  for (bool big : {false, true})
    for (const auto &args : modes) {
      SCOPED_TRACE((big ? "big: " : "small: ") + (args.empty() ? "check" : args[0]));
      scopedtempdir dir;
      copykit(dir);
      if (big) {
        dir.write("HEADER.ANS", dir.read("HEADER.ANS") + std::string(9000, 'a'));
        setconfigline(dir, 13, "200");
        std::string odd;
        for (int i = 0; i < 12; i++)
          odd += "a\x01" "b\n" + std::string(120, 'w') + "\nt\tab\n\x1b[2Jx\n%\n";
        dir.write("QUOTES.TXT", dir.read("QUOTES.TXT") + crlf(odd));
      }
      const processrun full = runvkn(dir.path(), args, redirected("> /dev/full", vkncheck()));
      EXPECT_EQ(full.status, 1) << full.errors;
      EXPECT_NE(full.errors.find("vkncheck: write error: No space left on device\n"),
                std::string::npos)
          << full.errors;
      if (big && args.size() != 1) {
        const processrun whole = runvkn(dir.path(), args, vkncheck());
        EXPECT_GT(whole.output.size(), 4096u) << "not past stdio's buffer";
      }
    }
  // and vkn's own texts, which go out past the console, say it the same way
  for (const char *arg : {"--help", "--version"}) {
    scopedtempdir dir;
    const processrun full = runvkn(dir.path(), {arg}, redirected("> /dev/full"));
    EXPECT_EQ(full.status, 1) << arg;
    EXPECT_EQ(full.errors, "vkn: write error: No space left on device\n") << arg;
  }
  // vkncheck's report into a log past the file-size limit: the write
  // fails, and is told, where SIGXFSZ would kill it unheard
  scopedtempdir dir;
  copykit(dir);
  runoptions options = redirected("> LOG.TXT", vkncheck());
  options.filesizelimit = 0;
  const processrun run = runvkn(dir.path(), {}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "vkncheck: write error: File too large\n");
}
#endif

}  // namespace
