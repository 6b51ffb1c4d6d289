// vkncheck's own tools: a scratch folder, a whole file's bytes, what is no
// index, and kit bytes made fit for a message and lines of them.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#include <sddl.h>

#include <vector>
#else
#include <cerrno>
#endif

#include "check.h"
#include "fileio.h"
#include "system.h"
#include "textformat.h"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
// A folder that only this process's user may enter, from the moment it is
// made: a protected access list with one entry, for the user's own SID.
bool privatefolder(const std::string &name) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  LPSTR sid = nullptr;
  if (!known || !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid))
    return false;
  const std::string sddl = std::string("D:P(A;OICI;FA;;;") + sid + ")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  const bool made = CreateDirectoryW(fs::path(name).c_str(), &attributes) != 0;
  // the reason why not, past the free
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return made;
}
#endif

// The system's reason for an error code, as the file layer words it.
std::string reasonof(long code) {
  char text[faultpathsize];
  faultreason(code, text, sizeof text);
  return text;
}

}  // namespace

scratchfolder::scratchfolder() {
#if defined(_WIN32)
  // the system's temporary folder, as it names it (TMP, TEMP, ...)
  wchar_t folder[MAX_PATH + 1];
  const DWORD size = GetTempPathW(MAX_PATH + 1, folder);
  if (size == 0 || size > MAX_PATH) {
    reason = reasonof(static_cast<long>(GetLastError()));
    return;
  }
  base = fs::path(folder).string();
  const std::string prefix = (fs::path(folder) / "vkncheck").string();
  for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
    std::string name(prefix.size() + 8, '\0');
    uniquename(prefix.c_str(), &name[0]);
    name.resize(prefix.size() + 7);
    SetLastError(0);
    if (privatefolder(name))
      path = name;
    else if (GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (path.empty())
    reason = reasonof(static_cast<long>(GetLastError()));
#else
  const char *tmpdir = environment("TMPDIR");
  base = tmpdir != nullptr && *tmpdir != 0 ? tmpdir : "/tmp";
  // made with mode 700 by the one call that makes it
  std::string name = (fs::path(base) / "vkncheck").string() + "XXXXXX";
  if (mkdtemp(&name[0]) != nullptr)
    path = name;
  else
    reason = reasonof(errno);
#endif
}

scratchfolder::~scratchfolder() {
  std::error_code ignored;
  if (!path.empty())
    fs::remove_all(path, ignored);
}

bool readbytes(const std::string &path, std::string *bytes) {
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr)
    return false;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    bytes->append(chunk, n);
  bool failed = std::ferror(in) != 0;
  return std::fclose(in) == 0 && !failed;
}

const char *notanindex(const char *path) {
  char target[linkpathsize];
  switch (outputtarget(path, target)) {
    case outputplace::stream:
      break;
    case outputplace::ownstream:
      // /dev/stdout and the like: each run's own stream, whatever it is
      return "a link into /dev or /proc";
    default:
      // a link to a regular file is read and replaced as one
      return nullptr;
  }
  switch (probeinput(path)) {
    case inputkind::folder:
      return "a folder";
    case inputkind::fifo:
      return "a FIFO";
    case inputkind::socket:
      return "a socket";
    case inputkind::nulldevice:
      return "the null device";
    case inputkind::device:
      return "a device";
    default:
      return "no regular file";
  }
}

std::string printable(const std::string &bytes) {
  // room for the longest form of every byte, \xNN
  std::string out(4 * bytes.size() + 1, '\0');
  printabletext(&out[0], out.size(), bytes.data(), bytes.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string printablelines(const std::string &text) {
  std::string out;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = std::min(text.find('\n', at), text.size());
    out += printable(text.substr(at, end - at));
    if (end < text.size())
      out += '\n';
  }
  return out;
}
