// Any quote file and settings either give the not-found report and leave
// the previous screen, or a screen of text lines that never pass column 79;
// and passing over separators counts them as reading every piece does.
#include <climits>
#include <cstring>

#include "fileio.h"
#include "harness.h"

namespace {

// The length of the clearing (and centring) sequence that starts a row.
std::size_t prefix(const std::string &row, bool centred) {
  if (row.compare(0, 3, "\x1b[K") != 0)
    return 0;
  if (!centred)
    return 3;
  if (row.compare(3, 2, "\x1b[") != 0)
    return 0;
  std::size_t c = row.find_first_not_of("0123456789", 5);
  return c != std::string::npos && c > 5 && row[c] == 'C' ? c + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 5)
    return 0;
  config cfg = scratchconfig();
  cfg.separator = static_cast<char>(data[0]);
  std::int16_t number = static_cast<std::int16_t>(data[1] | data[2] << 8);
  cfg.centerquotes = data[3] % 3;
  cfg.screen = static_cast<std::int8_t>(data[4]);
  put("QUOTES.TXT", std::string(reinterpret_cast<const char *>(data) + 5, size - 5));
  put("HEADER.ANS", "");
  put("FOOTER.ANS", "");
  // a screen of an earlier run, which a run may replace
  const std::string previous =
      "previous screen\r\n\r\n\x1b[11;0H\x1b[1;37;44m\x1b[K Velkarin 2.0\x1b[11;66HHOLBRANE  1992"
      "\r\n\x1b[K";
  put("QUOTE.ANS", previous);

  // passing over separators agrees with reading every piece
  {
    const int sep = static_cast<unsigned char>(cfg.separator);
    textinput fast;
    require(fast.open(cfg.quotepath));
    textinput slow;
    require(slow.open(cfg.quotepath));
    long pieces = 0;
    char piece[256];
    for (int n; (n = slow.getpiece(piece, 255)) > 0;)
      if (static_cast<unsigned char>(piece[0]) == sep)
        pieces++;
    require(fast.skipseparators(sep, LONG_MAX) == pieces);
  }

  std::string transcript;
  bool ok = run([&] { makequote(cfg, number); }, &transcript);
  std::string screen = get("QUOTE.ANS");
  if (!ok) {
    require(reported(transcript, "makequote") == "Selected quote not found in quote file");
    require(screen == previous);
    return 0;
  }
  checktextoutput(screen);
  require(screen.compare(0, 4, "\r\n\x1b[") == 0);
  require(screen.compare(screen.size() - 3, 3, "\x1b[K") == 0);
  // the rows after the title bar and the empty row: one per quote line
  std::size_t start = screen.find("\x1b[K\r\n");
  require(start != std::string::npos);
  start += 5;
  int rows = 0;
  for (std::size_t end; (end = screen.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string row = screen.substr(start, end - start);
    // a line that starts with a NUL writes no bytes, not even its line end,
    // so its clearing (and centring) run into the next line's
    require(prefix(row, cfg.centerquotes == 1) > 0);
    for (std::size_t n; (n = prefix(row, cfg.centerquotes == 1)) > 0;)
      row = row.substr(n);
    require(row.size() <= 78);
    require(row.find('\0') == std::string::npos);
    rows++;
  }
  require(rows <= 20);
  return 0;
}
