// Any index file either gets one of the index reports and stays as it was,
// or is rewritten in the padded form holding the chosen quote, which the
// next run accepts.
#include <cstdio>
#include <cstring>

#include <dirent.h>

#include "harness.h"

namespace {

int files() {
  int n = 0;
  DIR *dir = opendir(scratch("").c_str());
  while (dirent *entry = readdir(dir))
    if (entry->d_name[0] != '.')
      n++;
  closedir(dir);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string index(reinterpret_cast<const char *>(data), size);
  put("QUOTES.TXT", "one\n%\ntwo\n%\n");
  std::remove(scratch("QUOTES.IDX").c_str());
  if (!index.empty())
    put("QUOTES.IDX", index);
  config cfg = scratchconfig();
  cfg.randomquotes = size % 2;
  std::int16_t number = 0;
  auto select = [&] { number = getpos(cfg, 4242); };
  std::string transcript;
  if (run(select, &transcript)) {
    std::string written = get("QUOTES.IDX");
    int count = 0, last = 0, used = 0;
    require(std::sscanf(written.c_str(), "%d   Number of quote in file\r\n%d   Last quote read\r\n%n",
                        &count, &last, &used) == 2);
    require(used == static_cast<int>(written.size()));
    require(last == number);
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "%5d   Number of quote in file\r\n%5d   Last quote read\r\n", count, last);
    require(written == expected);
    require(run(select, &transcript));
  } else {
    std::string message = reported(transcript, "getpos");
    // or a file that reads, but not as an index vkn may replace (control
    // bytes, more lines): refused at the update, kept as it is
    require(message == "Error reading line 1 of index file" ||
            message == "Error reading line 2 of index file" ||
            message == "No line after line 1" || message == "No line after line 2" ||
            message == "Error updating index file");
    require(get("QUOTES.IDX") == index);
  }
  require(files() == 2);  // quotes and index, nothing left over
  return 0;
}
