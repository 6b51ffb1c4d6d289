#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "system.h"

namespace {

void clearcode() {
#if defined(_WIN32)
  SetLastError(0);
#endif
  errno = 0;
}

// The code of the write that failed: the file layer's, Windows's own on
// Windows.
long failurecode() {
#if defined(_WIN32)
  DWORD code = GetLastError();
  return code != 0 ? static_cast<long>(code) : ERROR_WRITE_FAULT;
#else
  return errno != 0 ? errno : EIO;
#endif
}

}  // namespace

// The Windows C library keeps descriptors 0 to 2 for the standard streams
// whether or not the process was given them, and has no SIGPIPE. A write
// into a closed pipe, or past the file-size limit (a log under ulimit -f),
// then fails with its error, which is reported, and kills no one.
void readystandard() {
#if !defined(_WIN32)
  // the lowest free number is the one an open takes
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
      ::open("/dev/null", O_RDWR);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

#if defined(_WIN32)
const char helpnotes[] =
    "A configuration file named like an option is given as .\\--help.\n"
    "More: vkn.txt and vkncheck.txt, the manuals that come with vkn.exe.\n";
#else
const char helpnotes[] =
    "A configuration file named like an option is given as ./--help.\n"
    "More: man vkn and man vkncheck.\n";
#endif

std::uint32_t calendarseconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

void *systemheap(std::uint32_t nbytes) { return std::malloc(nbytes); }

void systemfree(void *block) { std::free(block); }

const char *environment(const char *name) { return std::getenv(name); }

// the console's bytes go out as they are, on Windows too
long writestandard(const char *text) {
  clearcode();
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : failurecode();
}

#if defined(_WIN32)
bool awaitstream(int, long (*)(int)) { return true; }
#else
bool awaitstream(int fd, long (*progress)(int fd)) {
  const int slice = 100;
  long before = progress != nullptr ? progress(fd) : -1;
  for (int waited = 0;;) {
    struct pollfd ready = {fd, POLLOUT, 0};
    const int got = poll(&ready, 1, slice);
    if (got > 0)
      return true;
    if (got < 0 && errno != EINTR)
      return false;
    const long now = progress != nullptr ? progress(fd) : -1;
    waited = now >= 0 && before >= 0 && now < before ? 0 : waited + slice;
    before = now;
    if (waited >= streamwait) {
      errno = ETIME;
      return false;
    }
  }
}
#endif

// after what standard output holds, so a log of both streams keeps the
// order; never waiting for ever on a stream that nothing reads
void writeerror(const char *text) {
  std::fflush(stdout);
  static bool stalled = false;
  if (stalled || !(stalled = !awaitstream(2)))
    std::fputs(text, stderr);
}

// flushes standard output and runs what was registered with atexit
void endprocess(int status) { std::exit(status); }

#if defined(_WIN32)
void growstack(const char *, unsigned long) {}
#else
namespace {

// what the fault while the stack grows tells, made before it
char stackmessage[128];
std::size_t stackmessagesize;
// the signal's own stack, as the process's own cannot take it
alignas(16) char signalstack[65536];

void stackrefused(int) {
  if (write(2, stackmessage, stackmessagesize) < 0) {
    // nothing more to tell it by
  }
  _exit(1);
}

// Touches a page of the stack for each of pages, the deepest first.
void touchpages(unsigned long pages) {
  volatile char page[4096];
  page[0] = 0;
  if (pages > 1)
    touchpages(pages - 1);
  page[sizeof page - 1] = page[0];
}

}  // namespace

void growstack(const char *program, unsigned long bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    bytes = std::min<unsigned long>(bytes, limit.rlim_cur / 2);
  std::snprintf(stackmessage, sizeof stackmessage, "%s: out of memory\n", program);
  stackmessagesize = std::strlen(stackmessage);
  stack_t own = {}, before = {};
  own.ss_sp = signalstack;
  own.ss_size = sizeof signalstack;
  struct sigaction refused = {}, kept = {};
  refused.sa_handler = stackrefused;
  refused.sa_flags = SA_ONSTACK;
  sigemptyset(&refused.sa_mask);
  if (sigaltstack(&own, &before) != 0)
    return;
  if (sigaction(SIGSEGV, &refused, &kept) == 0) {
    touchpages(bytes / 4096);
    sigaction(SIGSEGV, &kept, nullptr);
  }
  sigaltstack(&before, nullptr);
}
#endif
