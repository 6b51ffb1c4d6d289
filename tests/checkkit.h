#ifndef VKN_CHECKKIT_H
#define VKN_CHECKKIT_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "check.h"
#include "testutil.h"

// The checker's tests, one file a room: the broken kits each room finds
// fault with, gathered into one table by check_kits_test.cpp, and what
// they share to look at a kit's report.

// What vkn does with a kit over a round of runs, quote after quote:
// passeson, it shows every quote, and with them a sequence that acts on
// the caller's terminal unseen; fitsnoblock, it shows every quote, on a
// screen that no block fits.
enum vkndoes { stops, showsevery, leavesunshown, passeson, fitsnoblock };

struct brokenkit {
  const char *what;
  std::function<void(const scopedtempdir &)> change;
  std::string where;  // FILE or FILE:LINE of the finding
  finding::level kind;
  std::string text;  // a part of its text
  vkndoes does;
  // no fault: no finding at where holds text
  bool none = false;
};

void PrintTo(const brokenkit &k, std::ostream *os);

// Each room's rows of the table, in its own file.
std::vector<brokenkit> configkits();    // check_config_test.cpp
std::vector<brokenkit> outputkits();    // check_outputs_test.cpp
std::vector<brokenkit> quotekits();     // check_quotes_test.cpp
std::vector<brokenkit> geometrykits();  // check_geometry_test.cpp
std::vector<brokenkit> terminalkits();  // check_terminal_test.cpp

// A new quote file, with no index: the next run counts it.
void quotefile(const scopedtempdir &d, const std::string &text);

// A finding's place, as FILE or FILE:LINE.
std::string where(const finding &f);

// The findings of one kind, each as FILE:LINE: TEXT.
std::vector<std::string> findingsof(const checkreport &report, const std::string &type);

// The longest line a report may hold, its fix included, where the kit's
// paths are short.
const std::size_t mostline = 160;

// The lines of report's text (formatreport) longer than mostline, each
// measured with folder, the kit's, taken out where the text names it, as
// ".", and with every quoted text of more than 40 characters taken out (a
// path the sysop gives that is itself long may make a line longer; vkn's
// own reports are shorter).
std::vector<std::string> longlines(const checkreport &report, const std::string &folder);

// The report on the kit in dir, checked from inside it: every line of its
// text is at most mostline characters long (longlines), or the test fails.
checkreport checkin(const scopedtempdir &dir);

// The same check on a report made otherwise of the kit in folder.
void expectshortlines(const checkreport &report, const std::string &folder);

#endif
