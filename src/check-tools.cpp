// vkncheck's own tools: a scratch folder, a whole file's bytes, and kit
// bytes made fit for a message.

#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#include <sddl.h>

#include <vector>
#else
#include <cstdlib>
#endif

#include "check.h"
#include "fileio.h"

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
  LocalFree(descriptor);
  return made;
}
#endif

}  // namespace

scratchfolder::scratchfolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec)
    return;
  std::string prefix = (base / "vkncheck").string();
#if defined(_WIN32)
  for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
    std::string name(prefix.size() + 8, '\0');
    uniquename(prefix.c_str(), &name[0]);
    name.resize(prefix.size() + 7);
    if (privatefolder(name))
      path = name;
  }
#else
  // made with mode 700 by the one call that makes it
  std::string name = prefix + "XXXXXX";
  if (mkdtemp(&name[0]) != nullptr)
    path = name;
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

std::string printable(const std::string &bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 || c == 0x7f) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // a whole UTF-8 character from U+00A0 on stays; C1 controls, in either
    // form, and bytes that are no UTF-8 go by their values
    const int n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    bool whole = n > 0 && i + n <= bytes.size();
    for (int k = 1; whole && k < n; k++)
      whole = (static_cast<unsigned char>(bytes[i + k]) & 0xc0) == 0x80;
    // nor an overlong form, a surrogate or a code past U+10FFFF
    const unsigned char next = whole ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    whole = whole && !(c == 0xc2 && next < 0xa0) && !(c == 0xe0 && next < 0xa0) &&
            !(c == 0xed && next >= 0xa0) && !(c == 0xf0 && next < 0x90) && !(c == 0xf4 && next >= 0x90);
    if (whole) {
      out.append(bytes, i, n);
      i += n - 1;
      continue;
    }
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}
