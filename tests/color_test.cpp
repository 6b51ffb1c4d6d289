#include <gtest/gtest.h>

#include "stdfcts.h"
#include "testutil.h"

namespace {

TEST(Colors, TranslatesEveryCode) {
  const int fores[16][2] = {{0, 30}, {0, 34}, {0, 32}, {0, 36}, {0, 31}, {0, 35},
                            {0, 33}, {0, 37}, {1, 30}, {1, 34}, {1, 32}, {1, 36},
                            {1, 31}, {1, 35}, {1, 33}, {1, 37}};
  const int backs[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (std::int16_t fore = 0; fore < 16; fore++) {
    for (std::int16_t back = 0; back < 8; back++) {
      std::int16_t bold = -1, ansfore = -1, ansback = -1;
      ansicolor(fore, back, &bold, &ansfore, &ansback);
      EXPECT_EQ(bold, fores[fore][0]);
      EXPECT_EQ(ansfore, fores[fore][1]);
      EXPECT_EQ(ansback, backs[back]);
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
