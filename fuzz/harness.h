#ifndef VKN_HARNESS_H
#define VKN_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "vknfcts.h"

// A scratch folder for the whole fuzzing process, and the files in it.
std::string scratch(const char *name);
void put(const char *name, const std::string &bytes);
std::string get(const char *name);
bool present(const char *name);

// The kit's config record (kitconfig.h), naming the scratch files.
config scratchconfig();

// Runs a stage with the console captured; true when it returned normally.
bool run(const std::function<void()> &stage, std::string *transcript);

// The by-function message of a fatal report, or "" when there is none;
// aborts when the report is not exactly one well-formed report.
std::string reported(const std::string &transcript, const char *fctname);

// Every LF of a written text file follows a CR, and no Ctrl-Z is written.
void checktextoutput(const std::string &bytes);

#define require(condition)                                                  \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, \
                   #condition);                                             \
      std::abort();                                                         \
    }                                                                       \
  } while (0)

#endif
