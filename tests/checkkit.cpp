/*
 * Helpers shared by the checker's tests: they prepare a kit's quote file, run the check from
 * inside the kit's folder and turn findings into short strings to compare. A report goes from
 * checkkit through formatreport to longlines, which measures its lines apart from folder names and
 * long quoted texts. checkin ties these together, applying the length rule to the report before
 * returning it.
 */
#include "checkkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "check-rooms.h"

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

namespace {

// the longest text a report quotes that it measures as it stands
const std::size_t longquoted = 40;

void replaceall(std::string &text, const std::string &from, const std::string &to) {
  // An empty from matches at every position, so inserting "." each time would never end.
  if (from.empty())
    return;
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::string> longlines(const checkreport &report, const std::string &folder) {
  std::vector<std::string> folders = {folder};
  std::error_code ec;
  // The report may name the folder as given or with its links resolved, so both spellings are
  // taken out; if resolving fails, the given one stands alone.
  const std::filesystem::path real = std::filesystem::canonical(folder, ec);
  if (!ec)
    folders.push_back(real.string());
  // the longest first, so that no shorter one cuts into it
  std::sort(folders.begin(), folders.end(),
            [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  std::vector<std::string> found;
  std::istringstream text(formatreport(report));
  for (std::string line; std::getline(text, line);) {
    std::string measured = line;
    for (const std::string &f : folders)
      replaceall(measured, f, ".");
    // a text quoted from the kit that is itself long, a path or a line's
    // start: vkn's own reports are shorter
    for (std::size_t open = 0; (open = measured.find('"', open)) != std::string::npos; open += 2) {
      const std::size_t close = measured.find('"', open + 1);
      if (close == std::string::npos)
        break;
      // Either way the += 2 lands just past the closing quote: with quotes at 10 and 60, 49
      // characters go and the search resumes at 12; with quotes at 10 and 20, nothing goes and it
      // resumes at 21.
      if (close - open - 1 > longquoted)
        measured.replace(open + 1, close - open - 1, "");
      else
        open = close - 1;
    }
    if (measured.size() > mostline)
      found.push_back(std::to_string(measured.size()) + ": " + line);
  }
  return found;
}

void expectshortlines(const checkreport &report, const std::string &folder) {
  std::string lines;
  for (const std::string &line : longlines(report, folder))
    lines += line + "\n";
  EXPECT_EQ(lines, "") << "report lines longer than " << mostline << " characters";
}

checkreport checkin(const scopedtempdir &dir) {
  std::filesystem::path here = std::filesystem::current_path();
  // checkkit gets a bare file name, so the current folder, shared by the whole process, must be
  // the kit's during the call.
  std::filesystem::current_path(dir.path());
  checkreport report = checkkit("VKN.CFG");
  std::filesystem::current_path(here);
  expectshortlines(report, dir.path());
  return report;
}
