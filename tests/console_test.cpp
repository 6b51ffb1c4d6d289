// The console: its colours, clearing, capture, code page and banner, and
// that each write holds whole UTF-8 characters and whole sequences.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "pctext.h"
#include "stdfcts.h"
#include "testutil.h"
#include "vknfcts.h"

namespace {

const std::string ESC = "\x1b";
const std::string square = "\xe2\x96\xa0";  // U+25A0, code page 437's 0xFE

TEST(Console, PlainTranscriptHasNoSequencesAndLfLineEnds) {
  consolerun run = capture([] {
    textcolor(14);
    clrscr();
    clreol();
    cputs("\xfe Done\r\n\n");
  });
  EXPECT_EQ(run.transcript, square + " Done\n\n");
}

// DOS's log of the console: the code page 437 bytes themselves, each line
// end CR LF, whether the text had its CR or not.
TEST(Console, DosTranscriptIsCodePage437WithCrLf) {
  consolerun run = capture(
      [] {
        textcolor(14);
        clrscr();
        clreol();
        cputs("\n\xfe Done\r\n\n");
        cprintf("%s\r\n", "x");
      },
      consolekind::dostext);
  EXPECT_EQ(run.transcript, "\r\n\xfe Done\r\n\r\nx\r\n");
}

TEST(Console, TerminalGetsColoursAndClearing) {
  consolerun run = capture(
      [] {
        textbackground(1);
        textcolor(15);
        clreol();
        cputs("a\r\n");
        textcolor(6);
        cputs("b");
        cputs("c");
      },
      true);
  // each change shows at once, as the console's colour calls did
  EXPECT_EQ(run.transcript, ESC + "[0;37;44m" + ESC + "[0;1;37;44m" + ESC + "[Ka\r\n" + ESC +
                                "[0;33;44mbc");
}

TEST(Console, CaptureGivesTheConsoleBackWhereItWent) {
  std::string outer;
  const consolesink append = [](void *to, const char *bytes, std::size_t size) {
    static_cast<std::string *>(to)->append(bytes, size);
  };
  consolecapture(append, &outer, consolekind::ansi);
  textcolor(14);
  cputs("a");
  std::string inner;
  EXPECT_EQ(capturerun([] { cputs("b"); }, &inner), 0);
  EXPECT_EQ(capturerun([] { (assert)(0, "f", 0, "t"); }, &inner), 1);
  // a null string drops the text
  consolecapture(nullptr, nullptr, consolekind::ansi);
  cputs("dropped");
  consolerelease();
  // still in yellow, which the terminal already shows
  cputs("c");
  textcolor(7);
  consolerelease();
  EXPECT_EQ(inner, "b" + fatalreport("f", "t"));
  EXPECT_EQ(outer, ESC + "[0;1;33;40ma" + "c" + ESC + "[0;37;40m");
}

// Each write the console sends, as the platform's write would get it.
std::vector<std::string> writes(const std::function<void()> &code, consolekind how) {
  std::vector<std::string> sent;
  const consolesink record = [](void *to, const char *bytes, std::size_t size) {
    static_cast<std::vector<std::string> *>(to)->emplace_back(bytes, size);
  };
  consolecapture(record, &sent, how);
  // a fatal report ends the code, not the test
  void (*outer)(int) = fatalhook([](int status) { throw status; });
  try {
    code();
  } catch (int) {
  }
  fatalhook(outer);
  consolerelease();
  return sent;
}

// Where a write cuts a UTF-8 character or a control sequence, or "".
std::string cutunit(const std::string &write) {
  const std::size_t size = write.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = static_cast<unsigned char>(write[i]);
    if (c == 0x1b) {
      std::size_t j = i + 1;
      if (j < size && write[j] == '[')
        for (j++; j < size && write[j] >= 0x30 && write[j] <= 0x3f; j++) {
        }
      if (j >= size || write[j] < 0x40 || write[j] > 0x7e)
        return "a sequence cut at byte " + std::to_string(i);
      i = j + 1;
      continue;
    }
    const std::size_t length = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : 0;
    if (length == 0)
      return "no character's first byte at byte " + std::to_string(i);
    if (i + length > size)
      return "a character cut at byte " + std::to_string(i);
    for (std::size_t k = 1; k < length; k++)
      if ((static_cast<unsigned char>(write[i + k]) & 0xc0) != 0x80)
        return "a character cut at byte " + std::to_string(i);
    i += length;
  }
  return "";
}

