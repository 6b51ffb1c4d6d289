#include "doscalls.h"
#include "system.h"

namespace {

bool leapyear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// DOS keeps local time and knows no time zone: seconds since 1970 of the
// local clock.
std::uint32_t calendarseconds() {
  static const unsigned short before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  dos::datetime t = dos::now();
  std::uint32_t days = 0;
  for (unsigned year = 1970; year < t.year; year++)
    days += leapyear(year) ? 366 : 365;
  unsigned month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  days += before[month - 1] + (month > 2 && leapyear(t.year) ? 1 : 0) + t.day - 1;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

// everything lies in the program's one segment: there is no heap to give
void *systemheap(std::uint32_t) { return nullptr; }

void systemfree(void *) {}

const char *environment(const char *) { return nullptr; }

namespace {

// Text with DOS's CR LF line ends; false when a write fails or is short.
bool writelines(unsigned handle, const char *text) {
  for (const char *p = text; *p != 0;) {
    const char *end = p;
    while (*end != 0 && *end != '\n')
      end++;
    unsigned size = static_cast<unsigned>(end - p);
    unsigned done;
    if (size > 0 && (dos::write(handle, p, size, &done) != 0 || done != size))
      return false;
    if (*end == 0)
      break;
    if (dos::write(handle, "\r\n", 2, &done) != 0 || done != 2)
      return false;
    p = end + 1;
  }
  return true;
}

}  // namespace

bool writestandard(const char *text) { return writelines(dos::standardoutput, text); }

void writeerror(const char *text) { writelines(dos::standarderror, text); }

// DOS closes the program's handles, which writes out their buffers
void endprocess(int status) { dos::exit(status); }
