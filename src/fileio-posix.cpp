#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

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

// The old file's owner and group go to the new one wherever the run may
// give them, as the kernel decides: root gives both, another user the
// group when it is one of theirs. Else the new file stays the runner's, as
// a new file is. known: the new file's status where it was just taken,
// else none.
void keepowner(int fd, const char *target, const struct stat *known) {
  struct stat old, now;
  if (stat(target, &old) != 0)
    return;
  if (known != nullptr)
    now = *known;
  else if (fstat(fd, &now) != 0)
    return;
  if (old.st_uid == now.st_uid && old.st_gid == now.st_gid)
    return;
  if (fchown(fd, old.st_uid, old.st_gid) == 0 || old.st_gid == now.st_gid)
    return;
  // else the group alone, which a member of it may give; where it may not,
  // the runner's group stays, as a new file's does
  [[maybe_unused]] const int given = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// What a file is by its status. The null device is the character device
// that /dev/null is.
nodekind kindof(const struct stat &st) {
  if (S_ISREG(st.st_mode))
    return nodekind::regular;
  if (S_ISDIR(st.st_mode))
    return nodekind::folder;
  if (S_ISFIFO(st.st_mode))
    return nodekind::fifo;
  if (S_ISSOCK(st.st_mode))
    return nodekind::socket;
  struct stat null;
  if (S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
      null.st_rdev == st.st_rdev)
    return nodekind::nulldevice;
  return nodekind::device;
}

// An open that failed with ENXIO: a socket, or a FIFO opened for writing
// that nothing reads; *kind tells which, errno stays.
void notopened(const char *path, nodekind *kind) {
  const int error = errno;
  struct stat st;
  if (error == ENXIO && stat(path, &st) == 0)
    *kind = kindof(st);
  errno = error;
}

// The folders that stream links are told by: "/", "/dev" and "/proc"
// (streamfolders), and the devices of the last two where each is a file
// system of its own; told once.
const char *streamroots[3] = {"/", "/dev", "/proc"};
dev_t streamdevices[2];
int streamknown = -1;

// Whether the link of that status is a stream link (filesys.h).
bool streamlink(const struct stat &link) {
  if (streamknown < 0) {
    streamknown = 0;
    struct stat root, st;
    const bool rooted = stat(streamroots[0], &root) == 0;
    for (int i = 1; i < 3; i++)
      if (stat(streamroots[i], &st) == 0 && !(rooted && st.st_dev == root.st_dev))
        streamdevices[streamknown++] = st.st_dev;
  }
  for (int i = 0; i < streamknown; i++)
    if (link.st_dev == streamdevices[i])
      return true;
  return false;
}

// What a run reads: a regular file, or the null device as an empty one.
bool readable(nodekind kind) { return kind == nodekind::regular || kind == nodekind::nulldevice; }

// An input of a kind that is not read: none, errno telling a folder.
filehandle refuse(nodekind kind) {
  errno = kind == nodekind::folder ? EISDIR : 0;
  return nofile;
}

}  // namespace

void streamfolders(const char *root, const char *dev, const char *proc) {
  streamroots[0] = root;
  streamroots[1] = dev;
  streamroots[2] = proc;
  streamknown = -1;
}

filehandle openinput(const char *path, bool *missing, nodekind *kind) {
  *kind = nodekind::unknown;
  *missing = false;
  // Told before any open, which some kinds feel (a serial line raises its
  // DTR, a FIFO's writer wakes), and again after it, in case the name has
  // changed hands in between.
  struct stat st;
  if (stat(path, &st) == 0 && !readable(*kind = kindof(st)))
    return refuse(*kind);
  int fd;
  while ((fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  *missing = fd < 0 && errno == ENOENT;
  if (fd < 0) {
    *kind = nodekind::unknown;
    notopened(path, kind);
    return nofile;
  }
  // a regular file and the null device read alike with or without O_NONBLOCK
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nofile;
  }
  *kind = kindof(st);
  if (readable(*kind))
    return fd;
  ::close(fd);
  // a folder opens for reading on POSIX, but it is no text file
  return refuse(*kind);
}

long readinput(filehandle file, char *buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(file), buffer, size);
    if (n >= 0 || errno != EINTR)
      return n < 0 ? -1 : static_cast<long>(n);
  }
}

