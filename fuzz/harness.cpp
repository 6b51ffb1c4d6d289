/*
 * Gives fuzz targets one temporary folder per process, made on first use and removed at normal
 * exit, and runs code under test with its console captured. A target puts its inputs there, passes
 * a stage to run, then checks the transcript with reported and the written files with get and
 * checktextoutput. A check that does not hold aborts, which skips the folder's removal.
 */
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "capture.h"
#include "kitconfig.h"

namespace {

// mkdtemp writes the unique name over the X's, so this is a writable array, and folder must run
// before the name is used.
char dir[] = "/tmp/vknfuzz.XXXXXX";

void removedir() { std::system((std::string("rm -rf ") + dir).c_str()); }

const char *folder() {
  static bool made = false;
  if (!made) {
    if (mkdtemp(dir) == nullptr)
      std::abort();
    std::atexit(removedir);
    made = true;
  }
  return dir;
}

}  // namespace

std::string scratch(const char *name) { return std::string(folder()) + "/" + name; }

void put(const char *name, const std::string &bytes) {
  std::ofstream out(scratch(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string get(const char *name) {
  std::ifstream in(scratch(name), std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool present(const char *name) { return access(scratch(name).c_str(), F_OK) == 0; }

config scratchconfig() {
  config cfg;
  require(kitconfig(&cfg, folder()));
  return cfg;
}

bool run(const std::function<void()> &stage, std::string *transcript) {
  transcript->clear();
  int status = capturerun(stage, transcript);
  require(status == 0 || status == 1);
  return status == 0;
}

std::string reported(const std::string &transcript, const char *fctname) {
  const std::string opening = "\nA fatal error as occured !\n\n";
  std::size_t at = transcript.find(opening);
  if (at == std::string::npos)
    return "";
  require(transcript.find(opening, at + 1) == std::string::npos);
  std::string rest = transcript.substr(at + opening.size());
  std::string in = std::string("Error reported in function: ") + fctname + "\n";
  require(rest.compare(0, in.size(), in) == 0);
  rest = rest.substr(in.size());
  const std::string by = "Error reported by function: ";
  require(rest.compare(0, by.size(), by) == 0);
  require(!rest.empty() && rest.back() == '\n');
  // by ends in a space and rest in a line end, so rest is longer and this length cannot wrap below
  // zero.
  std::string message = rest.substr(by.size(), rest.size() - by.size() - 1);
  require(message.find('\n') == std::string::npos);
  return message;
}

void checktextoutput(const std::string &bytes) {
  for (std::size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\n')
      require(i > 0 && bytes[i - 1] == '\r');
    require(bytes[i] != 0x1a);
  }
}
