// Configuration lines in the wrong order: one table of every order of lines
// 5 to 9 of a kit that has run once (generated, 119 rows) and the slips sysops made (a
// collection whose lines begin with digits, art or another node's
// configuration where an output belongs), each run by vkn twice and by
// vkncheck --recount: every file but the index and the screen byte for
// byte as before, those still an index and a screen, and vkncheck with an
// error wherever vkn fails; and lookat on the edges of each kind of file
// it tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "checkkit.h"
#include "kit.h"
#include "testutil.h"

// Configuration lines in the wrong order, the sysop's commonest slip: the
// outputs then name other files of the kit, which no run, no recount and no
// advice of the checker's may replace. Every order of lines 5 to 9 of a kit
// that has run once, and the slips sysops were seen to make.

namespace {

// What lines 5 to 9 of the example kit name, in their order.
const std::string paths[] = {"QUOTES.TXT", "QUOTES.IDX", "HEADER.ANS", "FOOTER.ANS",
                             "QUOTE.ANS"};

struct slipcase {
  std::string name;
  std::function<void(const scopedtempdir &)> make;
  // vkn's first run: its status (-1: either), and a line it gives on
  // standard error ("": none asked)
  int status = -1;
  std::string reason;
};

// a row by its name, in the place of its bytes
void PrintTo(const slipcase &c, std::ostream *os) { *os << c.name; }

std::map<std::string, std::string> snapshot(const scopedtempdir &dir) {
  std::map<std::string, std::string> files;
  for (const std::string &name : dir.list())
    files[name] = dir.read(name);
  return files;
}

void ranonce(const scopedtempdir &dir) {
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
}

// Lines 5 to 9 naming the example kit's paths in order: line 5 + i names
// paths[order[i]].
void reorder(const scopedtempdir &dir, const std::vector<int> &order) {
  for (int i = 0; i < 5; i++)
    setconfigline(dir, 5 + i, paths[order[i]]);
}

// Configuration lines a and b swapped.
void swaplines(const scopedtempdir &dir, int a, int b) {
  std::vector<int> order = {0, 1, 2, 3, 4};
  std::swap(order[a - 5], order[b - 5]);
  reorder(dir, order);
}

// A collection whose first lines begin with digits, as a new sysop's did.
const std::string digits =
    "1984 was not meant as a manual.\n2400 baud is plenty.\n%\n"
    "9600 is for the impatient.\n%\nThe last caller hung up at 3:14.\n%\n";

// A number as vkn prints it at at, its padding and sign included: past it.
std::size_t number(const std::string &text, std::size_t at) {
  while (at < text.size() && text[at] == ' ')
    at++;
  if (at < text.size() && text[at] == '-')
    at++;
  const std::size_t digits = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    at++;
  return at > digits ? at : std::string::npos;
}

// An index and a screen as vkn writes them: what they may become.
bool isindex(const std::string &text) {
  std::size_t at = 0;
  for (const std::string line : {"   Number of quote in file\r\n", "   Last quote read\r\n"}) {
    at = number(text, at);
    if (at == std::string::npos || text.compare(at, line.size(), line) != 0)
      return false;
    at += line.size();
  }
  return at == text.size();
}
bool holdstitlerow(const std::string &text) {
  const std::string head = "\x1b[K Velkarin 2.0\x1b[", tail = ";66HHOLBRANE  1992\r\n";
  for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const std::size_t end = number(text, at + head.size());
    if (end != std::string::npos && text.compare(end, tail.size(), tail) == 0)
      return true;
  }
  return false;
}

