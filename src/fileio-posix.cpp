#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include "fileio.h"
#include "filesys.h"
#include "system.h"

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
void keepowner(int fd, const outputspot &at, const struct stat *known) {
  struct stat old, now;
  if (fstatat(static_cast<int>(at.folder), at.name, &old, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(old.st_mode))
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

// The same for an open at a spot.
void notopenedat(const outputspot &at, nodekind *kind) {
  const int error = errno;
  struct stat st;
  const int folder = at.folder != nofile ? static_cast<int>(at.folder) : AT_FDCWD;
  if (error == ENXIO && fstatat(folder, at.name, &st, 0) == 0)
    *kind = kindof(st);
  errno = error;
}

// What a run reads: a regular file, or the null device as an empty one.
bool readable(nodekind kind) { return kind == nodekind::regular || kind == nodekind::nulldevice; }

// An input of a kind that is not read: none, errno telling a folder.
filehandle refuse(nodekind kind) {
  errno = kind == nodekind::folder ? EISDIR : 0;
  return nofile;
}

// Whether a link of that status, found in a folder of that status, is one
// the kernel would not follow for this process (protected_symlinks): in a
// sticky folder that others may write in, a link whose owner is neither
// the runner nor the folder's owner.
bool plantedlink(const struct stat &folder, const struct stat &link) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  const uid_t me = geteuid();
  return shared && link.st_uid != me && link.st_uid != folder.st_uid;
}

// A walk of a path through held folders: each folder is opened from the
// one before it, no link followed by the system; a link found on the way
// is read and its text taken up in the place of its name, as the kernel
// does, so that what each step opened is what the next one goes on from.
// The root itself is held only when the walk ends there: a name right
// under it is opened by its absolute path, which an emulator that maps
// its own root for the program (QEMU's -L) maps alike.
class walk {
 public:
  ~walk() {
    if (folder >= 0)
      ::close(folder);
  }
  // Resolves path to the folder that holds its last name (held, taken by
  // release) and that name, with every link of the folders on the way
  // followed; false with errno on a failure, *planted on a planted link.
  // A relative path goes on from the folder held now, if any.
  bool tofolder(const char *path, char *name, bool *planted);
  // Follows the link at name of the folder held now: its text into next.
  bool follow(const char *name, const struct stat &link, char *next, bool *planted);
  int release() {
    int fd = folder;
    folder = -1;
    atroot = false;
    return fd;
  }
  int held() const { return folder; }
  int hops = 0;

 private:
  bool start(bool rooted);
  bool step(const char *component, bool *planted, char *rest);
  // The folder and the name to reach name of the folder the walk is at.
  int at(const char *name, const char **reached);
  int folder = -1;
  bool atroot = false;
  char rooted[linkpathsize + 1];
};

int walk::at(const char *name, const char **reached) {
  if (!atroot) {
    *reached = name;
    return folder;
  }
  rooted[0] = '/';
  std::memcpy(rooted + 1, name, std::strlen(name) + 1);
  *reached = rooted;
  return AT_FDCWD;
}

bool walk::start(bool fromroot) {
  if (folder >= 0)
    ::close(folder);
  folder = -1;
  atroot = fromroot;
  if (fromroot)
    return true;
  folder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return folder >= 0;
}

bool walk::follow(const char *name, const struct stat &link, char *next, bool *planted) {
  struct stat here;
  if (atroot ? stat("/", &here) != 0 : fstat(folder, &here) != 0)
    return false;
  if (plantedlink(here, link)) {
    *planted = true;
    errno = EPERM;
    return false;
  }
  errno = ELOOP;
  if (++hops > mosthops)
    return false;
  const char *reached;
  const int base = at(name, &reached);
  ssize_t n = readlinkat(base, reached, next, linkpathsize);
  if (n < 0)
    return false;
  errno = ENAMETOOLONG;
  if (n == 0 || static_cast<std::size_t>(n) >= linkpathsize)
    return false;
  next[n] = 0;
  return true;
}

// One folder of the path: a link among them is followed by taking its
// text before the rest (rest: what comes after this component, which
// receives the new remainder).
bool walk::step(const char *component, bool *planted, char *rest) {
  if (component[0] == 0 || std::strcmp(component, ".") == 0 ||
      (atroot && std::strcmp(component, "..") == 0))
    return true;
  struct stat st;
  const char *reached;
  const int base = at(component, &reached);
  if (fstatat(base, reached, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  if (S_ISLNK(st.st_mode)) {
    char link[linkpathsize];
    if (!follow(component, st, link, planted))
      return false;
    const std::size_t n = std::strlen(link), m = std::strlen(rest);
    errno = ENAMETOOLONG;
    if (n + 1 + m >= linkpathsize)
      return false;
    std::memmove(rest + n + 1, rest, m + 1);
    std::memcpy(rest, link, n);
    rest[n] = '/';
    if (link[0] == '/' && !start(true))
      return false;
    return true;
  }
  int next = openat(base, reached, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0)
    return false;
  if (folder >= 0)
    ::close(folder);
  folder = next;
  atroot = false;
  return true;
}

bool walk::tofolder(const char *path, char *name, bool *planted) {
  *planted = false;
  const std::size_t size = std::strlen(path);
  errno = ENAMETOOLONG;
  if (size >= linkpathsize)
    return false;
  errno = ENOENT;
  if (size == 0)
    return false;
  char rest[linkpathsize];
  std::memcpy(rest, path, size + 1);
  if ((rest[0] == '/' || (folder < 0 && !atroot)) && !start(rest[0] == '/'))
    return false;
  for (;;) {
    char *p = rest;
    while (*p == '/')
      p++;
    char *slash = std::strchr(p, '/');
    if (slash == nullptr) {
      // the last name; "." and ".." name folders, which no output is
      errno = EISDIR;
      if (p[0] == 0 || std::strcmp(p, "..") == 0 || std::strcmp(p, ".") == 0)
        return false;
      std::memmove(name, p, std::strlen(p) + 1);
      // a name right in the root: the root held, as any folder is
      if (atroot) {
        folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        atroot = false;
        if (folder < 0)
          return false;
      }
      return true;
    }
    char component[linkpathsize];
    std::memcpy(component, p, slash - p);
    component[slash - p] = 0;
    std::memmove(rest, slash + 1, std::strlen(slash + 1) + 1);
    if (rest[0] == 0) {
      // a path that ends in a slash names a folder
      errno = EISDIR;
      return false;
    }
    if (!step(component, planted, rest))
      return false;
  }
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

filehandle openinputat(const outputspot &at, bool *missing, nodekind *kind) {
  *kind = nodekind::unknown;
  *missing = false;
  if (at.folder == nofile)
    return openinput(at.name, missing, kind);
  int fd;
  while ((fd = openat(static_cast<int>(at.folder), at.name,
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  *missing = fd < 0 && errno == ENOENT;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nofile;
  }
  if (fd >= 0 && (*kind = kindof(st)) != nodekind::regular) {
    ::close(fd);
    return refuse(*kind);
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

filehandle openinplace(const char *path, nodekind *kind) {
  *kind = nodekind::unknown;
  outputspot at;
  unsigned mode;
  const place found = resolveoutput(path, &at, &mode);
  if (found != place::byrename && found != place::inplace && found != place::streamlink) {
    releasespot(&at);
    return nofile;
  }
  filehandle fd = openinplace(at, found == place::streamlink, kind);
  const int error = errno;
  releasespot(&at);
  errno = error;
  return fd;
}

// Written without blocking: a reader that takes nothing is waited for up
// to streamwait (writeoutput).
filehandle openinplace(const outputspot &at, bool followlink, nodekind *kind) {
  *kind = nodekind::unknown;
  const int follow = followlink ? 0 : O_NOFOLLOW;
  const int folder = at.folder != nofile ? static_cast<int>(at.folder) : AT_FDCWD;
  int fd;
  while ((fd = openat(folder, at.name,
                      O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow)) < 0 &&
         errno == EINTR) {
  }
  if (fd < 0) {
    notopenedat(at, kind);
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
  // any other regular file is no device nor FIFO: what was resolved has
  // changed hands; through a descriptor's link (/dev/fd/N) it is one the
  // caller opened for the run to write, never another process's file
  // (/proc/PID/fd/N) nor one the caller opened for reading
  if (S_ISREG(st.st_mode) && followlink) {
    for (int own = 0; own < 256; own++) {
      const int mode = own != fd ? fcntl(own, F_GETFL) : -1;
      if (mode >= 0 && (mode & O_ACCMODE) != O_RDONLY && fstat(own, &standard) == 0 &&
          standard.st_dev == st.st_dev && standard.st_ino == st.st_ino)
        return fd;
    }
  }
  if (S_ISREG(st.st_mode)) {
    ::close(fd);
    *kind = nodekind::regular;
    errno = 0;
    return nofile;
  }
  return fd;
}

// The bytes a stream holds that its reader has not taken: a pipe's, a
// terminal's output queue; -1 where that cannot be told. A reader that
// takes a little at a time (a slow caller) is no stalled one.
long unread(int fd) {
  int n;
  return ioctl(fd, isatty(fd) ? TIOCOUTQ : FIONREAD, &n) == 0 ? n : -1;
}

bool writeoutput(filehandle file, const char *data, std::size_t size) {
  const int fd = static_cast<int>(file);
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!awaitstream(fd, unread))
        return false;
      continue;
    }
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool closefile(filehandle file) { return ::close(static_cast<int>(file)) == 0; }

bool removefile(const char *path) { return ::unlink(path) == 0; }

namespace {

// The permissions a file made now gets: the umask's, told without
// changing it.
unsigned newmode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The path a run's output leads to, by the text of its links.
place placealong(const char *path, char *target, unsigned *mode) {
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
      *mode = newmode();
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

// The output at path, walked folder by folder from the ones held before.
place walkoutput(const char *path, outputspot *at, unsigned *mode) {
  walk w;
  char next[linkpathsize];
  std::memcpy(next, path, std::strlen(path) < linkpathsize ? std::strlen(path) + 1 : 1);
  errno = ENAMETOOLONG;
  if (std::strlen(path) >= linkpathsize)
    return place::unknown;
  // links of the last name followed
  for (int hops = 0;; hops++) {
    char name[linkpathsize];
    bool planted;
    if (!w.tofolder(next, name, &planted))
      return planted ? place::planted : place::unknown;
    struct stat st;
    place found;
    if (fstatat(w.held(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT)
        return place::unknown;
      if (hops > 0)
        return place::dangling;
      *mode = newmode();
      found = place::byrename;
    } else if (S_ISLNK(st.st_mode)) {
      if (!streamlink(st)) {
        if (!w.follow(name, st, next, &planted))
          return planted ? place::planted : place::unknown;
        continue;
      }
      found = place::streamlink;
    } else {
      // never the set-id and sticky bits: a run as root would make a
      // set-id file of root's
      *mode = st.st_mode & 0777;
      found = S_ISREG(st.st_mode) ? place::byrename : place::inplace;
    }
    at->folder = w.release();
    std::memcpy(at->name, name, std::strlen(name) + 1);
    return found;
  }
}

}  // namespace

place placement(const char *path, char *target, unsigned *mode) {
  const place found = placealong(path, target, mode);
  if (found == place::unknown || found == place::streamlink)
    return found;
  // the path walked as a run writes it: a planted link on the way stops it
  outputspot at;
  unsigned walked;
  const place run = resolveoutput(path, &at, &walked);
  releasespot(&at);
  return run == place::planted ? run : found;
}

place resolveoutput(const char *path, outputspot *at, unsigned *mode) {
  releasespot(at);
  char target[linkpathsize];
  const place along = placealong(path, target, mode);
  if (along == place::unknown)
    return along;
  place found = walkoutput(path, at, mode);
  // What lies in /dev or /proc is the system's, where nobody plants a
  // link: a stream or a device there is opened by its path, once the walk
  // has let go of its folders, which /dev/fd/N might name.
  struct stat folder;
  if (found != place::planted && at->folder != nofile &&
      fstat(static_cast<int>(at->folder), &folder) == 0 && streamlink(folder)) {
    releasespot(at);
    errno = ENOENT;
    if (along == place::byrename || along == place::dangling)
      return place::unknown;
    std::memcpy(at->name, target, std::strlen(target) + 1);
    return along;
  }
  return found;
}

void releasespot(outputspot *at) {
  if (at->folder != nofile)
    ::close(static_cast<int>(at->folder));
  at->folder = nofile;
  at->name[0] = 0;
}

void preparewrites() {
  // the write past the limit then fails with EFBIG, which is reported
  static bool done = false;
  if (!done)
    std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

namespace {

bool sameas(const struct stat &st, const fileid &id) {
  return static_cast<std::uint64_t>(st.st_dev) == id.volume &&
         static_cast<std::uint64_t>(st.st_ino) == id.index;
}

bool samefolder(int a, int b) {
  struct stat x, y;
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The old file's access list and extended attributes on the new one, where
// the runner may set them. The new file is never more open than the old:
// one the old had no list is made without the folder's default list, and
// where the old list cannot be read or set the new file gets no group
// permissions (the old mode's group bits are its list's mask, which its
// own group may not have had). False, with errno, when even that fails.
bool keepattributes(int fd, const outputspot &at, mode_t mode) {
#if defined(__linux__)
  const char acl[] = "system.posix_acl_access";
  const mode_t narrow = mode & ~static_cast<mode_t>(070);
  const int old = openat(static_cast<int>(at.folder), at.name,
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st;
  if (old >= 0 && (fstat(old, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(old);
    return true;
  }
  // no old file: the new one is made as any file is, the umask's mode and
  // the folder's default list
  if (old < 0 && errno == ENOENT)
    return true;
  static char names[8192];
  static char value[65536];
  bool listkept = false;
  if (old >= 0) {
    const ssize_t n = fgetxattr(old, acl, value, sizeof value);
    if (n >= 0)
      listkept = fsetxattr(fd, acl, value, static_cast<std::size_t>(n), 0) == 0;
    else if (errno == ENODATA || errno == ENOTSUP)
      listkept = fremovexattr(fd, acl) == 0 || errno == ENODATA || errno == ENOTSUP;
    const ssize_t size = flistxattr(old, names, sizeof names);
    for (ssize_t i = 0; i < size; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
      const char *name = names + i;
      if (std::strcmp(name, acl) == 0)
        continue;
      const ssize_t m = fgetxattr(old, name, value, sizeof value);
      if (m >= 0)
        fsetxattr(fd, name, value, static_cast<std::size_t>(m), 0);
    }
    ::close(old);
  } else {
    // the old file's list unknown: none of the folder's either
    [[maybe_unused]] const int removed = fremovexattr(fd, acl);
  }
  return listkept || fchmod(fd, narrow) == 0;
#else
  (void)fd;
  (void)at;
  (void)mode;
  return true;
#endif
}

}  // namespace

// A temporary file of a run that died holds no lock any more: one that
// can be locked is a leftover. The writer locks its file right after
// making it and checks that it still has a name, so a file taken between
// the two is never written. A file of the run's own inputs is never one,
// whatever its name.
void removedeadtemporaries(const outputspot *spots, int count, const fileid *keep, int keeps) {
  for (int i = 0; i < count; i++) {
    // the later spots of this folder are looked for in the same read
    bool seen = false;
    for (int j = 0; j < i; j++)
      seen |= samefolder(static_cast<int>(spots[j].folder), static_cast<int>(spots[i].folder));
    if (seen)
      continue;
    const int listed = openat(static_cast<int>(spots[i].folder), ".",
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (dir == nullptr) {
      if (listed >= 0)
        ::close(listed);
      continue;
    }
    const int dirfd = ::dirfd(dir);
    while (const struct dirent *entry = readdir(dir)) {
      bool ours = false;
      for (int j = i; j < count; j++)
        ours |= (j == i || samefolder(static_cast<int>(spots[j].folder), dirfd)) &&
                istemporary(entry->d_name, spots[j].name, false);
      if (!ours)
        continue;
      int fd = openforlock(dirfd, entry->d_name, O_NOFOLLOW);
      if (fd < 0)
        continue;
      struct stat held, named;
      bool input = false;
      const bool stated = fstat(fd, &held) == 0;
      for (int k = 0; stated && k < keeps; k++)
        input |= sameas(held, keep[k]);
      // another user's file in a shared folder is never a leftover of ours
      if (stated && !input && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
          flockstate(fd) == lockstate::held &&
          fstatat(dirfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        unlinkat(dirfd, entry->d_name, 0);
      ::close(fd);
    }
    closedir(dir);
  }
}

filehandle createtemporary(const outputspot &at, unsigned mode, char *name) {
  const int folder = static_cast<int>(at.folder);
  for (int attempt = 0; attempt < 100; attempt++) {
    temporaryname(at.name, name);
    int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    keepowner(fd, at, stated ? &st : nullptr);
    // the umask must not narrow the old file's permissions; after the
    // owner, whose change may clear bits
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      const int error = errno;
      ::close(fd);
      unlinkat(folder, name, 0);
      errno = error;
      return nofile;
    }
    if (!keepattributes(fd, at, static_cast<mode_t>(mode))) {
      const int error = errno;
      ::close(fd);
      unlinkat(folder, name, 0);
      errno = error;
      return nofile;
    }
    return fd;
  }
  return nofile;
}

bool removetemporary(const outputspot &at, const char *name) {
  return unlinkat(static_cast<int>(at.folder), name, 0) == 0;
}

std::intptr_t keeptemporary(filehandle file) { return dup(static_cast<int>(file)); }

void releasetemporary(std::intptr_t kept) {
  if (kept >= 0)
    ::close(static_cast<int>(kept));
}

bool syncfile(filehandle file) { return fsync(static_cast<int>(file)) == 0; }

bool replacefile(std::intptr_t, const outputspot &at, const char *from) {
  const int folder = static_cast<int>(at.folder);
  return renameat(folder, from, folder, at.name) == 0;
}

bool syncfolder(const outputspot &at) {
  int fd = openat(static_cast<int>(at.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // a folder the runner may write in but not read (mode 0733): the rename
  // is done, and only the kernel's own writeback makes it durable
  if (fd < 0)
    return errno == EACCES;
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

bool identifyspot(const outputspot &at, fileid *id) {
  struct stat st;
  if (at.folder == nofile ||
      fstatat(static_cast<int>(at.folder), at.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  id->volume = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

filehandle keepaside(filehandle file) {
  const int moved = fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 256);
  if (moved < 0)
    return file;
  ::close(static_cast<int>(file));
  return moved;
}

bool identifyheld(std::intptr_t hold, fileid *id) { return identifyopen(hold, id); }

bool identifystream(int stream, fileid *id) {
  struct stat st;
  return fstat(stream, &st) == 0 && S_ISREG(st.st_mode) && identifyopen(stream, id);
}

bool identifyopen(std::intptr_t handle, fileid *id) {
  struct stat st;
  if (handle < 0 || fstat(static_cast<int>(handle), &st) != 0)
    return false;
  id->volume = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

long systemerror() { return errno; }

void systemreason(long code, char *text, std::size_t size) {
  // the one failure of writeoutput's own
  if (code == ETIME)
    std::snprintf(text, size, "nothing read what was written for %d seconds", streamwait / 1000);
  else
    copyname(text, size, std::strerror(static_cast<int>(code)));
}

// The quote file is only read: open for reading, which flock's exclusive
// lock takes, except on NFS, which emulates it by a lock of the server's
// and refuses it (EBADF) on a file not open for writing; there alone the
// file is opened for writing too. A lock the first try took stays held,
// and the first trylock gives it without asking again.
static int probedlock = -1;

bool openlock(const char *path, std::intptr_t *handle) {
  const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // never a FIFO or a device, which an open alone may wake
  struct stat st;
  *handle = -1;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  int fd;
  while ((fd = ::open(path, O_RDONLY | flags)) < 0 && errno == EINTR) {
  }
  // and again once open, in case the name changed hands in between
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return false;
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

bool openfolderlock(const outputspot &at, std::intptr_t *handle) {
  int fd = at.folder == nofile ? -1
                               : openat(static_cast<int>(at.folder), ".",
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
