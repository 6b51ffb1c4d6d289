#ifndef VKN_SYSTEM_H
#define VKN_SYSTEM_H

#include <cstdint>

// The clock, the heap, the environment, the program's own texts and the
// end of the process, one source file per platform: system-hosted.cpp
// (POSIX and Windows) and system-dos.cpp.

// The calendar time in seconds, its low 32 bits.
std::uint32_t calendarseconds();
// The same for a date and time of the Gregorian calendar, 1970 to 2105,
// for a clock that keeps only those (DOS's): system-calendar.cpp.
std::uint32_t civilseconds(unsigned year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second);

// A heap block, or nullptr; the DOS build has no heap and always says none.
void *systemheap(std::uint32_t nbytes);
void systemfree(void *block);

// An environment variable's value, nullptr when it is not set (always on
// DOS, where the tool's conventions take none).
const char *environment(const char *name);

// Opens each of standard input, output and error that the process was
// started without on the null device, so that no file the run opens takes
// its number and no report is written into it; a write to a pipe that
// nobody reads any more then fails, where it would end the process.
void readystandard();

// Writes text of the program's own (LF line ends) to standard output, or to
// standard error: as it is on POSIX and Windows, with CR LF line ends on
// DOS. writestandard gives 0 when all of it went out, else the system's
// error code (as the file layer's systemerror gives it).
long writestandard(const char *text);
void writeerror(const char *text);

// The end of vkn's --help, as this platform's users write a path that looks
// like an option and find the manuals.
extern const char helpnotes[];

// Milliseconds a write to a stream (a pipe, a FIFO, a terminal) waits for a
// reader that takes nothing, the transcript's and the screen's alike.
const int streamwait = 5000;

// Waits until descriptor fd takes a write; false, with ETIME in errno,
// once it has taken nothing for streamwait (POSIX; elsewhere always true).
// progress, when given, tells what the stream still holds unread, so that
// a reader that takes a little at a time is waited for.
bool awaitstream(int fd, long (*progress)(int fd) = nullptr);

// Grows the stack by about bytes now (at most half of what the system
// allows it), so that no later call needs memory for it: where the system
// refuses (a limit of the address space), the process ends at once with
// "PROGRAM: out of memory" on standard error and status 1, before it has
// done anything. POSIX; on Windows the stack is set aside whole at the
// start and this does nothing (vkncheck, its one caller, has no DOS build).
void growstack(const char *program, unsigned long bytes);

// Ends the process with status, by the platform's normal exit.
[[noreturn]] void endprocess(int status);

#endif
