// ansicolor for every code and out of range.
#include <gtest/gtest.h>

#include "stdfcts.h"
#include "testutil.h"

namespace {

// The PC's text attribute holds blue in bit 0, green in bit 1, red in bit 2
// and intensity in bit 3; ANSI numbers its eight colours with red in bit 0
// and blue in bit 2, and shows intensity as bold.
int ansicolour(int pccolour) {
  return ((pccolour & 1) << 2) | (pccolour & 2) | ((pccolour & 4) >> 2);
}

TEST(Colors, TranslatesEveryCode) {
  for (std::int16_t fore = 0; fore < 16; fore++) {
    for (std::int16_t back = 0; back < 8; back++) {
      std::int16_t bold = -1, ansfore = -1, ansback = -1;
      ansicolor(fore, back, &bold, &ansfore, &ansback);
      EXPECT_EQ(bold, fore >> 3) << "text colour " << fore;
      EXPECT_EQ(ansfore, 30 + ansicolour(fore & 7)) << "text colour " << fore;
      EXPECT_EQ(ansback, 40 + ansicolour(back)) << "background " << back;
    }
  }
}

TEST(Colors, OutOfRangeCodesAreFatal) {
  struct {
    std::int16_t fore;
    std::int16_t back;
    const char *message;
  } cases[] = {
      {16, 0, "Invalid foreground color code"},
      {-1, 0, "Invalid foreground color code"},
      {16, 8, "Invalid foreground color code"},
      {7, 8, "Invalid background color code"},
      {7, -1, "Invalid background color code"},
      {32767, -32768, "Invalid foreground color code"},
  };
  for (const auto &c : cases) {
    std::int16_t bold, fore, back;
    consolerun run = capture([&] { ansicolor(c.fore, c.back, &bold, &fore, &back); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.transcript, fatalreport("ansicolor", c.message));
  }
}

}  // namespace
