/*
 * Writes random art and quotes into a scratch copy of the example kit, and keeps in the returned
 * randomkit what a test needs to predict the result. makerandomkit draws the header and footer
 * through randomscreen and the quotes through randomtext. They share one generator by reference,
 * so adding, dropping or reordering a draw changes everything generated after it.
 */
#include "randomkit.h"

#include "kit.h"

std::string astext(const std::string &bytes) {
  std::string out;
  // Without a 0x1A byte, find gives npos and substr keeps the whole text.
  for (char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c == '\r')
      continue;
    // As every CR was dropped above, "a\nb" and "a\r\nb" both come out as "a\r\nb".
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

namespace {

std::string randomtext(std::mt19937 &random, int most, bool screen, bool bbs) {
  static const char quoteletters[] = "abcdefghij   .,\t\b";
  static const char screenletters[] = "KMPQSTUWXYZ   \xb0\xdb\xc4\xff\t\b";
  // with the bytes that ANSI-BBS terminals show as characters
  static const char bbsletters[] = "KMPQSTUWXYZ   \xb0\xdb\xc4\xff\t\b\x01\x0b\x0c\x7f";
  const char *letters = bbs ? bbsletters : screen ? screenletters : quoteletters;
  // The - 1 keeps the literal's closing NUL from being drawn.
  const size_t kinds = bbs ? sizeof bbsletters - 1
                       : screen ? sizeof screenletters - 1 : sizeof quoteletters - 1;
  std::string text(random() % (most + 1), ' ');
  const bool blank = random() % 6 == 0;
  for (char &c : text)
    c = blank ? ' ' : letters[random() % kinds];
  return text;
}

}  // namespace

std::string randomtext(std::mt19937 &random, int most, bool screen) {
  return randomtext(random, most, screen, false);
}

std::string randomscreen(std::mt19937 &random, int mostlines, bool bbs) {
  std::string text;
  if (random() % 3 == 0)
    text += random() % 2 ? "\x1b[2J" : "\x1b[0m\x1b[2J\x1b[1;1H";
  const int lines = random() % (mostlines + 1);
  const bool dos = random() % 2;
  for (int i = 0; i < lines; i++) {
    // each draw a statement of its own, in a fixed order: the operands of
    // + are evaluated in the order the compiler picks, and the kits must be
    // the same whichever compiler built the tests
    if (random() % 8 == 0) {
      const auto back = random() % 8;
      const auto fore = random() % 8;
      text += "\x1b[1;3" + std::to_string(fore) + ";4" + std::to_string(back) + "m";
    }
    if (random() % 12 == 0) {
      const auto column = 1 + random() % 80;
      const auto row = 1 + random() % 30;
      text += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    if (bbs && random() % 12 == 0) {
      const int n = random() % 6;
      // When n is 0 this gives "\x1b[0C", a move with an explicit zero count, without drawing
      // direction or count.
      const char direction = "ABCD"[n == 0 ? 2 : random() % 4];
      const auto count = n == 0 ? 0 : random() % 6;
      text += "\x1b[" + std::to_string(count) + direction;
    }
    if (bbs && random() % 12 == 0)
      text += "\x1b[s" + randomtext(random, 20, true, true) + "\x1b[u";
    if (bbs && random() % 6 == 0) {
      const std::string bar(80, "XY\xdb"[random() % 3]);
      // With a limit of 0 the text is always empty, but the call still takes two draws from the
      // generator.
      text += randomtext(random, 0, true, true) + bar;
    } else {
      text += randomtext(random, 100, true, bbs);
    }
    if (i + 1 < lines || random() % 2)
      text += dos ? "\r\n" : "\n";
  }
  // The tail starts with 0x1A, where astext cuts.
  if (random() % 10 == 0)
    text += "\x1aSAUCE00 a record\r\nwith lines\r\n";
  return text;
}

randomkit makerandomkit(std::mt19937 &random, const scopedtempdir &dir, int number, int rows,
                        bool bbs) {
  randomkit kit;
  copykit(dir);
  setconfigline(dir, 13, std::to_string(rows));
  setconfigline(dir, 11, random() % 2 ? "1" : "0");
  // now and then the example kit's header, drawn as ANSI art is
  kit.header = number % 10 == 0 ? readfile(std::string(VKN_SOURCE_DIR) + "/example/HEADER.ANS")
                                : randomscreen(random, 30, bbs);
  // now and then a footer that goes back up over the block
  kit.footer = randomscreen(random, 6, bbs);
  if (random() % 4 == 0) {
    const auto column = 1 + random() % 40;
    // With 25 rows this gives 12 to 24, the lower half of the screen.
    const auto row = rows / 2 + random() % (rows / 2 + 1);
    kit.footer = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" + kit.footer;
  }
  dir.write("HEADER.ANS", kit.header);
  dir.write("FOOTER.ANS", kit.footer);
  std::string quotes;
  long line = 1;
  kit.count = 1 + random() % 6;
  for (int q = 0; q < kit.count; q++) {
    // Line numbers count from 1 and include the "%" lines: after a first quote of 3 lines, the
    // second starts at 5. This holds because no letter set contains a newline.
    kit.starts.push_back(line);
    const int lines = 1 + random() % 20;
    for (int i = 0; i < lines; i++, line++)
      quotes += randomtext(random, 100, false, bbs && random() % 20 == 0) + "\n";
    quotes += "%\n";
    line++;
  }
  dir.write("QUOTES.TXT", quotes);
  return kit;
}
