/*
 * Gives the tests throwaway folders, whole-file reads and writes, captured console output and runs
 * of the built programs. A scopedtempdir makes its folder on construction, resolves names against
 * it through file(), and deletes it on destruction. Its write and read go through writefile and
 * readfile, which throw when a file cannot be opened. runvkn chains startvkn and finish, so it
 * returns only once the run is collected.
 */
#include "testutil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "capture.h"
#include "fileio.h"

scopedtempdir::scopedtempdir() {
  // TMPDIR on POSIX, TMP or TEMP on Windows
  std::string base = (std::filesystem::temp_directory_path() / "vkntest").string();
  for (int attempt = 0; attempt < 100; attempt++) {
    // Room for base, seven more characters and a last byte that the resize below drops:
    // /tmp/vkntest, 12 characters, gets a buffer of 20 and a name of 19.
    std::string name(base.size() + 8, '\0');
    uniquename(base.c_str(), &name[0]);
    name.resize(base.size() + 7);
    // False means the folder already exists, so another name is tried; other failures throw at
    // once.
    if (std::filesystem::create_directory(name)) {
      dir = name;
      return;
    }
  }
  throw std::runtime_error("cannot make a folder for " + base);
}

scopedtempdir::~scopedtempdir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir, ignored);
}

void scopedtempdir::write(const std::string &name, const std::string &bytes) const {
  writefile(file(name), bytes);
}

std::string scopedtempdir::read(const std::string &name) const {
  return readfile(file(name));
}

bool scopedtempdir::exists(const std::string &name) const {
  return std::filesystem::exists(file(name));
}

std::vector<std::string> scopedtempdir::list() const {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

scopedfolder::scopedfolder(const std::string &path)
    : before(std::filesystem::current_path().string()) {
  // If this throws, the destructor does not run, and the working folder is still the old one.
  std::filesystem::current_path(path);
}

scopedfolder::~scopedfolder() {
  std::error_code ignored;
  std::filesystem::current_path(before, ignored);
}

void writefile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when flushed, and the stream's destructor would hide that; a
  // failed open is caught here too.
  if (!out.flush())
    throw std::runtime_error("cannot write " + path);
}

std::string readfile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

consolerun capture(const std::function<void()> &code, bool terminal) {
  return capture(code, terminal ? consolekind::ansi : consolekind::plain);
}

consolerun capture(const std::function<void()> &code, consolekind how) {
  consolerun run{0, ""};
  run.status = capturerun(code, &run.transcript, how);
  return run;
}

runoptions vkncheck() {
  runoptions options;
  options.program = VKN_CHECK_EXE;
  return options;
}

processrun runvkn(const std::string &dir, const std::vector<std::string> &args,
                  const runoptions &options) {
  return finish(startvkn(dir, args, options));
}

std::string fatalreport(const std::string &fctname, const std::string &message) {
  return "\nA fatal error as occured !\n\nError reported in function: " + fctname +
         "\nError reported by function: " + message + "\n";
}

void copykit(const scopedtempdir &dir) {
  for (const char *name : {"VKN.CFG", "QUOTES.TXT", "HEADER.ANS", "FOOTER.ANS"})
    dir.write(name, readfile(std::string(VKN_SOURCE_DIR) + "/example/" + name));
}

std::string oldscreen(const std::string &header) {
  // The erase after each colour change paints the row in that background; the 14 characters from
  // column 66 end at column 79.
  return header +
         "\r\n\x1b[11;0H\x1b[1;37;44m\x1b[K Velkarin 2.0\x1b[11;66HHOLBRANE  1992\r\n"
         "\x1b[1;33;40m\x1b[K\r\n\x1b[K\x1b[36CHello\r\n\x1b[K";
}

std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    // An LF that already has its CR gets a second one, so text must come in with bare LF ends.
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}
