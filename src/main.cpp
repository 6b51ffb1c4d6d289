#include <cstdint>
#include <cstring>

#include "console.h"
#include "stdfcts.h"
#include "system.h"
#include "vknfcts.h"

namespace {

const char usage[] =
    "usage: vkn [CONFIG]\n"
    "Writes the logon screen that the configuration file CONFIG (default\n"
    "VKN.CFG) describes: the header, a title bar, one quote from the quote\n"
    "file (the next in turn, or one at random) and the footer. The index file\n"
    "records the quote shown. A failed run exits with status 1.\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

// The options a sysop tries first, each as the only argument; anything
// else is the configuration's path.
bool answered(int argc, char **argv, int *status) {
  if (argc != 2)
    return false;
  const char *text = nullptr;
  const char *notes = "";
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    text = usage;
    notes = helpnotes;
  } else if (std::strcmp(argv[1], "--version") == 0) {
    text = "vkn (Velkarin) " VKN_VERSION "\n";
  } else {
    return false;
  }
  // the text's own line ends, untranslated on the way out
  streamprepare();
  long code = writestandard(text);
  if (code == 0)
    code = writestandard(notes);
  *status = endoutput("vkn", 0, code);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  readystandard();
  int status;
  if (answered(argc, argv, &status))
    return status;
  // a fatal report ends the process itself
  config cfg;
  guardstreams("vkn", argc < 2 ? "VKN.CFG" : argv[1]);
  titlescreen();
  initdata(&cfg, argc, argv);
  std::int16_t number = getpos(cfg);
  makequote(cfg, number);
  endscreen();
  // the files are complete whatever became of the transcript
  return endoutput("vkn", 0);
}
