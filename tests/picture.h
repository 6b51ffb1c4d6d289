#ifndef VKN_PICTURE_H
#define VKN_PICTURE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vtscreen.h"

// A PC console font in PSF 1 form (gzipped, as Debian's console-data ships
// them): 8 pixels wide, with a table from Unicode to its glyphs.
class psffont {
 public:
  // Throws when the file is not such a font.
  explicit psffont(const std::string &path);
  int height() const { return rows; }
  // The rows of a character's glyph, bit 7 the leftmost pixel; the glyph of
  // '?' for a character the font lacks.
  const unsigned char *glyph(unsigned code) const;

 private:
  int rows = 0;
  std::vector<unsigned char> glyphs;
  std::map<unsigned, int> index;
};

// An RGB picture, 8 bits a channel.
struct picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row after row, 3 bytes a pixel
  std::uint32_t at(int x, int y) const;  // 0xRRGGBB
};

// The colour of an ANSI colour index as a PC's VGA shows it: 0-7, or 8-15
// bright.
std::uint32_t vgacolor(int index);

// What a caller sees: every cell of the screen drawn with the font, in the
// cell's colours (bold brightens the text, as on a PC).
picture draw(const vtscreen &screen, const psffont &font);

// Throw when the file cannot be written or read.
void writepng(const picture &image, const std::string &path);
picture readpng(const std::string &path);

#endif
