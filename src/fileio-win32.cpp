#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <aclapi.h>

#include "fileio.h"
#include "filesys.h"
#include "textformat.h"

namespace {

// What a replaced file keeps of the old one's attributes, as the POSIX
// build keeps its mode; the rest (archive, compressed, indexed) are the
// file system's to give the new file.
const DWORD keptattributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The file's own name in path, past its folders and its drive.
const char *ownname(const char *path) {
  const char *base = path;
  for (const char *p = path; *p != 0; p++)
    if (*p == '/' || *p == '\\' || *p == ':')
      base = p + 1;
  return base;
}

// The name's part before its extension in capitals, as far as a DOS
// device's name reaches (name holds 8 bytes).
void devicestem(const char *path, char *name) {
  const char *base = ownname(path);
  int i = 0;
  for (; i < 7 && base[i] != 0 && base[i] != '.'; i++)
    name[i] = static_cast<char>(base[i] >= 'a' && base[i] <= 'z' ? base[i] - 32 : base[i]);
  name[i] = 0;
}

// DOS device names are devices in every folder, with any extension.
bool devicename(const char *path) {
  char name[8];
  devicestem(path, name);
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

// A link (a reparse point) leads to the file GetFinalPathNameByHandle
// names, as \\?\C:\... or \\?\UNC\server\...: made a plain path again.
place followlink(const char *path, char *target) {
  HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? place::dangling
                                                                          : place::unknown;
  }
  char final[linkpathsize];
  DWORD n = GetFinalPathNameByHandleA(handle, final, sizeof final, FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  if (n == 0 || n >= sizeof final)
    return place::unknown;
  const char *plain = final;
  if (std::strncmp(final, "\\\\?\\UNC\\", 8) == 0) {
    plain = final + 6;
    final[6] = '\\';
  } else if (std::strncmp(final, "\\\\?\\", 4) == 0) {
    plain = final + 4;
  }
  std::strcpy(target, plain);
  return place::byrename;
}

// Whether path names the NUL device, in any folder and with any extension.
bool nulname(const char *path) {
  char name[8];
  devicestem(path, name);
  return std::strcmp(name, "NUL") == 0;
}

// What an open descriptor is, by the type of its handle.
nodekind kindof(int fd, const char *path) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return nodekind::regular;
    case FILE_TYPE_PIPE:
      return nodekind::fifo;
    case FILE_TYPE_CHAR:
      return nulname(path) ? nodekind::nulldevice : nodekind::device;
    default:
      return nodekind::unknown;
  }
}

}  // namespace

// The C library's descriptors, shared for reading and writing as its
// streams are, binary: no LF to CR LF. Opening waits on nothing: a pipe
// with no free instance and a device are opened or refused at once.
filehandle openinput(const char *path, bool *missing, nodekind *kind) {
  *kind = nodekind::unknown;
  int fd = _open(path, _O_RDONLY | _O_BINARY);
  *missing = fd < 0 && errno == ENOENT;
  if (fd < 0)
    return nofile;
  struct _stat64 st;
  const bool known = _fstat64(fd, &st) == 0;
  if (!known || (st.st_mode & _S_IFDIR) != 0) {
    // what opening a folder as a file says
    DWORD error = known ? ERROR_ACCESS_DENIED : GetLastError();
    _close(fd);
    SetLastError(error);
    if (known)
      *kind = nodekind::folder;
    return nofile;
  }
  *kind = kindof(fd, path);
  if (*kind == nodekind::regular || *kind == nodekind::nulldevice)
    return fd;
  _close(fd);
  return nofile;
}

long readinput(filehandle file, char *buffer, std::size_t size) {
  int n = _read(static_cast<int>(file), buffer, static_cast<unsigned>(size));
  return n < 0 ? -1 : n;
}

// Only devices are written in place on Windows: none has an end to keep.
filehandle openinplace(const char *path, nodekind *kind) {
  *kind = nodekind::unknown;
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  return fd < 0 ? nofile : fd;
}

