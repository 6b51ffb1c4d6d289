#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "checkkit.h"
#include "fileio.h"
#include "kit.h"
#include "vknfcts.h"

// The broken kits of every room, one test a kit: its finding at its
// place, and a round of vkn's runs that does what the row says.

namespace {

// The quote file's separator lines as the sysop wrote them, a Ctrl-Z or
// not.
long writtenquotes(const scopedtempdir &dir) {
  if (!dir.exists("QUOTES.TXT"))
    return 0;
  std::string text = "\n" + dir.read("QUOTES.TXT");
  long n = 0;
  for (size_t at = 0; (at = text.find("\n%", at)) != std::string::npos; at++)
    n++;
  return n;
}

// Runs vkn, quotes in turn, until the round comes back to quote 1: it
// stops, or the round ends at the last quote written, or before it.
vkndoes round(const scopedtempdir &dir) {
  const long written = writtenquotes(dir);
  // the index as vkn reads its name
  std::string index = "QUOTES.IDX";
  config cfg;
  textinput f;
  fieldfault fault;
  if (f.open(dir.file("VKN.CFG").c_str()) && readconfig(f, &cfg, &fault))
    index = cfg.indexpath;
  long previous = 0;
  for (int i = 0; i < 50; i++) {
    if (runvkn(dir.path(), {}).status != 0)
      return stops;
    long count, shown;
    // a run that wrote something else over the index: the next one tells
    if (std::sscanf(dir.read(index).c_str(), "%ld%*[^\n]\n%ld", &count, &shown) != 2)
      continue;
    if (shown <= previous)
      return previous >= written ? showsevery : leavesunshown;
    previous = shown;
  }
  return leavesunshown;
}

class Checker : public ::testing::TestWithParam<brokenkit> {};

// Each broken kit gets its finding, at its place; vkn does with it what
// the table says; and the checker's one rule holds both ways: an error
// where vkn stops, leaves a quote unshown, passes on a sequence that acts
// on callers unseen or fits no block on the screen, and only there.
TEST_P(Checker, FindsTheFaultAndKeepsThePromise) {
  const brokenkit &k = GetParam();
  scopedtempdir dir;
  copykit(dir);
  // near the end of a round, so that a round is short
  dir.write("QUOTES.IDX", "34\n32\n");
  k.change(dir);

  checkreport report = checkin(dir);
  bool found = false;
  for (const finding &f : report.findings)
    found |= where(f) == k.where && f.kind == k.kind && f.text.find(k.text) != std::string::npos;
  EXPECT_NE(found, k.none) << formatreport(report);

  EXPECT_EQ(round(dir), k.does == passeson || k.does == fitsnoblock ? showsevery : k.does);
  EXPECT_EQ(report.errors() > 0, k.does != showsevery) << formatreport(report);
}

// The rooms' rows, in one table: a name given twice stops the suite.
std::vector<brokenkit> kits() {
  std::vector<brokenkit> all;
  for (const std::vector<brokenkit> &room :
       {configkits(), outputkits(), quotekits(), geometrykits(), terminalkits()})
    all.insert(all.end(), room.begin(), room.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(BrokenKits, Checker, ::testing::ValuesIn(kits()),
                         [](const ::testing::TestParamInfo<brokenkit> &info) {
                           std::string name;
                           for (const char *p = info.param.what; *p != 0; p++)
                             if (std::isalnum(static_cast<unsigned char>(*p)))
                               name += *p;
                           return name;
                         });

}  // namespace
