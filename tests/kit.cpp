#include "kit.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// The record holds 80 bytes of a path: a longer scratch folder (a long
// TMPDIR) would make the kit name other files than its own.
void setpath(char *field, const std::string &path) {
  if (path.size() >= pathsize)
    throw std::runtime_error("the scratch path " + path + " is longer than " +
                             std::to_string(pathsize - 1) + " bytes: use a shorter TMPDIR");
  std::snprintf(field, pathsize, "%s", path.c_str());
}

kit::kit() {
  std::memset(&cfg, 0, sizeof cfg);
  cfg.titleback = 1;
  cfg.titlefore = 15;
  cfg.quoteback = 0;
  cfg.quotefore = 14;
  setpath(cfg.quotepath, dir.file("QUOTES.TXT"));
  setpath(cfg.indexpath, dir.file("QUOTES.IDX"));
  setpath(cfg.headerpath, dir.file("HEADER.ANS"));
  setpath(cfg.footerpath, dir.file("FOOTER.ANS"));
  setpath(cfg.outputpath, dir.file("QUOTE.ANS"));
  cfg.randomquotes = 0;
  cfg.centerquotes = 1;
  cfg.separator = '%';
  cfg.screen = 25;
  dir.write("HEADER.ANS", "");
  dir.write("FOOTER.ANS", "");
}

consolerun kit::select(std::time_t now) {
  return capture([&] { getpos(cfg, now); });
}

consolerun kit::screen(std::int16_t number) {
  return capture([&] { makequote(cfg, number); });
}

void kit::writeconfig(const std::string &name) const {
  char text[1024];
  std::snprintf(text, sizeof text,
                "%d\n%d\n%d\n%d\n%s\n%s\n%s\n%s\n%s\n%d\n%d\n%c\n%d\n",
                cfg.titleback, cfg.titlefore, cfg.quoteback, cfg.quotefore,
                cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                cfg.outputpath, cfg.randomquotes, cfg.centerquotes,
                cfg.separator, cfg.screen);
  dir.write(name, text);
}
