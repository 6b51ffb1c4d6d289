#ifndef VKN_FILESYS_H
#define VKN_FILESYS_H

#include <cstddef>
#include <cstdint>

// outputspot: fileio.h
struct outputspot;

// What the text files need of the file system, one source file per
// platform: fileio-posix.cpp, fileio-win32.cpp and fileio-dos.cpp.

// An open file of the platform: a file descriptor, a DOS handle; nofile is
// none.
typedef std::intptr_t filehandle;
const filehandle nofile = -1;

// What a file that is opened is; unknown when it cannot be told.
enum class nodekind { regular, nulldevice, folder, fifo, socket, device, unknown };

// Opens path for reading without waiting on it (a FIFO with no writer, a
// line with no caller), and tells in *kind what it is; nofile when it
// cannot be opened or names a folder, with *missing telling that nothing
// has that name. Only a regular file and the null device are opened: any
// other kind is refused as nofile, where it can be told before the open
// (on POSIX) without opening it.
filehandle openinput(const char *path, bool *missing, nodekind *kind);
// The same for the file at an output's resolved spot, never through a link:
// a regular file alone.
filehandle openinputat(const outputspot &at, bool *missing, nodekind *kind);
// Reads up to size bytes into buffer: how many, 0 at the end of the file,
// -1 when the read fails.
long readinput(filehandle file, char *buffer, std::size_t size);
// Opens path for writing in place (a device, a FIFO, a stream that a link
// into /dev or /proc leads to); on POSIX at its end and without emptying
// it, so the stream is written as it is, and the run's own standard output
// or error, when it is a file, through that descriptor, at the place the
// console's writes go on from. A FIFO that nothing reads, and a socket, are
// not waited on: nofile, with *kind telling so.
filehandle openinplace(const char *path, nodekind *kind);
// The same at a resolved spot; followlink for a stream link, which leads
// to the stream it stands for.
filehandle openinplace(const outputspot &at, bool followlink, nodekind *kind);
// Writes all of data; false when any of it could not be written.
bool writeoutput(filehandle file, const char *data, std::size_t size);
// Closes file; false when the close reports a failure.
bool closefile(filehandle file);
// Deletes the file at path.
bool removefile(const char *path);

// How a new file takes path's place. A symbolic link is followed, through
// chains and relative links, to the file it leads to; target receives that
// file's path (path itself when it is no link). A regular file, or nothing
// yet at path, is replaced by rename (mode gets the permissions the new file
// gets); a device and a FIFO are written in place at path, and so is
// whatever a stream link leads to (streamlink: /dev/stdout, /dev/fd/N,
// /proc/self/fd/N), target being the stream link; a link that leads to
// nothing is left alone (dangling), and so is what cannot be told (a
// failing stat, a loop of links, a target too long).
// planted: a link that another user made in a sticky folder that others
// may write in, which is not followed (as the kernel's protected_symlinks
// does not), nor is the path it is on.
enum class place { byrename, inplace, streamlink, dangling, planted, unknown };
place placement(const char *path, char *target, unsigned *mode);

// placement's answer for path, with the spot (outputspot, fileio.h) of what
// is replaced or written in place; planted, dangling and unknown have none.
place resolveoutput(const char *path, outputspot *at, unsigned *mode);
void releasespot(outputspot *at);

#if !defined(_WIN32) && !defined(VKN_DOS)
// A stream link, which leads to a stream of the process that opens it, is
// a link on the file system mounted at /dev or /proc, where that is one of
// its own: in a chroot whose /dev is a plain folder of the root's file
// system, its links are links like any other. A test stands other folders
// in for "/", "/dev" and "/proc".
void streamfolders(const char *root, const char *dev, const char *proc);
#endif

// Makes a write that passes a file-size limit fail instead of ending the
// process.
void preparewrites();

// The temporary names, different at every call: on POSIX and Windows
// target, the mark ".vkn~", six letters and digits and "~" (fileio-names.cpp);
// on DOS an 8.3 name beside target. istemporary tells whether name, in
// target's folder, is one of them for the file called base.
void temporaryname(const char *target, char *name);
#if !defined(VKN_DOS)
// The folder part of path, up to and including its last separator, into
// folder ("" for a bare name), and its name; false when it does not fit.
bool splitname(const char *path, char *folder, const char **name);
#endif
bool istemporary(const char *name, const char *base, bool anycase);