std::vector<slipcase> slips() {
  std::vector<slipcase> rows;
  // every order but the right one, which the first permutation leaves
  std::vector<int> order = {0, 1, 2, 3, 4};
  while (std::next_permutation(order.begin(), order.end())) {
    std::string name = "order";
    for (int i : order)
      name += std::to_string(5 + i);
    rows.push_back({name,
                    [order](const scopedtempdir &d) {
                      ranonce(d);
                      reorder(d, order);
                    },
                    -1, ""});
  }
  rows.push_back({"digits, lines 5 and 6 swapped, after a run",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    d.write("QUOTES.TXT", digits);
                    swaplines(d, 5, 6);
                  },
                  1,
                  "vkn: QUOTES.TXT: the index file holds quotes, not an index; "
                  "lines 5 and 6 may be swapped"});
  rows.push_back({"digits with DOS line ends, lines 5 and 6 swapped, before any run",
                  [](const scopedtempdir &d) {
                    copykit(d);
                    d.write("QUOTES.TXT", crlf(digits));
                    swaplines(d, 5, 6);
                  },
                  1,
                  "vkn: QUOTES.TXT: the index file holds quotes, not an index; "
                  "lines 5 and 6 may be swapped"});
  rows.push_back({"text first, lines 5 and 6 swapped, before any run",
                  [](const scopedtempdir &d) {
                    copykit(d);
                    swaplines(d, 5, 6);
                  },
                  1,
                  "vkn: QUOTES.TXT: the index file holds quotes, not an index; "
                  "lines 5 and 6 may be swapped"});
  // a plain footer whose two lines begin with numbers reads as an index
  const std::string numbered = "1992 The Lantern Cellar, est.\r\n2 nodes, call 555-0142\r\n";
  rows.push_back({"a numbered footer, lines 6 and 8 swapped, after a run",
                  [numbered](const scopedtempdir &d) {
                    ranonce(d);
                    d.write("FOOTER.ANS", numbered);
                    swaplines(d, 6, 8);
                  },
                  1,
                  "vkn: FOOTER.ANS: the index file reads as an index that vkn did not write; "
                  "lines 6 and 8 may be swapped"});
  rows.push_back({"a numbered footer, lines 6 and 8 swapped, before any run",
                  [numbered](const scopedtempdir &d) {
                    copykit(d);
                    d.write("FOOTER.ANS", numbered);
                    swaplines(d, 6, 8);
                  },
                  1,
                  "vkn: FOOTER.ANS: the index file reads as an index that vkn did not write; "
                  "lines 6 and 8 may be swapped"});
  rows.push_back({"lines 8 and 9 swapped, a screen there",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    swaplines(d, 8, 9);
                  },
                  1,
                  "vkn: FOOTER.ANS: the screen file is no screen of vkn's; "
                  "lines 8 and 9 may be swapped"});
  rows.push_back({"lines 7 and 9 swapped, a screen there",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    swaplines(d, 7, 9);
                  },
                  1,
                  "vkn: HEADER.ANS: the screen file is no screen of vkn's; "
                  "lines 7 and 9 may be swapped"});
  rows.push_back({"lines 8 and 9 swapped, no screen yet",
                  [](const scopedtempdir &d) {
                    copykit(d);
                    swaplines(d, 8, 9);
                  },
                  1,
                  "vkn: FOOTER.ANS: the screen file is no screen of vkn's; "
                  "lines 8 and 9 may be swapped"});
  rows.push_back({"lines 6 and 9 swapped",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    swaplines(d, 6, 9);
                  },
                  1,
                  "vkn: QUOTE.ANS: the index file is a screen of vkn's, not an index; "
                  "lines 6 and 9 may be swapped, or, if line 6 is right, delete it: vkn "
                  "wrote it"});
  // two nodes, and node 1's screen path names node 2's configuration
  rows.push_back({"a screen path naming another node's configuration",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    d.write("NODE2.CFG", d.read("VKN.CFG"));
                    setconfigline(d, 9, "NODE2.CFG");
                  },
                  1,
                  "vkn: NODE2.CFG: the screen file is a configuration, "
                  "not a screen of vkn's"});
  rows.push_back({"an index path naming another node's configuration",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    d.write("NODE2.CFG", d.read("VKN.CFG"));
                    setconfigline(d, 6, "NODE2.CFG");
                  },
                  1,
                  "vkn: NODE2.CFG: the index file is a configuration, "
                  "not an index"});
  // the old screen's title stands after the old header, up to a MB
  // further than the new header's
  rows.push_back({"a header made shorter since the last run",
                  [](const scopedtempdir &d) {
                    copykit(d);
                    const std::string header = d.read("HEADER.ANS");
                    d.write("HEADER.ANS", std::string(600000, ' ') + header);
                    ASSERT_EQ(runvkn(d.path(), {}).status, 0);
                    d.write("HEADER.ANS", header);
                  },
                  0, ""});
  // a run looks through no more than a MB past twice the header for it
  rows.push_back({"a title bar further on than any header puts it",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    d.write("QUOTE.ANS", std::string(3 * screenbytes, 'x') + d.read("QUOTE.ANS"));
                  },
                  1,
                  "vkn: QUOTE.ANS: the screen file is no screen of vkn's; "
                  "delete it if it is to be replaced"});
  // the index edited by hand is one all the same
  rows.push_back({"an index edited by hand",
                  [](const scopedtempdir &d) {
                    ranonce(d);
                    d.write("QUOTES.IDX",
                            "34 quotes in the file\r\n5 shown last\r\nset by hand\r\n");
                  },
                  0, ""});
  return rows;
}

