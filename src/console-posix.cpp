/*
 * Sends console bytes through stdio's buffer, so a failed write may surface only at consoleflush;
 * a terminal gets ANSI sequences, anything else plain text.
 */
#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "console-platform.h"

consolekind consoleprepare() { return isatty(STDOUT_FILENO) ? consolekind::ansi : consolekind::plain; }

long consolewrite(const char *bytes, std::size_t size) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, stdout) == size)
    return 0;
  // Zero would mean success, so EIO covers a failure that left errno unset.
  return errno != 0 ? errno : EIO;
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
