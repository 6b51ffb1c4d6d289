#ifndef VKN_KIT_H
#define VKN_KIT_H

#include <ctime>
#include <string>

#include "testutil.h"
#include "vknfcts.h"

// A path into a config field; a path the field cannot hold is an error.
void setpath(char *field, const std::string &path);

// A scratch folder with the five files of a run and a config record that
// names them (see kitconfig.h): quote file, index, header, footer and
// output.
class kit {
 public:
  kit();
  config cfg;
  scopedtempdir dir;

  // Runs a stage with the console captured.
  consolerun select(std::time_t now = 0);
  consolerun screen(std::int16_t number);
};

// n quotes of one line each, "quote 1" to "quote n", each closed by a "%"
// line.
std::string quotes(int n);
// n lines "word 1" to "word n".
std::string lines(int n, const std::string &word = "line");
// The configuration file VKN.CFG in dir with the value of line (1-13)
// replaced; its comment stays.
void setconfigline(const scopedtempdir &dir, int line, const std::string &value);

#endif