class Slips : public ::testing::TestWithParam<slipcase> {};

// vkn twice and a recount: every file but the index and the screen as it
// was, those still an index and a screen; and wherever vkn fails, vkncheck
// has said so with an error first, advising a recount or a deletion of no
// file but an index.
TEST_P(Slips, ReplaceNothingButTheirOwn) {
  const slipcase &c = GetParam();
  scopedtempdir dir;
  c.make(dir);
  const std::map<std::string, std::string> before = snapshot(dir);
  // the report's lines short, as checkin holds them
  checkin(dir);
  runoptions apart;
  apart.errorsapart = true;
  // the index as line 6 names it
  std::string indexpath;
  {
    std::istringstream cfg(dir.read("VKN.CFG"));
    std::string line;
    for (int n = 1; n <= 6; n++)
      std::getline(cfg, line);
    indexpath = line.substr(0, line.find(' '));
  }
  for (int run = 1; run <= 2; run++) {
    const processrun check = runvkn(dir.path(), {}, vkncheck());
    // advice to recount or delete a file is only ever about an index
    std::istringstream lines(check.output);
    for (std::string line; std::getline(lines, line);) {
      const bool finding = line.find(": error: ") != std::string::npos ||
                           line.find(": warning: ") != std::string::npos ||
                           line.find(": note: ") != std::string::npos;
      if (!finding || line.find("neither vkn nor vkncheck --recount") != std::string::npos ||
          (line.find("--recount") == std::string::npos && line.find("delete") == std::string::npos))
        continue;
      // an output of vkn's own named on the other output's line may go
      if ((line.find(" is vkn's index: ") != std::string::npos ||
           line.find(" is vkn's screen: ") != std::string::npos) &&
          line.find(", or delete it") != std::string::npos) {
        const std::size_t open = line.find('"'), close = line.find('"', open + 1);
        ASSERT_NE(close, std::string::npos) << line;
        const std::string bytes = dir.read(line.substr(open + 1, close - open - 1));
        EXPECT_TRUE(isindex(bytes) || holdstitlerow(bytes)) << line;
        continue;
      }
      const looks holds = lookat(dir.file(indexpath).c_str(), '%');
      EXPECT_TRUE(line.rfind(indexpath + ":", 0) == 0 &&
                  (holds == looks::index || holds == looks::nothing))
          << line;
    }
    processrun vkn = runvkn(dir.path(), {}, apart);
    // the C library's text mode on Windows
    vkn.errors.erase(std::remove(vkn.errors.begin(), vkn.errors.end(), '\r'), vkn.errors.end());
    ASSERT_TRUE(vkn.status == 0 || vkn.status == 1) << vkn.output;
    if (vkn.status != 0) {
      EXPECT_EQ(check.status, 1) << "run " << run << ": vkn failed after\n" << check.output
                                 << vkn.output;
    }
    if (run == 1 && c.status >= 0) {
      EXPECT_EQ(vkn.status, c.status) << vkn.output << vkn.errors;
    }
    if (run == 1 && !c.reason.empty()) {
      EXPECT_NE(vkn.errors.find(c.reason + "\n"), std::string::npos) << vkn.errors;
    }
  }
  const processrun recount = runvkn(dir.path(), {"--recount"}, vkncheck());
  const std::map<std::string, std::string> after = snapshot(dir);
  for (const auto &file : after) {
    const std::string &name = file.first, &bytes = file.second;
    const auto old = before.find(name);
    if (old != before.end() && old->second == bytes)
      continue;
    if (name == "QUOTES.IDX")
      EXPECT_TRUE(isindex(bytes)) << name << " is no index:\n" << bytes;
    else if (name == "QUOTE.ANS")
      EXPECT_TRUE(holdstitlerow(bytes)) << name << " is no screen";
    else
      ADD_FAILURE() << name << (old == before.end() ? " was made" : " was changed")
                    << "\nrecount: " << recount.output;
  }
  for (const auto &file : before)
    EXPECT_EQ(after.count(file.first), 1u) << file.first << " is gone";
}

