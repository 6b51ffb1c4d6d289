#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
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
