#ifndef VKN_FILESYS_H
#define VKN_FILESYS_H

#include <cstdio>
#include <string>

// What the text files need of the file system, one source file per
// platform: fileio-posix.cpp and fileio-win32.cpp.

// True when path names a regular file, or nothing yet, so that a new file
// may take its place by rename; sets the permissions the new file gets.
// False for a device, a folder or a link, which are written in place.
bool replaceable(const char *path, unsigned *mode);

// A new, empty file beside target under a name of its own (target plus a
// suffix), open for binary writing; nullptr when none can be made.
std::FILE *createtemporary(const std::string &target, unsigned mode, std::string *name);

// Forces what was written to file onto the disk.
bool syncfile(std::FILE *file);

// Puts the file from in the place of to, replacing it in one step.
bool replacefile(const char *from, const char *to);

// Makes the rename that put path in place durable: syncs its folder.
bool syncfolder(const std::string &path);

#endif