INSTANTIATE_TEST_SUITE_P(Orders, Slips, ::testing::ValuesIn(slips()),
                         [](const ::testing::TestParamInfo<slipcase> &info) {
                           std::string name;
                           for (char c : info.param.name)
                             if (std::isalnum(static_cast<unsigned char>(c)))
                               name += c;
                           return name;
                         });

// What a run takes a file for, by the rule of vkn.1: the edges of each
// kind, the hand-edited index among them.
TEST(Looks, WhatAFileHolds) {
  const std::string made = "34   Number of quote in file\r\n0   Last quote read\r\n";
  const std::string updated = "   34   Number of quote in file\r\n    1   Last quote read\r\n";
  // an index of n bytes in all, CRs counted
  auto sized = [](std::size_t n) {
    const std::string tail = "\r\n5\r\n";
    return "34 " + std::string(n - 3 - tail.size(), 'x') + tail;
  };
  std::string cfg;
  {
    scopedtempdir example;
    copykit(example);
    cfg = example.read("VKN.CFG");
  }
  const std::string block(128 * 1024, 'h');
  struct {
    const char *what;
    std::string bytes;
    char separator;
    long most;
    looks holds;
  } cases[] = {
      {"empty", "", '%', indexbytes, looks::nothing},
      {"as vkn makes it", made, '%', indexbytes, looks::index},
      {"as vkn updates it", updated, '%', indexbytes, looks::index},
      {"updated, the separator a space", updated, ' ', indexbytes, looks::index},
      {"made, the separator a digit", made, '3', indexbytes, looks::index},
      {"made, the separator the line end", made, '\n', indexbytes, looks::index},
      {"by hand, with notes", "34 quotes\r\n5 shown\r\nset by hand\r\nin May\r\n", '%',
       indexbytes, looks::index},
      {"by hand, a note longer than a piece", "34 quotes\r\n5 shown\r\n" + std::string(300, 'n') +
       "\r\nin May\r\n", '%', indexbytes, looks::index},
      {"by hand, blank lines around", "\n\n34\n 5\n\n  \t\n\n", '%', indexbytes, looks::index},
      {"a tab after a number", "34\t\n5\n", '%', indexbytes, looks::index},
      {"three more lines", "34\n5\na\nb\nc\n", '%', indexbytes, looks::text},
      {"a separator line after line 2", "34\n5\n%\n", '%', indexbytes, looks::quotes},
      {"a blank line, the separator the line end", made + "\n", '\n', indexbytes, looks::quotes},
      {"lines of digits, then quotes", digits, '%', indexbytes, looks::quotes},
      {"a quote of one line", "12 Angry Men\n%\n", '%', indexbytes, looks::quotes},
      {"no number", "abc\n", '%', indexbytes, looks::unreadable},
      {"the example configuration", cfg, '%', indexbytes, looks::configuration},
      {"another separator's configuration", cfg, '#', indexbytes, looks::configuration},
      {"ANSI art", "\x1b[0m\x1b[2JART\r\n", '%', indexbytes, looks::art},
      {"a NUL", "34\n5\n" + std::string(1, '\0'), '%', indexbytes, looks::art},
      {"4096 bytes", sized(4096), '%', indexbytes, looks::index},
      {"4097 bytes", sized(4097), '%', indexbytes, looks::large},
      {"past a Ctrl-Z", "34\n5\n\x1a" + std::string(9000, '\x1b'), '%', indexbytes, looks::index},
      {"a screen", oldscreen(), '%', indexbytes, looks::screen},
      {"a screen with a long header, its first bytes", oldscreen(block), '%', indexbytes, looks::large},
      {"a screen with a long header", oldscreen(block), '%', screenbytes, looks::screen},
      {"the title across two blocks", oldscreen(block.substr(0, block.size() - 26)), '%', screenbytes,
       looks::screen},
      {"the title begun twice", "\x1b[K Velk\x1b[K Velkarin 2.0", '%', screenbytes, looks::screen},
      {"the title cut", "\x1b[K Velkarin 2.", '%', screenbytes, looks::art},
      {"the title past the bytes looked at", std::string(screenbytes + 200000, 'h') +
       oldscreen(""), '%', screenbytes, looks::large},
      {"plain text past 4096 bytes", std::string(5000, 'x'), '%', screenbytes, looks::large},
  };
  for (const auto &c : cases) {
    scopedtempdir dir;
    dir.write("FILE", c.bytes);
    EXPECT_EQ(static_cast<int>(lookat(dir.file("FILE").c_str(), c.separator, c.most)),
              static_cast<int>(c.holds))
        << c.what;
  }
}

}  // namespace
