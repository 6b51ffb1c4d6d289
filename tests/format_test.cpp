#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "textformat.h"

namespace {

// The C library's printf is the oracle: every text the program formats
// must come out as it would have made it.
TEST(Format, AsPrintfMakesIt) {
  char ours[64];
  char theirs[64];
#define SAME(...)                                                   \
  do {                                                              \
    int n = formattext(ours, sizeof ours, __VA_ARGS__);             \
    int m = std::snprintf(theirs, sizeof theirs, __VA_ARGS__);      \
    EXPECT_EQ(n, m) << #__VA_ARGS__;                                \
    EXPECT_STREQ(ours, theirs) << #__VA_ARGS__;                     \
  } while (0)
  SAME("%5d   Number of quote in file\n%5d   Last quote read\n", 12, 1);
  SAME("%d   Number of quote in file\n0   Last quote read\n", 32767);
  SAME("\x1b[%d;%d;%dm", 1, 37, 44);
  SAME("\x1b[%d;0H", -4);
  SAME("%5d|%5d|%5d", -32768, 123456, 0);
  SAME("%d %d", INT_MIN, INT_MAX);
  SAME("%ld %u", LONG_MIN, UINT_MAX);
  SAME("%-6s|%6s|%s|%c%c", "ab", "cd", "", 'x', 0x1b);
  SAME("100%% of %s", "quotes");
  SAME("%*d|%*d|%*s", 5, 12, -4, 3, 0, "x");
#undef SAME
}

TEST(Format, TooLongOrUnknownIsRefused) {
  char text[8];
  EXPECT_EQ(formattext(text, sizeof text, "%s", "1234567"), 7);
  EXPECT_EQ(formattext(text, sizeof text, "%s", "12345678"), -1);
  EXPECT_STREQ(text, "1234567");  // what fits, still ended
  EXPECT_EQ(formattext(text, sizeof text, "%5d", 123), 5);
  EXPECT_EQ(formattext(text, sizeof text, "%x", 1), -1);
  // refused, with what came before it ended, as the console writes it
  EXPECT_EQ(formattext(text, sizeof text, "ab%lu", 1ul), -1);
  EXPECT_STREQ(text, "ab");
}

}  // namespace
