#ifndef VKN_KIT_H
#define VKN_KIT_H

#include <string>

#include "testutil.h"
#include "vknfcts.h"

// A path into a config field; a path the field cannot hold is an error.
void setpath(char *field, const std::string &path);

// A scratch folder with the five files of a run and a config record that
// names them: quote file, index, header, footer and output.
class kit {
 public:
  kit();
  config cfg;
  scopedtempdir dir;

  // Runs a stage with the console captured.
  consolerun select(std::time_t now = 0);
  consolerun screen(std::int16_t number);
  // The same config as a file, for runs of the built tool.
  void writeconfig(const std::string &name = "VKN.CFG") const;
};

#endif
