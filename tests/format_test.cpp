// formattext against the C library's printf, and printabletext against
// the C library's UTF-8 decoder.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <string>
#include <tuple>
#include <vector>

#include "textformat.h"

namespace {

// The C library's printf is the oracle: every text the program formats
// must come out as it would have made it.
TEST(Format, AsPrintfMakesIt) {
  char ours[64];
  char theirs[64];
#define SAME(...)                                                   \
  do {                                                              \
    int n = formattext(ours, sizeof ours, __VA_ARGS__);             \
    int m = std::snprintf(theirs, sizeof theirs, __VA_ARGS__);      \
    EXPECT_EQ(n, m) << #__VA_ARGS__;                                \
    EXPECT_STREQ(ours, theirs) << #__VA_ARGS__;                     \
  } while (0)
  SAME("%5d   Number of quote in file\n%5d   Last quote read\n", 12, 1);
  SAME("%d   Number of quote in file\n0   Last quote read\n", 32767);
  SAME("\x1b[%d;%d;%dm", 1, 37, 44);
  SAME("\x1b[%d;0H", -4);
  SAME("%5d|%5d|%5d", -32768, 123456, 0);
  SAME("%d %d", INT_MIN, INT_MAX);
  SAME("%ld %u", LONG_MIN, UINT_MAX);
  SAME("%-6s|%6s|%s|%c%c", "ab", "cd", "", 'x', 0x1b);
  SAME("100%% of %s", "quotes");
  SAME("%*d|%*d|%*s", 5, 12, -4, 3, 0, "x");
#undef SAME
}

TEST(Format, TooLongOrUnknownIsRefused) {
  char text[8];
  EXPECT_EQ(formattext(text, sizeof text, "%s", "1234567"), 7);
  EXPECT_EQ(formattext(text, sizeof text, "%s", "12345678"), -1);
  EXPECT_STREQ(text, "1234567");  // what fits, still ended
  EXPECT_EQ(formattext(text, sizeof text, "%5d", 123), 5);
  EXPECT_EQ(formattext(text, sizeof text, "%x", 1), -1);
  // refused, with what came before it ended, as the console writes it
  EXPECT_EQ(formattext(text, sizeof text, "ab%lu", 1ul), -1);
  EXPECT_STREQ(text, "ab");
}

// The escaped text of bytes, with room for all of it.
std::string printed(const std::string &bytes) {
  std::string out(4 * bytes.size() + 1, '\0');
  EXPECT_EQ(printabletext(&out[0], out.size(), bytes.data(), bytes.size()), bytes.size());
  return out.c_str();
}

// The C library's UTF-8 decoder is the oracle: a sequence of bytes from
// 0x80 on stays as it is exactly where the decoder reads it as one
// character from U+00A0 to U+10FFFF (no C1 control, overlong form or
// surrogate), and its first byte is written \xNN otherwise.
TEST(Printable, KeepsWhatTheCLibraryReadsAsOneCharacter) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  // a wchar_t of 16 bits (Windows) holds no character past U+FFFF
  if (sizeof(wchar_t) < 4 || std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    GTEST_SKIP() << "no C.UTF-8 locale with 32-bit characters";
  std::vector<std::string> sequences;
  for (int lead = 0x80; lead < 0x100; lead++)
    for (int second = 0; second < 0x100; second++) {
      const std::string two = {static_cast<char>(lead), static_cast<char>(second)};
      sequences.push_back(two);
      if (lead >= 0xe0)
        for (int third : {0x00, 0x7f, 0x80, 0x9f, 0xa0, 0xbf, 0xc0, 0xff}) {
          sequences.push_back(two + static_cast<char>(third));
          if (lead >= 0xf0)
            for (int fourth : {0x7f, 0x80, 0xbf, 0xc0})
              sequences.push_back(two + static_cast<char>(third) + static_cast<char>(fourth));
        }
    }
  int differ = 0;
  for (const std::string &bytes : sequences) {
    std::mbstate_t state = {};
    wchar_t code;
    const std::size_t n = std::mbrtowc(&code, bytes.data(), bytes.size(), &state);
    // a shorter character first: its own sequence answers for it
    if (n < bytes.size())
      continue;
    // glibc reads codes past U+10FFFF too, which UTF-8 (RFC 3629) has not
    const unsigned long value = static_cast<unsigned long>(code);
    const bool kept = n == bytes.size() && value >= 0xa0 && value <= 0x10ffff;
    const std::string out = printed(bytes);
    static const char hex[] = "0123456789ABCDEF";
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    const std::string escaped = std::string("\\x") + hex[lead >> 4] + hex[lead & 15];
    if (kept ? out != bytes : out.compare(0, 4, escaped) != 0) {
      if (++differ <= 5)
        ADD_FAILURE() << (kept ? "not kept: " : "not escaped: ") << printed(bytes);
    }
  }
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(differ, 0);
}

// The notation, and a text that does not fit: whole characters alone, and
// the count of the bytes taken, so that a caller goes on from there.
TEST(Printable, EscapesControlsAndCutsAtWholeCharacters) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"Q\x1b]0;pwn\x07.TXT", "Q^[]0;pwn^G.TXT"},
      {std::string("a\0b\x7f\x1f", 5), "a^@b^?^_"},
#if defined(_WIN32)
      // the ANSI code page's characters, 0x80 to 0x9F among them
      {"\x9b" "2J Acc\xe8s \x80", "\x9b" "2J Acc\xe8s \x80"},
#else
      {"\x9b" "2J \xc2\x9b" "2J", "\\x9B2J \\xC2\\x9B2J"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"end \xe2\x82", "end \\xE2\\x82"},
#endif
  };
  for (const auto &c : cases)
    EXPECT_EQ(printed(c.bytes), c.shown) << c.shown;
  const std::string bytes = "ab\xc3\xa9\x1b";
  char text[8];
  for (const auto &[size, taken, shown] :
       {std::tuple<std::size_t, std::size_t, std::string>{7, 5, "ab\xc3\xa9^["},
        {6, 4, "ab\xc3\xa9"},
#if defined(_WIN32)
        // each byte a character of its own
        {4, 3, "ab\xc3"},
#else
        {4, 2, "ab"},
#endif
        {1, 0, ""}}) {
    EXPECT_EQ(printabletext(text, size, bytes.data(), bytes.size()), taken) << size;
    EXPECT_EQ(std::string(text), shown) << size;
  }
}

}  // namespace