filehandle openinplace(const char *path, nodekind *kind) {
  *kind = nodekind::unknown;
  int fd;
  while ((fd = ::open(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  if (fd < 0) {
    notopened(path, kind);
    return nofile;
  }
  // a FIFO's reader is there: from now on the writes wait for it
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nofile;
  }
  // The run's own output or error stream sent to a file (a log): written
  // through the run's own descriptor, whose place in the file the console's
  // writes share, where a second open would have a place of its own and the
  // two would write over each other.
  struct stat st, standard;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    for (int stream = STDOUT_FILENO; stream <= STDERR_FILENO; stream++)
      if (fstat(stream, &standard) == 0 && standard.st_dev == st.st_dev &&
          standard.st_ino == st.st_ino) {
        const int own = fcntl(stream, F_DUPFD_CLOEXEC, 0);
        const int error = errno;
        ::close(fd);
        errno = error;
        return own < 0 ? nofile : own;
      }
  return fd;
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
      // never the set-id and sticky bits: a run as root would make a
      // set-id file of root's
      *mode = st.st_mode & 0777;
      return S_ISREG(st.st_mode) ? place::byrename : place::inplace;
    }
    // written as the stream it is, never followed to the file behind it
    if (streamlink(st))
      return place::streamlink;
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
    const lockstate lock = flockstate(fd);
    const bool stated = lock == lockstate::held && fstat(fd, &st) == 0;
    if (lock == lockstate::busy || (stated && st.st_nlink == 0)) {
      ::close(fd);
      continue;
    }
    keepowner(fd, target, stated ? &st : nullptr);
    // the umask must not narrow the old file's permissions; after the
    // owner, whose change may clear bits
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

bool replacefile(std::intptr_t, const char *from, const char *to) {
  return std::rename(from, to) == 0;
}

bool syncfolder(const char *path) {
  char folder[linkpathsize];
  folderof(path, folder);
  int fd = ::open(folder[0] != 0 ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool synced = fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

namespace {

// The identity of the file at path, links followed; with regular, only
// of a regular file.
bool identifykind(const char *path, fileid *id, bool regular) {
  struct stat st;
  if (stat(path, &st) != 0 || (regular && !S_ISREG(st.st_mode)))
    return false;
  id->volume = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace

bool identify(const char *path, fileid *id) { return identifykind(path, id, false); }

bool identifyinplace(const char *path, fileid *id) { return identifykind(path, id, true); }

bool sameid(const fileid &a, const fileid &b) { return a.volume == b.volume && a.index == b.index; }

long systemerror() { return errno; }

void systemreason(long code, char *text, std::size_t size) {
  copyname(text, size, std::strerror(static_cast<int>(code)));
}

bool canwrite(const char *folder) { return access(folder, W_OK) == 0; }

unreplaceable whynotreplaced(const char *target) {
  // target holds at most linkpathsize bytes, its folder fewer
  char folder[linkpathsize];
  const char *slash = std::strrchr(target, '/');
  const std::size_t at = slash == nullptr ? 0 : static_cast<std::size_t>(slash - target);
  if (slash == nullptr)
    std::strcpy(folder, ".");
  else if (at == 0)
    std::strcpy(folder, "/");
  else
    std::memcpy(folder, target, at), folder[at] = 0;
  char temporary[temporarysize];
  temporaryname(slash == nullptr ? target : slash + 1, temporary);
  const long most = pathconf(folder, _PC_NAME_MAX);
  if (most > 0 && static_cast<long>(std::strlen(temporary)) > most)
    return unreplaceable::longname;
  // in a sticky folder only the file's owner, the folder's owner and root
  // may rename over it
  struct stat place, old;
  const uid_t me = geteuid();
  if (me != 0 && stat(folder, &place) == 0 && (place.st_mode & S_ISVTX) != 0 &&
      place.st_uid != me && lstat(target, &old) == 0 && old.st_uid != me)
    return unreplaceable::sticky;
  return unreplaceable::no;
}

// The quote file is only read: open for reading, which flock's exclusive
// lock takes, except on NFS, which emulates it by a lock of the server's
// and refuses it (EBADF) on a file not open for writing; there alone the
// file is opened for writing too. A lock the first try took stays held,
// and the first trylock gives it without asking again.
static int probedlock = -1;

bool openlock(const char *path, std::intptr_t *handle) {
  const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd;
  while ((fd = ::open(path, O_RDONLY | flags)) < 0 && errno == EINTR) {
  }
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      probedlock = fd;
    } else if (errno == EBADF) {
      ::close(fd);
      fd = openforlock(AT_FDCWD, path, O_NOCTTY);
    }
  }
  *handle = fd;
  return fd >= 0;
}

lockstate trylock(std::intptr_t handle) {
  if (handle >= 0 && handle == probedlock) {
    probedlock = -1;
    return lockstate::held;
  }
  return flockstate(static_cast<int>(handle));
}

void closelock(std::intptr_t handle) {
  if (handle == probedlock)
    probedlock = -1;
  if (handle >= 0)
    ::close(static_cast<int>(handle));
}

void waitfor(unsigned milliseconds) {
  struct timespec wait = {static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
