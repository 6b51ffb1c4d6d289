#ifndef VKN_FILESYS_H
#define VKN_FILESYS_H

#include <cstdio>
#include <string>

// What the text files need of the file system, one source file per
// platform: fileio-posix.cpp and fileio-win32.cpp.

// How a new file takes path's place: by rename, when path names a regular
// file or nothing yet (mode gets the permissions the new file gets); in
// place, for a device or a link; or not at all, when what path names
// cannot be told (a failing stat).
enum class place { byrename, inplace, unknown };
place placement(const char *path, unsigned *mode);

// A new, empty file beside target under a name of its own (target plus a
// suffix), open for binary writing; nullptr when none can be made.
std::FILE *createtemporary(const std::string &target, unsigned mode, std::string *name);

// Forces what was written to file onto the disk.
bool syncfile(std::FILE *file);

// Puts the file from in the place of to, replacing it in one step.
bool replacefile(const char *from, const char *to);

// Makes the rename that put path in place durable: syncs its folder.
bool syncfolder(const std::string &path);

// The file opened for reading is a folder (POSIX opens one), or what it is
// cannot be told: either way no text file.
bool isfolder(std::FILE *file);

#endif
