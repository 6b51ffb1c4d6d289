/*
 * Converts a date and time, with no zone applied, to seconds since 1970.
 */
#include "system.h"

namespace {

bool leapyear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::uint32_t civilseconds(unsigned year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second) {
  static const unsigned short before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  std::uint32_t days = 0;
  for (unsigned y = 1970; y < year; y++)
    days += leapyear(y) ? 366 : 365;
  if (month < 1 || month > 12)
    month = 1;
  // For 1 March 2024: 59 days, 1 for the leap day and 0 for the day make 60.
  days += before[month - 1] + (month > 2 && leapyear(year) ? 1 : 0) + day - 1;
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}
