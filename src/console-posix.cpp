#include <cstdio>

#include <unistd.h>

#include "console-platform.h"

consolekind consoleprepare() { return isatty(STDOUT_FILENO) ? consolekind::ansi : consolekind::plain; }

void consolewrite(const char *bytes, std::size_t size) { std::fwrite(bytes, 1, size, stdout); }

// a terminal takes sequences: no attribute console here
void attributecolors(int, int) {}
void attributeclear(bool, int, int) {}
void attributewrite(const char *) {}