// A console that decodes each write on its own (Windows's, Wine's) shows a
// character cut in two as U+FFFD and a sequence cut in two as its text:
// texts of every length about the console's buffer, in colours, each write
// whole, on a terminal and in a log alike.
TEST(Console, EveryWriteHoldsWholeCharactersAndSequences) {
  const auto run = [] {
    titlescreen();
    for (int n = 1; n < 600; n += 1 + n / 40) {
      textbackground(n % 8);
      textcolor(n % 16);
      cputs(std::string(static_cast<std::size_t>(n % 3), 'x').c_str());
      cputs(std::string(static_cast<std::size_t>(n), '\xfe').c_str());
      clreol();
      cprintf("%s\xb3%d\r\n", std::string(static_cast<std::size_t>(n % 250), '\xc9').c_str(), n);
      if (n % 7 == 0)
        clrscr();
    }
    (assert)(0, "getpos", 0, "\xfe");
  };
  for (const consolekind how : {consolekind::ansi, consolekind::plain}) {
    std::string whole;
    for (const std::string &write : writes(run, how)) {
      EXPECT_EQ(cutunit(write), "") << "kind " << static_cast<int>(how) << ", a write of "
                                    << write.size() << " bytes after " << whole.size();
      whole += write;
    }
    EXPECT_EQ(whole, capture(run, how).transcript);
  }
}

TEST(Console, CodePage437BecomesUtf8) {
  struct {
    unsigned char byte;
    const char *utf8;
  } cases[] = {
      {'A', "A"},          {0x80, "\xc3\x87"},     {0xb3, "\xe2\x94\x82"},
      {0xc9, "\xe2\x95\x94"}, {0xdb, "\xe2\x96\x88"}, {0xfe, "\xe2\x96\xa0"},
      {0xff, "\xc2\xa0"},
  };
  for (const auto &c : cases) {
    char out[3];
    EXPECT_EQ(std::string(out, cp437toutf8(c.byte, out)), c.utf8) << "byte " << int(c.byte);
  }
}

// Each banner line is 79 characters with its texts at fixed columns.
TEST(Console, BannerLinesKeepTheirColumns) {
  std::string text = capture(titlescreen).transcript;
  size_t first = text.find('\n');
  ASSERT_NE(first, std::string::npos);
  std::string line1 = text.substr(0, first);
  size_t second = text.find('\n', first + 1);
  std::string line2 = text.substr(first + 1, second - first - 1);
  EXPECT_EQ(text.substr(second), "\n\n");
  ASSERT_EQ(line1.size(), 79u);
  ASSERT_EQ(line2.size(), 79u);
  EXPECT_EQ(line1.substr(0, 16), " VKN 2.0        ");
  EXPECT_EQ(line1.substr(16, 11), "Velkarin ! ");
  EXPECT_NE(line1[55], ' ');
  EXPECT_EQ(line1[54], ' ');
  EXPECT_EQ(line1.substr(70), " may 1992");
  EXPECT_EQ(line2.substr(0, 16), " HOLBRANE       ");
  EXPECT_NE(line2[16], ' ');
  EXPECT_NE(line2[78], ' ');
}

TEST(Console, BannerRowsAreBlueAndMagentaThenLightGray) {
  std::string text = capture(titlescreen, true).transcript;
  EXPECT_EQ(text.find(ESC + "[0;37;40m" + ESC + "[H" + ESC + "[2J"), 0u);
  EXPECT_NE(text.find(ESC + "[0;1;37;44m" + ESC + "[K VKN 2.0"), std::string::npos);
  EXPECT_NE(text.find(ESC + "[0;1;37;45m" + ESC + "[K HOLBRANE"), std::string::npos);
  // light gray on black comes back with the next text
  std::string after = capture([] {
                        titlescreen();
                        cputs("x");
                      },
                      true)
                          .transcript;
  EXPECT_EQ(after.substr(after.size() - 11), ESC + "[0;37;40mx");
}

TEST(Console, ClosingMessageInYellowThenLightGray) {
  consolerun run = capture(
      [] {
        endscreen();
        cputs("x");
      },
      true);
  EXPECT_EQ(run.transcript, ESC + "[0;1;33;40mThank you for using VELKARIN 2.0 !\r\n"
                                  "Another fine program from HOLBRANE.\r\n\n" +
                                ESC + "[0;37;40mx");
  // and light gray on black is sent before the run ends
  const std::string gray = ESC + "[0;37;40m";
  std::string alone = capture(endscreen, true).transcript;
  EXPECT_EQ(alone.substr(alone.size() - gray.size()), gray);
}

}  // namespace