bool writeoutput(filehandle file, const char *data, std::size_t size) {
  while (size > 0) {
    int n = _write(static_cast<int>(file), data, static_cast<unsigned>(size));
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool closefile(filehandle file) { return _close(static_cast<int>(file)) == 0; }

bool removefile(const char *path) { return std::remove(path) == 0; }

place placement(const char *path, char *target, unsigned *mode) {
  *mode = 0;
  std::size_t size = std::strlen(path);
  if (size >= linkpathsize)
    return place::unknown;
  std::memcpy(target, path, size + 1);
  if (devicename(path))
    return place::inplace;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? place::byrename
                                                                          : place::unknown;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    place followed = followlink(path, target);
    if (followed != place::byrename)
      return followed;
    attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return place::unknown;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return place::inplace;
  *mode = attributes & keptattributes;
  return place::byrename;
}

void preparewrites() {}

// A run's temporary file cannot be deleted while the run holds it, from its
// creation to its rename (createtemporary, keeptemporary): what can be
// deleted is a leftover of a run that died.
void removedeadtemporaries(const outputspot *spots, int count, const fileid *keep, int keeps) {
  for (int i = 0; i < count; i++) {
    const char *target = spots[i].name;
    const char *base = ownname(target);
    const std::size_t head = base - target;
    char pattern[temporarysize + 8];
    std::memcpy(pattern, target, head);
    std::strcpy(pattern + head, base);
    std::strcat(pattern, ".vkn~*");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
      continue;
    do {
      if (!istemporary(found.cFileName, base, true) ||
          head + std::strlen(found.cFileName) >= sizeof pattern)
        continue;
      std::strcpy(pattern + head, found.cFileName);
      if (!keptfile(pattern, keep, keeps))
        DeleteFileA(pattern);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
}

namespace {

// The old file's access list (DACL) on the new one, as it stands: its own
// entries, and the folder's inherited ones unless the old one is protected
// from them. Nothing to keep where there is no old file or the file system
// keeps no lists (FAT).
bool keepaccess(const char *target, HANDLE file) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(target, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &list, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  DWORD error = ERROR_SUCCESS;
  if (list != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                         ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    error = SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
    // a share that keeps no lists of its own
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
      error = ERROR_SUCCESS;
  }
  LocalFree(descriptor);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

}  // namespace

// Not shared for deletion, so that no other run can delete it while this
// one holds it; open for deletion itself, so that the run can rename it by
// its handle (replacefile). Hidden and system from the start, as the old
// file is; read-only once in its place (replacefile), so that a temporary
// left behind can always be deleted. Where the folder lets the runner make
// files but not set their lists (an OWNER RIGHTS entry), the new file has
// the folder's, as before lists were kept.
filehandle createtemporary(const outputspot &at, unsigned mode, char *name) {
  const char *target = at.name;
  const DWORD attributes = mode & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  DWORD access = GENERIC_WRITE | DELETE | WRITE_DAC;
  for (int attempt = 0; attempt < 100; attempt++) {
    temporaryname(target, name);
    HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED && (access & WRITE_DAC) != 0) {
        access &= ~static_cast<DWORD>(WRITE_DAC);
        attempt--;
        continue;
      }
      if (error == ERROR_FILE_EXISTS)
        continue;
      return nofile;
    }
    int fd = -1;
    if ((access & WRITE_DAC) == 0 || keepaccess(target, handle))
      fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      DWORD error = GetLastError();
      CloseHandle(handle);
      DeleteFileA(name);
      SetLastError(error);
      return nofile;
    }
    return fd;
  }
  return nofile;
}

// A second handle of the file's: it goes on holding the file, with its
// access and sharing, once the descriptor is closed.
std::intptr_t keeptemporary(filehandle file) {
  HANDLE process = GetCurrentProcess();
  HANDLE kept;
  if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(file))),
                       process, &kept, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return -1;
  return reinterpret_cast<std::intptr_t>(kept);
}

void releasetemporary(std::intptr_t kept) {
  if (kept != -1)
    CloseHandle(reinterpret_cast<HANDLE>(kept));
}

bool syncfile(filehandle file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(file)));
  return FlushFileBuffers(handle) != 0;
}

namespace {

// Renames the file held by handle to path, over the file there.
bool renameheld(HANDLE handle, const char *path) {
  union {
    FILE_RENAME_INFO info;
    char bytes[sizeof(FILE_RENAME_INFO) + linkpathsize * sizeof(WCHAR)];
  } rename = {};
  const int most = linkpathsize;
  int n = MultiByteToWideChar(AreFileApisANSI() ? CP_ACP : CP_OEMCP, 0, path, -1,
                              rename.info.FileName, most);
  if (n <= 0)
    return false;
  rename.info.ReplaceIfExists = TRUE;
  rename.info.RootDirectory = nullptr;
  rename.info.FileNameLength = static_cast<DWORD>((n - 1) * sizeof(WCHAR));
  return SetFileInformationByHandle(handle, FileRenameInfo, &rename.info, sizeof rename) != 0;
}

}  // namespace

// Milliseconds a replace is retried while another process (a node showing
// the screen to a caller) holds the old file open. The lock's wait for
// another run is lockwait, fileio.h.
const DWORD replacewait = 5000;

