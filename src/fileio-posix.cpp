#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio.h"
#include "filesys.h"

namespace {

// Links followed at most, as the kernel follows them.
const int mosthops = 40;

// The folder part of path, up to and including its last slash, into
// folder ("" for a bare name).
void folderof(const char *path, char *folder) {
  const char *slash = std::strrchr(path, '/');
  std::size_t n = slash != nullptr ? slash - path + 1 : 0;
  std::memcpy(folder, path, n);
  folder[n] = 0;
}

// The file's name when target lies right in folder (its first head bytes),
// else nullptr.
const char *namein(const char *target, const char *folder, std::size_t head) {
  if (std::strncmp(target, folder, head) != 0 || std::strchr(target + head, '/') != nullptr)
    return nullptr;
  return target + head;
}

// A lock taken with flock on an open file; where the file system keeps
// none (some network shares), the call fails with something else than
// EWOULDBLOCK.
lockstate flockstate(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      return lockstate::held;
    if (errno == EWOULDBLOCK)
      return lockstate::busy;
    if (errno != EINTR)
      return lockstate::none;
  }
}

// Opens a file for flock alone, without blocking on a FIFO. NFS emulates
// flock by a lock of the server's, which an exclusive lock takes only on a
// file open for writing: read and write where it may be, else read only.
int openforlock(int dirfd, const char *name, int flags) {
  flags |= O_NONBLOCK | O_CLOEXEC;
  int fd;
  while ((fd = openat(dirfd, name, O_RDWR | flags)) < 0 && errno == EINTR) {
  }
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY))
    return fd;
  while ((fd = openat(dirfd, name, O_RDONLY | flags)) < 0 && errno == EINTR) {
  }
  return fd;
}

}  // namespace

filehandle openinput(const char *path, bool *missing) {
  int fd;
  while ((fd = ::open(path, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  *missing = fd < 0 && errno == ENOENT;
  if (fd < 0)
    return nofile;
  // a folder opens for reading on POSIX, but it is no text file
  struct stat st;
  int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return nofile;
  }
  return fd;
}

long readinput(filehandle file, char *buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(file), buffer, size);
    if (n >= 0 || errno != EINTR)
      return n < 0 ? -1 : static_cast<long>(n);
  }
}

filehandle openinplace(const char *path) {
  int fd;
  while ((fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) < 0 &&
         errno == EINTR) {
  }
  return fd < 0 ? nofile : fd;
}

bool writeoutput(filehandle file, const char *data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(static_cast<int>(file), data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool closefile(filehandle file) { return ::close(static_cast<int>(file)) == 0; }

bool removefile(const char *path) { return ::unlink(path) == 0; }

place placement(const char *path, char *target, unsigned *mode) {
  std::size_t size = std::strlen(path);
  // errno tells why for the report's reason
  errno = ENAMETOOLONG;
  if (size >= linkpathsize)
    return place::unknown;
  std::memcpy(target, path, size + 1);
  for (int hops = 0;; hops++) {
    struct stat st;
    if (lstat(target, &st) != 0) {
      if (errno != ENOENT)
        return place::unknown;
      if (hops > 0)
        return place::dangling;
      mode_t mask = umask(0);
      umask(mask);
      *mode = 0666 & ~mask;
      return place::byrename;
    }
    if (!S_ISLNK(st.st_mode)) {
      *mode = st.st_mode & 07777;
      return S_ISREG(st.st_mode) ? place::byrename : place::inplace;
    }
    errno = ELOOP;
    if (hops == mosthops)
      return place::unknown;
    // a relative link is taken from the link's own folder
    char link[linkpathsize];
    ssize_t n = readlink(target, link, sizeof link);
    if (n < 0)
      return place::unknown;
    errno = ENAMETOOLONG;
    if (static_cast<std::size_t>(n) >= sizeof link)
      return place::unknown;
    link[n] = 0;
    char folder[linkpathsize];
    folderof(target, folder);
    if (link[0] == '/')
      folder[0] = 0;
    std::size_t head = std::strlen(folder);
    if (head + n >= linkpathsize)
      return place::unknown;
    std::memcpy(target, folder, head);
    std::memcpy(target + head, link, n + 1);
  }
}

void preparewrites() {
  // the write past the limit then fails with EFBIG, which is reported
  static bool done = false;
  if (!done)
    std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

// A temporary file of a run that died holds no lock any more: one that
// can be locked is a leftover. The writer locks its file right after
// making it and checks that it still has a name, so a file taken between
// the two is never written.
void removedeadtemporaries(const char *const *targets, int count) {
  for (int i = 0; i < count; i++) {
    char folder[linkpathsize];
    folderof(targets[i], folder);
    const std::size_t head = std::strlen(folder);
    // the later targets of this folder are looked for in the same read
    bool seen = false;
    for (int j = 0; j < i; j++)
      seen |= namein(targets[j], folder, head) != nullptr;
    if (seen)
      continue;
    DIR *dir = opendir(head > 0 ? folder : ".");
    if (dir == nullptr)
      continue;
    const int dirfd = ::dirfd(dir);
    while (const struct dirent *entry = readdir(dir)) {
      bool ours = false;
      for (int j = i; j < count; j++) {
        const char *base = namein(targets[j], folder, head);
        ours |= base != nullptr && istemporary(entry->d_name, base, false);
      }
      if (!ours)
        continue;
      int fd = openforlock(dirfd, entry->d_name, O_NOFOLLOW);
      if (fd < 0)
        continue;
      struct stat held, named;
      if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flockstate(fd) == lockstate::held &&
          fstatat(dirfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        unlinkat(dirfd, entry->d_name, 0);
      ::close(fd);
    }
    closedir(dir);
  }
}

filehandle createtemporary(const char *target, unsigned mode, char *name) {
  for (int attempt = 0; attempt < 100; attempt++) {
    temporaryname(target, name);
    int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return nofile;
    }
    // taken for a leftover by another run before the lock: a new name
    struct stat st;
    lockstate lock = flockstate(fd);
    if (lock == lockstate::busy || (lock == lockstate::held && fstat(fd, &st) == 0 &&
                                    st.st_nlink == 0)) {
      ::close(fd);
      continue;
    }
    // the umask must not narrow the old file's permissions
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      ::close(fd);
      ::unlink(name);
      return nofile;
    }
    return fd;
  }
  return nofile;
}

std::intptr_t keeptemporary(filehandle file) { return dup(static_cast<int>(file)); }

void releasetemporary(std::intptr_t kept) {
  if (kept >= 0)
    ::close(static_cast<int>(kept));
}

bool syncfile(filehandle file) { return fsync(static_cast<int>(file)) == 0; }

bool replacefile(const char *from, const char *to) { return std::rename(from, to) == 0; }

bool syncfolder(const char *path) {
  char folder[linkpathsize];
  folderof(path, folder);
  int fd = ::open(folder[0] != 0 ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool synced = fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

long systemerror() { return errno; }

void systemreason(long code, char *text, std::size_t size) {
  copyname(text, size, std::strerror(static_cast<int>(code)));
}

bool canwrite(const char *folder) { return access(folder, W_OK) == 0; }

bool openlock(const char *path, std::intptr_t *handle) {
  *handle = openforlock(AT_FDCWD, path, O_NOCTTY);
  return *handle >= 0;
}

lockstate trylock(std::intptr_t handle) { return flockstate(static_cast<int>(handle)); }

void closelock(std::intptr_t handle) {
  if (handle >= 0)
    ::close(static_cast<int>(handle));
}

void waitfor(unsigned milliseconds) {
  struct timespec wait = {static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
