// The picture's pixels are the emulator's cells.
#include <gtest/gtest.h>

#include "picture.h"
#include "testutil.h"

namespace {

const int cellwidth = 8;

// Every pixel of a cell in one colour.
bool cellis(const picture &image, int cellheight, int row, int col, std::uint32_t color) {
  for (int y = 0; y < cellheight; y++)
    for (int x = 0; x < cellwidth; x++)
      if (image.at((col - 1) * cellwidth + x, (row - 1) * cellheight + y) != color)
        return false;
  return true;
}

int findrow(const vtscreen &vt, const std::string &start) {
  for (int r = 1; r <= vt.rows; r++)
    if (vt.row(r).compare(0, start.size(), start) == 0)
      return r;
  return 0;
}

// The example kit's screen drawn, written as a PNG and read back: the
// pixels are the terminal emulator's cells in the VGA font and colours.
TEST(Picture, ShowsTheEmulatorsCells) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  vtscreen vt(25, 80);
  vt.feedcp437(dir.read("QUOTE.ANS"));
  psffont font(VKN_FONT);
  ASSERT_EQ(font.height(), 16);
  writepng(draw(vt, font), dir.file("screen.png"));
  picture image = readpng(dir.file("screen.png"));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 25 * 16);

  // the title bar across the whole row in its background, blue
  int title = findrow(vt, " Velkarin 2.0");
  ASSERT_GT(title, 0);
  for (int col : {1, 40, 80}) {
    EXPECT_EQ(vt.at(title, col).back, 4) << "column " << col;
    EXPECT_TRUE(cellis(image, 16, title, col, 0x0000AA)) << "column " << col;
  }

  // the first letter of the quote in yellow on black, drawn as the font has it
  int row = title + 2;
  int col = 1;
  while (col <= 80 && vt.code(row, col) == ' ')
    col++;
  ASSERT_LE(col, 80);
  ASSERT_EQ(vt.at(row, col), pccolors(14, 0));
  const unsigned char *bits = font.glyph(vt.code(row, col));
  int ink = 0;
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < cellwidth; x++) {
      bool set = bits[y] & (0x80 >> x);
      ink += set;
      EXPECT_EQ(image.at((col - 1) * cellwidth + x, (row - 1) * 16 + y),
                set ? 0xFFFF55u : 0x000000u)
          << "pixel " << x << "," << y;
    }
  }
  EXPECT_GT(ink, 10);
}

// Code page 437's box and block characters reach the font's own glyphs.
TEST(Picture, FontFindsCodePage437Characters) {
  psffont font(VKN_FONT);
  for (unsigned code : {0x2554u, 0x2588u, 0x25A0u, 0x00E9u})
    EXPECT_NE(font.glyph(code), font.glyph('?')) << std::hex << code;
  EXPECT_EQ(font.glyph(0x4E00), font.glyph('?'));
}

}  // namespace
