/*
 * Turns failures into text and an exit status. A failed check goes through fatalreport, which
 * writes to the console, adds the system's reason from the file layer's last fault, drops
 * unfinished outputs and locks, and then ends the run. A run that gets to its end calls endoutput
 * instead, which reports lost standard output. Both share writeline for the escaped reason line.
 * The heap wrappers and the colour translation stand apart from this.
 */
#include "stdfcts.h"

#include <cstring>

#include "console.h"
#include "fileio.h"
#include "pctext.h"
#include "system.h"
#include "textformat.h"

const char *const err[10] = {
    "",
    "Not enough memory to instantiate a class on the heap.",
    "Not enough memory to create a struct on the heap.",
    "Not enough memory to allocate the requested amount of bytes.",
    "Out of memory.",
    "File not found.",
    "Path not found.",
    "File access denied.",
    "Input/Output error.",
    "Unrecoverable fatal error.",
};

const char *reasonprogram = "vkn";

namespace {

// "program: what: REASON" for the system's error code on standard error,
// one line, escaped: what may be a path of the kit's, and the reason may
// hold another. Written a piece at a time, so that the escaped line takes
// no buffer four times the size of the line.
void writeline(const char *program, const char *what, long code,
               void (*write)(const char *) = writeerror) {
  char reason[256];
  faultreason(code, reason, sizeof reason);
  // The 16 spare bytes hold the program's name and the two separators: "vkncheck" takes 8 + 4. A
  // line that still does not fit is dropped whole, since formattext then returns -1.
  char line[faultpathsize + sizeof reason + 16];
  const int length = formattext(line, sizeof line, "%s: %s: %s", program, what, reason);
  if (length < 0)
    return;
  const char *left = line;
  std::size_t size = static_cast<std::size_t>(length);
  char piece[128];
  // Room of 127 gives at most 126 characters and a NUL, so the last piece can still take the line
  // end at 126 and a new NUL at 127. The widest escape is 4 bytes, so each pass takes something
  // and the loop ends.
  do {
    // a byte kept for the line's end
    const std::size_t taken = printabletext(piece, sizeof piece - 1, left, size);
    left += taken;
    size -= taken;
    if (size == 0) {
      const std::size_t end = std::strlen(piece);
      piece[end] = '\n';
      piece[end + 1] = 0;
    }
    write(piece);
  } while (size > 0);
}

}  // namespace

void writereason(const char *program) {
  const filefault &fault = lastfault();
  if (fault.code != 0)
    writeline(program, fault.path, fault.code);
}

#if !defined(VKN_DOS)
void writereasonoutput(const char *program) {
  const filefault &fault = lastfault();
  if (fault.code != 0)
    writeline(program, fault.path, fault.code, [](const char *text) { writestandard(text); });
}
#endif

int endoutput(const char *program, int status, long failed) {
  long code = 0;
  // Called even when failed is set, so that held output is still pushed out; failed then replaces
  // its code.
  const bool whole = consolefinish(&code);
  if (failed != 0)
    code = failed;
  else if (whole)
    return status;
  writeline(program, "write error", code);
  // A status of 2 stays 2; only 0 becomes 1.
  return status != 0 ? status : 1;
}

namespace {

void (*endhook)(int status) = nullptr;

}  // namespace

void fatalreport(const char *fctname, std::int16_t errorcode,
                 const char *errortext) {
  textbackground(0);
  textcolor(7);
  cputs("\r\nA fatal error as occured !\r\n\n");
  if (fctname != nullptr)
    cprintf("Error reported in function: %s\r\n", fctname);
  if (errorcode == 0 && errortext != nullptr)
    cprintf("Error reported by function: %s\r\n", errortext);
  if (errorcode >= 1 && errorcode <= 9)
    cprintf("Error reported by function: %s\r\n", err[errorcode]);
  // Code 12 or -1 lands here, as err has no entry for it.
  if (errorcode < 0 || errorcode > 9)
    cputs("Error reported by function: Undefined\r\n");
  if (reasonprogram != nullptr)
    writereason(reasonprogram);
  discardoutputs();
  releaselocks();
  // A hook that throws leaves from here, with outputs and locks already dealt with; one that
  // returns falls through to the process's end.
  if (endhook != nullptr)
    endhook(1);
  endprocess(1);
}

void (*fatalhook(void (*hook)(int status)))(int status) {
  void (*replaced)(int) = endhook;
  endhook = hook;
  return replaced;
}

void *getheap(std::uint32_t nbytes) { return systemheap(nbytes); }

void freeheap(void *heapptr) { systemfree(heapptr); }

// Each check comes before its lookup, because the tables leave the range to their caller.
void ansicolor(std::int16_t fore, std::int16_t back, std::int16_t *ansbold,
               std::int16_t *ansfore, std::int16_t *ansback) {
  (assert)(fore >= 0 && fore <= 15, ansicolorname, 0, vknstop::badforeground);
  const ansiforeground f = ansifore(fore);
  *ansbold = f.bold;
  *ansfore = f.fore;
  (assert)(back >= 0 && back <= 7, ansicolorname, 0, vknstop::badbackground);
  *ansback = ansiback(back);
}
