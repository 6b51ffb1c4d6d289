// The calendar seconds of DOS's clock against the C library's.
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "system.h"

namespace {

std::time_t utc(std::tm *t) {
#if defined(_WIN32)
  return _mkgmtime(t);
#else
  return timegm(t);
#endif
}

// DOS's date and time become the seconds the C library gives the same
// moment: the random quote's seed is the same on every build.
TEST(Calendar, SecondsAsTheCLibraryCountsThem) {
  std::mt19937 random(20);
  // DOS's years 1980 to 2105, as far as this C library's time_t goes
  const unsigned years = sizeof(std::time_t) > 4 ? 126 : 58;
  for (int i = 0; i < 2000; i++) {
    std::tm t = {};
    t.tm_year = 80 + static_cast<int>(random() % years);
    t.tm_mon = static_cast<int>(random() % 12);
    t.tm_mday = 1 + static_cast<int>(random() % 28);
    t.tm_hour = static_cast<int>(random() % 24);
    t.tm_min = static_cast<int>(random() % 60);
    t.tm_sec = static_cast<int>(random() % 60);
    // the last days of February and of the other months too
    if (i % 4 == 0)
      t.tm_mday = t.tm_mon == 1 ? 28 + (t.tm_year % 4 == 0 && t.tm_year != 200) : 30;
    std::tm copy = t;
    std::uint32_t expected = static_cast<std::uint32_t>(utc(&copy));
    EXPECT_EQ(civilseconds(static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                           static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                           static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec)),
              expected)
        << t.tm_year + 1900 << "-" << t.tm_mon + 1 << "-" << t.tm_mday;
  }
}

}  // namespace
