#include "testutil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "console.h"
#include "stdfcts.h"

scopedtempdir::scopedtempdir() {
#if defined(_WIN32)
  std::string base = std::filesystem::temp_directory_path().string();
  for (unsigned n = GetCurrentProcessId() * 2654435761u ^ GetTickCount();; n += 7919) {
    std::string name = base + "\\vkntest." + std::to_string(n % 1000000);
    if (CreateDirectoryA(name.c_str(), nullptr)) {
      dir = name;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make a folder in " + base);
  }
#else
  const char *base = std::getenv("TMPDIR");
  std::string name = std::string(base != nullptr ? base : "/tmp") + "/vkntest.XXXXXX";
  if (mkdtemp(name.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  dir = name;
#endif
}

scopedtempdir::~scopedtempdir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

void scopedtempdir::write(const std::string &name, const std::string &bytes) const {
  writefile(file(name), bytes);
}

std::string scopedtempdir::read(const std::string &name) const {
  return readfile(file(name));
}

bool scopedtempdir::exists(const std::string &name) const {
  return std::filesystem::exists(file(name));
}

std::vector<std::string> scopedtempdir::list() const {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void writefile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush())
    throw std::runtime_error("cannot write " + path);
}

std::string readfile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

consolerun capture(const std::function<void()> &code, bool terminal) {
  consolerun run{0, ""};
  consolecapture(&run.transcript, terminal);
  try {
    code();
  } catch (const fatalexit &fatal) {
    run.status = fatal.status;
  }
  consolecapture(nullptr, false);
  consoleopen(stdout);
  return run;
}

#if defined(_WIN32)

namespace {

// One argument as the Windows C runtime splits a command line.
std::string quoted(const std::string &arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

startedrun startvkn(const std::string &dir, const std::vector<std::string> &args,
                    const runoptions &options) {
  if (options.terminal || options.filesizelimit >= 0)
    throw std::runtime_error("no pseudo-terminal or file-size limit here");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readend, writeend;
  if (!CreatePipe(&readend, &writeend, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(readend, HANDLE_FLAG_INHERIT, 0);
  std::string command = quoted(VKN_EXE);
  for (const std::string &arg : args)
    command += " " + quoted(arg);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeend;
  startup.hStdError = writeend;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                      &startup, &process))
    throw std::runtime_error("CreateProcess failed: " + command);
  CloseHandle(writeend);
  CloseHandle(process.hThread);
  return {process.hProcess, readend};
}

processrun finish(const startedrun &started) {
  processrun run{0, "", 0};
  char chunk[4096];
  DWORD n;
  while (ReadFile(started.output, chunk, sizeof chunk, &n, nullptr) && n > 0)
    run.output.append(chunk, n);
  CloseHandle(started.output);
  if (WaitForSingleObject(started.process, runtimelimit * 1000) != WAIT_OBJECT_0)
    TerminateProcess(started.process, 255);
  DWORD status = 255;
  GetExitCodeProcess(started.process, &status);
  CloseHandle(started.process);
  run.status = static_cast<int>(status);
  return run;
}

processrun runvkn(const std::string &dir, const std::vector<std::string> &args,
                  const runoptions &options) {
  return finish(startvkn(dir, args, options));
}

#else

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

[[noreturn]] void execvkn(const std::string &dir, const std::vector<std::string> &args,
                          const runoptions &options) {
  if (chdir(dir.c_str()) != 0)
    _exit(126);
  alarm(runtimelimit);
  if (options.filesizelimit >= 0) {
    // writes past the limit fail with EFBIG instead of killing the process
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(options.filesizelimit),
                           static_cast<rlim_t>(options.filesizelimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char *> argv;
  std::string exe = VKN_EXE;
  argv.push_back(exe.data());
  std::vector<std::string> copies(args);
  for (std::string &arg : copies)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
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
  int fd;
  pid_t pid;
  if (options.terminal) {
    // output processing off, so the bytes arrive as the program wrote them
    struct termios raw;
    cfmakeraw(&raw);
    struct winsize size = {25, 80, 0, 0};
    pid = forkpty(&fd, nullptr, &raw, &size);
    if (pid == 0)
      execvkn(dir, args, options);
  } else {
    int pipefd[2];
    if (pipe(pipefd) != 0)
      throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid == 0) {
      dup2(pipefd[1], 1);
      dup2(pipefd[1], 2);
      close(pipefd[0]);
      close(pipefd[1]);
      execvkn(dir, args, options);
    }
    close(pipefd[1]);
    fd = pipefd[0];
  }
  if (pid < 0)
    throw std::runtime_error("fork failed");
  return {pid, fd};
}

processrun finish(const startedrun &started) {
  processrun run{0, "", 0};
  run.output = drain(started.fd);
  close(started.fd);
  run.status = reap(started.pid, &run.maxrsskb);
  return run;
}

processrun runvkn(const std::string &dir, const std::vector<std::string> &args,
                  const runoptions &options) {
  return finish(startvkn(dir, args, options));
}

#endif

std::string fatalreport(const std::string &fctname, const std::string &message) {
  return "\nA fatal error as occured !\n\nError reported in function: " + fctname +
         "\nError reported by function: " + message + "\n";
}

void copykit(const scopedtempdir &dir) {
  for (const char *name : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "FOOTER.ANS"})
    dir.write(name, readfile(std::string(VKN_SOURCE_DIR) + "/example/" + name));
}

std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}