namespace {

// By the hold on the temporary file where there is one, so that no other
// run can take it for a leftover before it has its new name. Retried with
// growing pauses, up to replacewait in all.
bool renameover(std::intptr_t kept, const char *from, const char *to) {
  DWORD pause = 10;
  for (DWORD waited = 0;; waited += pause, pause *= 2) {
    if (kept != -1 ? renameheld(reinterpret_cast<HANDLE>(kept), to)
                   : MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0)
      return true;
    if (!heldopen(GetLastError()) || waited >= replacewait)
      return false;
    Sleep(pause);
  }
}

// Adds attributes to the file held by kept (or at path): the archive bit
// the file system gave it stays.
bool addattributes(std::intptr_t kept, const char *path, DWORD attributes) {
  if (kept == -1) {
    const DWORD now = GetFileAttributesA(path);
    return now != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesA(path, (now & ~FILE_ATTRIBUTE_NORMAL) | attributes);
  }
  const HANDLE handle = reinterpret_cast<HANDLE>(kept);
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info))
    return false;
  info.FileAttributes = (info.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | attributes;
  // times of 0 are left as they are
  info.CreationTime.QuadPart = 0;
  info.LastAccessTime.QuadPart = 0;
  info.LastWriteTime.QuadPart = 0;
  info.ChangeTime.QuadPart = 0;
  return SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

}  // namespace

// Windows renames over no read-only file: the old one loses its read-only
// attribute for the rename, gets it back when the rename fails, and the
// new one gets it once in its place, with the hidden and system ones
// createtemporary gave it, as the old one had them then.
bool replacefile(std::intptr_t kept, const outputspot &at, const char *from) {
  const char *to = at.name;
  DWORD old = GetFileAttributesA(to);
  if (old == INVALID_FILE_ATTRIBUTES)
    old = 0;
  const bool readonly = (old & FILE_ATTRIBUTE_READONLY) != 0;
  if (readonly) {
    const DWORD writable = old & ~FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesA(to, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL))
      return false;
  }
  if (!renameover(kept, from, to)) {
    const DWORD error = GetLastError();
    if (readonly)
      SetFileAttributesA(to, old);
    SetLastError(error);
    return false;
  }
  return readonly ? addattributes(kept, to, old & keptattributes) : true;
}

// NTFS keeps a rename with the file's own flush.
bool syncfolder(const outputspot &) { return true; }

bool identify(const char *path, fileid *id) {
  HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known)
    return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

bool sameid(const fileid &a, const fileid &b) { return a.volume == b.volume && a.index == b.index; }

bool identifyspot(const outputspot &at, fileid *id) { return identify(at.name, id); }

// A descriptor of the C library's: not told, as nothing needs it here.
bool identifyopen(std::intptr_t, fileid *) { return false; }

bool identifyheld(std::intptr_t hold, fileid *id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (hold == -1 || GetFileInformationByHandle(reinterpret_cast<HANDLE>(hold), &info) == 0)
    return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

bool identifystream(int, fileid *) { return false; }

filehandle keepaside(filehandle file) { return file; }

long systemerror() { return static_cast<long>(GetLastError()); }

void systemreason(long code, char *text, std::size_t size) {
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, text, static_cast<DWORD>(size), nullptr);
  // the message ends its line, and often its sentence
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' ||
                   text[n - 1] == '.'))
    n--;
  if (n == 0)
    formattext(text, size, "error %ld", code);
  else
    text[n] = 0;
}

namespace {

// Byte-range locks of Windows keep others from the bytes they cover: the
// lock is a byte far beyond the end of any quote file, so that readers of
// the file are never stopped.
OVERLAPPED lockbyte() {
  OVERLAPPED at = {};
  at.OffsetHigh = 0x40000000;
  return at;
}

}  // namespace

bool openlock(const char *path, std::intptr_t *handle) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // a disk file alone: never a device (COM1) or a named pipe
  if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  *handle = file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(file);
  return *handle != -1;
}

lockstate trylock(std::intptr_t handle) {
  OVERLAPPED at = lockbyte();
  if (LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                 0, 1, 0, &at) != 0)
    return lockstate::held;
  DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? lockstate::busy
                                                                    : lockstate::none;
}

// Closing the handle lets go of its lock.
void closelock(std::intptr_t handle) {
  if (handle != -1)
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void waitfor(unsigned milliseconds) { Sleep(milliseconds); }

filehandle openinputat(const outputspot &at, bool *missing, nodekind *kind) {
  return openinput(at.name, missing, kind);
}
