// A built program started with its output on a pipe or a pseudo-terminal,
// with limits. A run as nobody (when the tests run as root) takes a copy of
// the program from a scratch folder everyone may enter, as a build inside a
// private folder is out of nobody's reach; unprivilegedskip says when even
// the scratch folders are (TMPDIR in a private folder).
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "emulator.h"
#include "testutil.h"

namespace {

std::string drain(int fd) {
  std::string out;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0)
      out.append(chunk, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;  // a pseudo-terminal reports EIO once the child has gone
  }
  return out;
}

const unsigned nobody = 65534;

namespace fs = std::filesystem;
const fs::perms everyoneenters = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;

// Runs as nobody take a copy of the program from a scratch folder that
// everyone may enter: nobody cannot reach a build folder inside a private
// one, such as a clone in root's home. The copies stay until the tests end.
struct openfolder {
  scopedtempdir dir;
  openfolder() { fs::permissions(dir.path(), everyoneenters); }
};

const scopedtempdir &copies() {
  static const openfolder folder;
  return folder.dir;
}

std::string reachablecopy(const std::string &program) {
  static std::map<std::string, std::string> made;
  auto known = made.find(program);
  if (known != made.end())
    return known->second;
  const std::string copy = copies().file(std::to_string(made.size()) + "-" +
                                         fs::path(program).filename().string());
  fs::copy_file(program, copy);
  fs::permissions(copy, everyoneenters);
  return made[program] = copy;
}

[[noreturn]] void execvkn(const std::string &dir, const std::vector<std::string> &args,
                          const runoptions &options, const std::string &program) {
  if (chdir(dir.c_str()) != 0)
    _exit(126);
  alarm(runtimelimit);
  unsetenv("NO_COLOR");
  setenv("TERM", "xterm", 1);
  for (const std::string &setting : options.environment) {
    std::string::size_type equals = setting.find('=');
    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  if (options.filesizelimit >= 0) {
    // the default action, as a board's shell leaves it: the signal ends a
    // process that does not see to it
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {static_cast<rlim_t>(options.filesizelimit),
                           static_cast<rlim_t>(options.filesizelimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.addresslimit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.addresslimit),
                           static_cast<rlim_t>(options.addresslimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  // root is not held back by a folder that may not be written
  if (options.unprivileged && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
    _exit(126);
  std::vector<std::string> words(options.prefix);
  for (const char *const *word = emulator; *word != nullptr; word++)
    words.push_back(*word);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

int reap(pid_t pid, long *maxrsskb) {
  int status = 0;
  struct rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  *maxrsskb = usage.ru_maxrss;
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

startedrun startvkn(const std::string &dir, const std::vector<std::string> &args,
                    const runoptions &options) {
  const std::string program = options.unprivileged && geteuid() == 0
                                  ? reachablecopy(options.program)
                                  : options.program;
  int fd;
  int errfd = -1;
  pid_t pid;
  if (options.terminal) {
    // output processing off, so the bytes arrive as the program wrote them
    struct termios raw;
    cfmakeraw(&raw);
    struct winsize size = {25, 80, 0, 0};
    pid = forkpty(&fd, nullptr, &raw, &size);
    if (pid == 0)
      execvkn(dir, args, options, program);
  } else {
    int pipefd[2];
    int errpipe[2] = {-1, -1};
    if (pipe(pipefd) != 0 || (options.errorsapart && pipe(errpipe) != 0))
      throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid == 0) {
      dup2(pipefd[1], 1);
      dup2(options.errorsapart ? errpipe[1] : pipefd[1], 2);
      close(pipefd[0]);
      close(pipefd[1]);
      if (options.errorsapart) {
        close(errpipe[0]);
        close(errpipe[1]);
      }
      execvkn(dir, args, options, program);
    }
    close(pipefd[1]);
    fd = pipefd[0];
    if (options.errorsapart) {
      close(errpipe[1]);
      errfd = errpipe[0];
    }
  }
  if (pid < 0)
    throw std::runtime_error("fork failed");
  return {pid, fd, errfd};
}

std::string unprivilegedskip() {
  if (geteuid() != 0)
    return "";
  // the kernel's own answer: can nobody enter the scratch folders?
  const std::string folder = copies().path();
  pid_t pid = fork();
  if (pid == 0)
    _exit(setgid(nobody) == 0 && setuid(nobody) == 0 && access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 1;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return "";
  return "nobody (uid 65534) cannot enter the scratch folder " + folder +
         ": set TMPDIR to a folder every user may enter";
}

processrun finish(const startedrun &started) {
  processrun run{0, "", "", 0};
  run.output = drain(started.fd);
  close(started.fd);
  // the few lines a run writes there fit in the pipe while output is read
  if (started.errfd >= 0) {
    run.errors = drain(started.errfd);
    close(started.errfd);
  }
  run.status = reap(started.pid, &run.maxrsskb);
  return run;
}
