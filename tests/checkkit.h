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

// The report on the kit in dir, checked from inside it.
checkreport checkin(const scopedtempdir &dir);

#endif