struct fileid;
// Whether the file at path is one of keep, by identity (fileio.cpp).
bool keptfile(const char *path, const fileid *keep, int keeps);
// Removes what runs that died left of their temporary files for the
// outputs at each spot, never a file that a running one still writes, nor
// one of the keep files (the run's inputs).
void removedeadtemporaries(const outputspot *spots, int count, const fileid *keep, int keeps);

// A new, empty file beside the output at its spot under a temporary name
// of its own (into name, in the spot's folder), open for binary writing,
// held by this run so that no other run takes it for a leftover; nofile
// when none can be made. It gets the old file's owner, mode and, where
// the platform has them, its access lists and attributes.
filehandle createtemporary(const outputspot &at, unsigned mode, char *name);
// Deletes the temporary file name of the spot's folder.
bool removetemporary(const outputspot &at, const char *name);

// Keeps the hold on file's temporary name past its close, until
// releasetemporary: kept, or -1 when there is none to keep.
std::intptr_t keeptemporary(filehandle file);
void releasetemporary(std::intptr_t kept);

// Forces what was written to file onto the disk.
bool syncfile(filehandle file);

// Puts the file from (a name of the spot's folder) in the place of the
// output at the spot, replacing it in one step; kept is the hold on from
// (keeptemporary's, or -1), which a platform may rename it by.
bool replacefile(std::intptr_t kept, const outputspot &at, const char *from);

// Makes the rename that put the output in place durable: syncs its folder.
bool syncfolder(const outputspot &at);

// The lock of filelock, one try at a time. Opens the file that carries
// it; false when there is none. openfolderlock opens the folder that
// holds an output's spot for it, where the platform locks folders.
bool openlock(const char *path, std::intptr_t *handle);
bool openfolderlock(const outputspot &at, std::intptr_t *handle);
// One try at taking it; none: the file system keeps no locks.
enum class lockstate { held, busy, none };
lockstate trylock(std::intptr_t handle);
void closelock(std::intptr_t handle);
// Waits that many milliseconds.
void waitfor(unsigned milliseconds);

// A file's identity, the same for every name of one file: the device and
// the inode on POSIX, the volume's serial number and the file index on
// Windows, the canonical name on DOS.
struct fileid {
#if defined(VKN_DOS)
  char name[128];
#else
  std::uint64_t volume;
  std::uint64_t index;
#endif
};
// The identity of the file at path, links followed; false when it cannot
// be told. On POSIX and Windows that includes a name nothing has yet; DOS
// gives the canonical name of any path.
bool identify(const char *path, fileid *id);
bool sameid(const fileid &a, const fileid &b);
// The identity of what is at the spot now, no link followed, of an open
// file (a filehandle: not told on Windows, where it is the C library's
// descriptor) and of a hold (the lock's file, keeptemporary's hold: a
// descriptor on POSIX, Windows's own handle); false when it cannot be
// told (nothing there, or DOS).
bool identifyspot(const outputspot &at, fileid *id);
bool identifyopen(std::intptr_t handle, fileid *id);
bool identifyheld(std::intptr_t hold, fileid *id);
// The identity of the regular file that standard output (1) or error (2)
// goes to; false for anything else, and on Windows and DOS.
bool identifystream(int stream, fileid *id);
// An open file held for the rest of the run, moved (on POSIX) to a number
// above those a caller names as /dev/fd/N, which would else find it there.
filehandle keepaside(filehandle file);
// The identity of the regular file that an output written in place at path
// leads to (a stream of the run's own sent to a file, /dev/stdin read from
// one); false when it leads to none (a device, a FIFO). DOS and Windows
// write only devices in place.
#if defined(VKN_DOS) || defined(_WIN32)
inline bool identifyinplace(const char *, fileid *) { return false; }
#else
bool identifyinplace(const char *path, fileid *id);
#endif

// The error code of the latest failed call to the system, and its text.
long systemerror();
void systemreason(long code, char *text, std::size_t size);

#endif
