// A configuration file either fills the whole record or gets exactly one of
// the reader's reports, naming a field from 1 to 13; a whole record whose
// screen or index is one of the kit's inputs gets that output's report.
#include <cstring>

#include "harness.h"

namespace {

bool knownmessage(const std::string &message) {
  for (int n = 1; n <= 13; n++) {
    if (message == "Error reading line " + std::to_string(n) + " of config file" ||
        message == "No line after line " + std::to_string(n))
      return true;
  }
  return false;
}

bool whitespace(unsigned char c) { return (c >= 9 && c <= 13) || c == ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  put("VKN.CFG", std::string(reinterpret_cast<const char *>(data), size));
  std::string path = scratch("VKN.CFG");
  char name[] = "vkn";
  char *argv[] = {name, path.data(), nullptr};
  config cfg;
  std::memset(&cfg, 0x55, sizeof cfg);
  std::string transcript;
  bool ok = run([&] { initdata(&cfg, 2, argv); }, &transcript);
  if (ok) {
    require(transcript == "\xe2\x96\xa0 Reading configuration data file\n");
    const char *paths[] = {cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                           cfg.outputpath};
    for (const char *p : paths) {
      std::size_t n = strnlen(p, pathsize);
      require(n <= 80);  // a NUL byte is a word byte, and ends the path
      for (std::size_t i = 0; i < n; i++)
        require(!whitespace(static_cast<unsigned char>(p[i])));
    }
  } else if (transcript.find("in function: initdata\n") != std::string::npos) {
    require(knownmessage(reported(transcript, "initdata")));
  } else {
    // a whole record whose output is one of the inputs: the output's report
    clash found;
    require(findclashes(cfg, path.c_str(), &found, 1) > 0);
    if (found.line == 9) {
      require(reported(transcript, "makequote") == "Error opening output file");
    } else {
      std::string message = reported(transcript, "getpos");
      require(message == "Error updating index file" || message == "Unable to create index file");
    }
  }
  return 0;
}
