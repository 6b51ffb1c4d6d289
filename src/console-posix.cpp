#include <unistd.h>

#include "console-platform.h"

consolekind consoleprepare(std::FILE *out) {
  return isatty(fileno(out)) ? consolekind::ansi : consolekind::plain;
}

// a terminal takes sequences: no attribute console here
void attributecolors(int, int) {}
void attributeclear(bool, int, int) {}
void attributewrite(const char *) {}
