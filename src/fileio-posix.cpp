#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio.h"
#include "filesys.h"

place placement(const char *path, unsigned *mode) {
  struct stat st;
  if (lstat(path, &st) == 0) {
    *mode = st.st_mode & 07777;
    return S_ISREG(st.st_mode) ? place::byrename : place::inplace;
  }
  if (errno != ENOENT)
    return place::unknown;
  mode_t mask = umask(0);
  umask(mask);
  *mode = 0666 & ~mask;
  return place::byrename;
}

std::FILE *createtemporary(const std::string &target, unsigned mode, std::string *name) {
  for (int attempt = 0; attempt < 100; attempt++) {
    *name = uniquename(target);
    int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return nullptr;
    }
    // the umask must not narrow the old file's permissions
    std::FILE *file = nullptr;
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0 || (file = fdopen(fd, "wb")) == nullptr) {
      ::close(fd);
      ::unlink(name->c_str());
    }
    return file;
  }
  return nullptr;
}

bool syncfile(std::FILE *file) { return fsync(fileno(file)) == 0; }

bool replacefile(const char *from, const char *to) { return std::rename(from, to) == 0; }

bool syncfolder(const std::string &path) {
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool synced = fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

bool isfolder(std::FILE *file) {
  struct stat st;
  return fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode);
}

bool canwrite(const char *folder) { return access(folder, W_OK) == 0; }
