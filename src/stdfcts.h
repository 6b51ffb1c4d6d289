#ifndef VKN_STDFCTS_H
#define VKN_STDFCTS_H

// The support module: the fatal check and its report, the heap wrappers,
// and the colour translation of the screen file.

#include <cstdint>

// The report texts of error codes 1 to 9; code 0 is the caller's own.
// Every stage of vkn reports with code 0 and a text of its own, so no run
// reaches the table; it stays as the fatal report's part, which gives each
// code its text (tests/fatal_test.cpp holds it to that).
extern const char *const err[10];

// Writes the fatal report in light gray, discards the outputs still open
// (the old files stay), lets go of the lock held and ends the process with
// status 1. When a call to
// the system failed the file operation that the check stopped at, the
// system's reason also goes to standard error, as "vkn: FILE: REASON" (see
// writereason).
[[noreturn]] void fatalreport(const char *fctname, std::int16_t errorcode,
                              const char *errortext);

// The program named in the fatal report's line on standard error; nullptr
// leaves the line to the caller, to give with writereason when it likes.
extern const char *reasonprogram;
// "program: FILE: REASON" on standard error for the file operation that
// failed last, when a call to the system failed it; nothing otherwise. The
// line is escaped as printabletext does it (textformat.h): a path's
// control bytes never reach the terminal.
void writereason(const char *program);
// The same on standard output, for when standard error may not be written.
void writereasonoutput(const char *program);

// The end of a program's run that would end with status: what standard
// output still holds pushed out (consolefinish). When any of what went
// there was lost, or failed is the error code of a write of the program's
// own that failed (writestandard's; 0: none), "program: write error:
// REASON" on standard error, as every tool says it at its end, and 1 in
// the place of a status of 0.
int endoutput(const char *program, int status, long failed = 0);

// The tests and vkncheck run the stages inside their own process: a hook of
// theirs takes the end of the run in the place of the process's end (it
// throws there); nullptr gives the process's end back. Returns the hook it
// replaces.
void (*fatalhook(void (*hook)(int status)))(int status);

// The program's own check, not the standard macro: the name is kept, and the
// parentheses stop a macro of that name from expanding. Inline, since it
// guards every line read.
inline void (assert)(int condition, const char *fctname, std::int16_t errorcode,
                     const char *errortext) {
  if (!condition)
    fatalreport(fctname, errorcode, errortext);
}

// The support module's heap wrappers: a block of nbytes, or nullptr when
// there is none (reporting nothing), and its return. No routine of the run
// calls them, since a run keeps to fixed buffers; they stay as the module's
// one way to take memory, for code that checks the null itself.
void *getheap(std::uint32_t nbytes);
void freeheap(void *heapptr);

// ansicolor's reports of a colour out of range, which the checker quotes
// from here (with vknstop's of the stages, vknfcts.h).
namespace vknstop {
inline constexpr const char *badforeground = "Invalid foreground color code";
inline constexpr const char *badbackground = "Invalid background color code";
}  // namespace vknstop

// The routine name ansicolor's fatal reports give.
inline constexpr char ansicolorname[] = "ansicolor";

// Translates a text colour (0-15) and a background (0-7) into ANSI
// intensity, foreground and background; a code out of range ends the run.
void ansicolor(std::int16_t fore, std::int16_t back, std::int16_t *ansbold,
               std::int16_t *ansfore, std::int16_t *ansback);

#endif
