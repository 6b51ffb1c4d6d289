/*
 * Fills a config record with fixed display settings and the paths of a run inside one folder.
 */
#include "kitconfig.h"

#include <cstdio>
#include <cstring>

namespace {

bool setpath(char *field, const std::string &folder, const char *name) {
  // snprintf returns the length the whole path needs without its null, so 79 characters fit in 80
  // bytes and 80 do not.
  return std::snprintf(field, pathsize, "%s/%s", folder.c_str(), name) < pathsize;
}

}  // namespace

bool kitconfig(config *cfg, const std::string &folder) {
  std::memset(cfg, 0, sizeof *cfg);
  cfg->titleback = 1;
  cfg->titlefore = 15;
  cfg->quoteback = 0;
  cfg->quotefore = 14;
  cfg->randomquotes = 0;
  cfg->centerquotes = 1;
  cfg->separator = '%';
  cfg->screen = 25;
  // The first path that does not fit stops the chain, and the fields after it stay empty.
  return setpath(cfg->quotepath, folder, "QUOTES.TXT") &&
         setpath(cfg->indexpath, folder, "QUOTES.IDX") &&
         setpath(cfg->headerpath, folder, "HEADER.ANS") &&
         setpath(cfg->footerpath, folder, "FOOTER.ANS") &&
         setpath(cfg->outputpath, folder, "QUOTE.ANS");
}
