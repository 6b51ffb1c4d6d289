#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "fileio.h"
#include "filesys.h"

namespace {

// DOS device names are devices in every folder, with any extension.
bool devicename(const char *path) {
  const char *base = path;
  for (const char *p = path; *p != 0; p++)
    if (*p == '/' || *p == '\\' || *p == ':')
      base = p + 1;
  char name[8] = {};
  for (int i = 0; i < 7 && base[i] != 0 && base[i] != '.'; i++)
    name[i] = static_cast<char>(base[i] >= 'a' && base[i] <= 'z' ? base[i] - 32 : base[i]);
  for (const char *device : {"CON", "PRN", "AUX", "NUL"})
    if (std::strcmp(name, device) == 0)
      return true;
  return (std::strncmp(name, "COM", 3) == 0 || std::strncmp(name, "LPT", 3) == 0) &&
         name[3] >= '1' && name[3] <= '9' && name[4] == 0;
}

// Another process (a node showing the screen to a caller) has the file
// open without sharing it for deletion; it lets go soon.
bool heldopen(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

place placement(const char *path, unsigned *mode) {
  *mode = 0;
  if (devicename(path))
    return place::inplace;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? place::byrename
                                                                          : place::unknown;
  }
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                        FILE_ATTRIBUTE_DEVICE)) == 0
             ? place::byrename
             : place::inplace;
}

std::FILE *createtemporary(const std::string &target, unsigned, std::string *name) {
  for (int attempt = 0; attempt < 100; attempt++) {
    *name = uniquename(target);
    int fd = _open(name->c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return nullptr;
    }
    std::FILE *file = _fdopen(fd, "wb");
    if (file == nullptr) {
      _close(fd);
      std::remove(name->c_str());
    }
    return file;
  }
  return nullptr;
}

bool syncfile(std::FILE *file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return FlushFileBuffers(handle) != 0;
}

// Retried with growing pauses, about five seconds in all, while another
// process holds the old file open.
bool replacefile(const char *from, const char *to) {
  DWORD pause = 10;
  for (DWORD waited = 0;; waited += pause, pause *= 2) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0)
      return true;
    if (!heldopen(GetLastError()) || waited >= 5000)
      return false;
    Sleep(pause);
  }
}

// NTFS keeps a rename with the file's own flush.
bool syncfolder(const std::string &) { return true; }

bool isfolder(std::FILE *file) {
  struct _stat64 st;
  return _fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFDIR) != 0;
}

bool canwrite(const char *folder) { return _access(folder, 2) == 0; }
