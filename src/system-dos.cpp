#include "doscalls.h"
#include "system.h"

// DOS has no man: the guide is the text beside VKN.COM in every build.
const char helpnotes[] =
    "A configuration file named like an option is given as .\\--help.\n"
    "More: VKNDOS.TXT, the guide beside VKN.COM.\n";

// DOS keeps local time and knows no time zone: seconds since 1970 of the
// local clock.
std::uint32_t calendarseconds() {
  dos::datetime t = dos::now();
  return civilseconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// everything lies in the program's one segment: there is no heap to give
void *systemheap(std::uint32_t) { return nullptr; }

void systemfree(void *) {}

const char *environment(const char *) { return nullptr; }

// DOS gives the lowest free handle to the next open.
void readystandard() {
  for (unsigned handle = dos::standardinput; handle <= dos::standarderror; handle++) {
    unsigned info, opened;
    if (dos::deviceinfo(handle, &info) == dos::invalidhandle)
      dos::open("NUL", dos::forreadwrite, &opened);
  }
}

namespace {

// Text with DOS's CR LF line ends; 0, or the error code of the write that
// failed or was cut short.
unsigned writelines(unsigned handle, const char *text) {
  for (const char *p = text; *p != 0;) {
    const char *end = p;
    while (*end != 0 && *end != '\n')
      end++;
    unsigned size = static_cast<unsigned>(end - p);
    unsigned done;
    if (size > 0 && dos::write(handle, p, size, &done) != 0)
      return dos::lasterror();
    if (size > 0 && done != size)
      return dos::diskfull;
    if (*end == 0)
      break;
    if (dos::write(handle, "\r\n", 2, &done) != 0)
      return dos::lasterror();
    if (done != 2)
      return dos::diskfull;
    p = end + 1;
  }
  return 0;
}

}  // namespace

long writestandard(const char *text) { return writelines(dos::standardoutput, text); }

void writeerror(const char *text) { writelines(dos::standarderror, text); }

// DOS closes the program's handles, which writes out their buffers
void endprocess(int status) { dos::exit(status); }
