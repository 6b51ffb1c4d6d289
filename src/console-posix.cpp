#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "console-platform.h"
#include "system.h"

consolekind consoleprepare() { return isatty(STDOUT_FILENO) ? consolekind::ansi : consolekind::plain; }

// Straight to the descriptor, each piece once it takes one: a pipe or a
// terminal that nothing reads ends the transcript after streamwait, and
// the run goes on to its end (told then as a write error), where a
// buffered write would wait for ever, at the exit too.
long consolewrite(const char *bytes, std::size_t size) {
  static long stalled = 0;
  if (stalled != 0)
    return stalled;
  std::fflush(stdout);
  while (size > 0) {
    if (!awaitstream(STDOUT_FILENO)) {
      stalled = errno;
      return stalled;
    }
    const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      return errno != 0 ? errno : EIO;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

long consoleflush() {
  errno = 0;
  if (std::fflush(stdout) == 0)
    return 0;
  return errno != 0 ? errno : EIO;
}

// a terminal takes sequences: no attribute console here
void attributecolors(int, int) {}
void attributeclear(bool, int, int) {}
void attributewrite(const char *) {}
