#ifndef VKN_TESTUTIL_H
#define VKN_TESTUTIL_H

#include <functional>
#include <string>
#include <vector>

#include "console.h"

// A fresh folder, removed with everything in it when the test ends.
class scopedtempdir {
 public:
  scopedtempdir();
  ~scopedtempdir();
  scopedtempdir(const scopedtempdir &) = delete;
  scopedtempdir &operator=(const scopedtempdir &) = delete;

  const std::string &path() const { return dir; }
  std::string file(const std::string &name) const { return dir + "/" + name; }
  void write(const std::string &name, const std::string &bytes) const;
  std::string read(const std::string &name) const;
  bool exists(const std::string &name) const;
  // Names of everything in the folder, sorted.
  std::vector<std::string> list() const;

 private:
  std::string dir;
};

// The working folder moved to path for the scope, and moved back at its
// end however it ends: a failed ASSERT returns from the test at once.
class scopedfolder {
 public:
  explicit scopedfolder(const std::string &path);
  ~scopedfolder();
  scopedfolder(const scopedfolder &) = delete;
  scopedfolder &operator=(const scopedfolder &) = delete;

 private:
  std::string before;
};

void writefile(const std::string &path, const std::string &bytes);
std::string readfile(const std::string &path);

// Runs code that writes to the console: the transcript (plain unless
// terminal is set, or as a console of kind how shows it) and the exit
// status a fatal report would give.
struct consolerun {
  int status;
  std::string transcript;
};
consolerun capture(const std::function<void()> &code, bool terminal = false);
consolerun capture(const std::function<void()> &code, consolekind how);

// Runs the built vkn in a folder, standard output to a pipe or to a
// pseudo-terminal, and collects what it printed.
struct processrun {
  int status;  // exit status, or 128 + signal
  std::string output;
  std::string errors;  // standard error, when kept apart
  long maxrsskb;  // peak resident memory
};
// Pseudo-terminals, file-size limits and wrappers are POSIX only.
struct runoptions {
  bool terminal = false;
  long filesizelimit = -1;  // bytes a written file may reach; -1: no limit
  long addresslimit = -1;   // bytes of address space the run may take; -1: no limit
  bool unprivileged = false;  // run as nobody when the tests run as root
  std::vector<std::string> prefix;  // a command that runs vkn, such as strace
  std::string program = VKN_EXE;    // or vkncheck
  // standard error into errors instead of output (not on a terminal)
  bool errorsapart = false;
  // NAME=VALUE for the run, POSIX only; every run starts without NO_COLOR
  // and with an ordinary TERM, whatever the tests' own environment
  std::vector<std::string> environment;
};

// Options that run vkncheck in the place of vkn.
runoptions vkncheck();
processrun runvkn(const std::string &dir, const std::vector<std::string> &args,
                  const runoptions &options = runoptions());

// The same, started in the background: start, then finish to collect it.
struct startedrun {
#if defined(_WIN32)
  void *process;
  void *output;
  void *errors;  // nullptr when standard error goes with output
#else
  int pid;
  int fd;
  int errfd;  // -1 when standard error goes with output
#endif
};
// Why runs as nobody cannot be made here, or "" when they can (always when
// the tests do not run as root, as then nobody is not asked for). POSIX only.
std::string unprivilegedskip();

startedrun startvkn(const std::string &dir, const std::vector<std::string> &args,
                    const runoptions &options = runoptions());
processrun finish(const startedrun &started);

// A run that does not end within this many seconds is killed.
const int runtimelimit = 120;

// A fatal report as the plain transcript shows it.
std::string fatalreport(const std::string &fctname, const std::string &message);

// The example kit's four files, copied into a folder.
void copykit(const scopedtempdir &dir);

// A screen as an earlier run of vkn left it: header's bytes, then the block
// of a one-line quote (title bar and all), no footer. A run replaces only a
// screen file that holds a title bar.
std::string oldscreen(const std::string &header = "PREVIOUS");

// Byte strings with CR LF line ends, as DOS files have them.
std::string crlf(const std::string &text);

#endif
