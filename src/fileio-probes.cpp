// The checker's probes of the outputs' places (check-probes.h), over the
// file layer's seam, which they share with the file layer; built into the
// checker's library alone, as vkn never asks these. Not on DOS, where
// vkncheck is not.

#include "check-probes.h"

#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fileio.h"
#include "filesys.h"

#if defined(_WIN32)
bool canwrite(const char *folder) { return _access(folder, 2) == 0; }

unreplaceable whynotreplaced(const char *target) {
  // the temporary is made by the ANSI calls, which take a full path of
  // fewer than MAX_PATH characters, and a name within the volume's limit
  char temporary[temporarysize];
  temporaryname(target, temporary);
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(temporary, MAX_PATH, full, nullptr);
  if (n == 0)
    return unreplaceable::no;
  if (n >= MAX_PATH)
    return unreplaceable::longname;
  const char *name = full;
  for (const char *p = full; *p != 0; p++)
    if (*p == '/' || *p == '\\')
      name = p + 1;
  char root[MAX_PATH];
  DWORD most = 0;
  if (GetVolumePathNameA(full, root, MAX_PATH) &&
      GetVolumeInformationA(root, nullptr, 0, nullptr, &most, nullptr, nullptr, 0) &&
      std::strlen(name) > most)
    return unreplaceable::longname;
  return unreplaceable::no;
}
#else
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
#endif

bool probeoutput(const char *path) {
  clearfault();
  nodekind kind;
  filehandle file = openinplace(path, &kind);
  if (file == nofile) {
    notefault(path);
    return false;
  }
  closefile(file);
  return true;
}

bool namedastemporary(const char *input, const char *output) {
  char target[linkpathsize], inputtarget[linkpathsize];
  unsigned mode;
  if (placement(output, target, &mode) != place::byrename ||
      placement(input, inputtarget, &mode) != place::byrename)
    return false;
  char folder[linkpathsize], inputfolder[linkpathsize];
  const char *name, *inputname;
  fileid a, b;
  return splitname(target, folder, &name) && splitname(inputtarget, inputfolder, &inputname) &&
         istemporary(inputname, name, namesfold) &&
         identify(folder[0] != 0 ? folder : ".", &a) &&
         identify(inputfolder[0] != 0 ? inputfolder : ".", &b) && sameid(a, b);
}
