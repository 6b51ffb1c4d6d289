#include "checkkit.h"

#include <cstdio>
#include <filesystem>

void PrintTo(const brokenkit &k, std::ostream *os) { *os << k.what; }

void quotefile(const scopedtempdir &d, const std::string &text) {
  d.write("QUOTES.TXT", text);
  std::remove(d.file("QUOTES.IDX").c_str());
}

std::string where(const finding &f) {
  return f.file + (f.line > 0 ? ":" + std::to_string(f.line) : "");
}

std::vector<std::string> findingsof(const checkreport &report, const std::string &type) {
  std::vector<std::string> found;
  for (const finding &f : report.findings)
    if (f.type == type)
      found.push_back(where(f) + ": " + f.text);
  return found;
}

checkreport checkin(const scopedtempdir &dir) {
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  checkreport report = checkkit("VKN.CFG");
  std::filesystem::current_path(here);
  return report;
}
