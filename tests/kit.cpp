/*
 * Prepares a scratch run for the tests and makes text to feed it. The constructor points the
 * config record at the temporary folder, and the two stage methods work on that same record with
 * the console captured. The free functions build sample text and edit a configuration file.
 */
#include "kit.h"

#include <cstdio>
#include <stdexcept>

#include "kitconfig.h"

// The record holds 80 bytes of a path: a longer scratch folder (a long
// TMPDIR) would make the kit name other files than its own.
void setpath(char *field, const std::string &path) {
  // A path of exactly pathsize characters is refused too, since the closing null needs a byte.
  if (path.size() >= pathsize)
    throw std::runtime_error("the scratch path " + path + " is longer than " +
                             std::to_string(pathsize - 1) + " bytes: use a shorter TMPDIR");
  std::snprintf(field, pathsize, "%s", path.c_str());
}

kit::kit() {
  if (!kitconfig(&cfg, dir.path()))
    throw std::runtime_error("the scratch folder " + dir.path() + " makes paths longer than " +
                             std::to_string(pathsize - 1) + " bytes: use a shorter TMPDIR");
  dir.write("HEADER.ANS", "");
  dir.write("FOOTER.ANS", "");
}

consolerun kit::select(std::time_t now) {
  return capture([&] { getpos(cfg, now); });
}

consolerun kit::screen(std::int16_t number) {
  return capture([&] { makequote(cfg, number); });
}

std::string quotes(int n) {
  std::string text;
  for (int i = 1; i <= n; i++)
    text += "quote " + std::to_string(i) + "\n%\n";
  return text;
}

std::string lines(int n, const std::string &word) {
  std::string text;
  for (int i = 1; i <= n; i++)
    text += word + " " + std::to_string(i) + "\n";
  return text;
}

void setconfigline(const scopedtempdir &dir, int line, const std::string &value) {
  std::string cfg = dir.read("VKN.CFG");
  std::size_t start = 0;
  for (int i = 1; i < line && start != std::string::npos; i++) {
    start = cfg.find('\n', start);
    if (start != std::string::npos)
      start++;
  }
  if (start == std::string::npos || start >= cfg.size())
    throw std::runtime_error("VKN.CFG has no line " + std::to_string(line));
  // The value ends at the first space or line end, so "25 rows" given "50" becomes "50 rows".
  std::size_t end = cfg.find_first_of(" \r\n", start);
  cfg.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
  dir.write("VKN.CFG", cfg);
}
