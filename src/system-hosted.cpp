#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "system.h"

std::uint32_t calendarseconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

void *systemheap(std::uint32_t nbytes) { return std::malloc(nbytes); }

void systemfree(void *block) { std::free(block); }

const char *environment(const char *name) { return std::getenv(name); }

// the console's bytes go out as they are, on Windows too
bool writestandard(const char *text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0; }

// after what standard output holds, so a log of both streams keeps the order
void writeerror(const char *text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
}

// flushes standard output and runs what was registered with atexit
void endprocess(int status) { std::exit(status); }
