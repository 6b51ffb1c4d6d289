// A configuration and a quote file, split at the first two NUL bytes: the
// checker never crashes on them, and a kit it finds free of errors makes
// vkn's whole job succeed in the scratch folder.
#include <unistd.h>

#include <cstring>

#include "check.h"
#include "harness.h"

namespace {

// Names of files in the scratch folder only: whatever else a fuzzed
// configuration names is left alone.
bool inscratch(const char *path) {
  return path[0] != 0 && path[0] != '.' && std::strpbrk(path, "/\\:") == nullptr;
}

void readconfigonly(config *cfg) {
  char name[] = "vkn";
  char *argv[] = {name, nullptr};
  initdata(cfg, 1, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static bool moved = false;
  if (!moved) {
    // the kit's relative paths are taken from here (so the corpus folders
    // must be given as absolute paths)
    require(chdir(scratch("").c_str()) == 0);
    put("HEADER.ANS", "\x1b[2J header\r\n");
    put("FOOTER.ANS", "footer\r\n");
    moved = true;
  }
  std::string input(reinterpret_cast<const char *>(data), size);
  std::size_t split = input.find(std::string(2, '\0'));
  std::string quotes = split == std::string::npos ? "" : input.substr(split + 2);
  put("VKN.CFG", input.substr(0, split));
  put("QUOTES.TXT", quotes);
  unlink(scratch("QUOTES.IDX").c_str());

  checkreport report = checkkit("VKN.CFG");
  std::string text = formatreport(report);
  require(!text.empty() && text.back() == '\n');
  // every kind of finding has its row, with the words the summary counts it by
  for (const finding &f : report.findings)
    require(kindof(f.type) != nullptr);
  if (report.errors() > 0)
    return 0;

  config cfg;
  std::string transcript;
  require(run([&] { readconfigonly(&cfg); }, &transcript));
  const char *paths[] = {cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                         cfg.outputpath};
  for (const char *p : paths)
    if (!inscratch(p))
      return 0;
  config job;
  require(run([&] {
    readconfigonly(&job);
    makequote(job, getpos(job, 0));
  }, &transcript));
  return 0;
}
