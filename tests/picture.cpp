/*
 * Turns a terminal screen into pixels and moves pixels to and from PNG files. A font is unpacked
 * once into a single run of glyph rows and a map from characters to glyph numbers; drawing looks
 * up each cell there and paints it in palette colours. Drawing, writing and reading share one
 * layout, three bytes a pixel with no padding between rows. Failures to read or write are thrown
 * as runtime_error.
 */
#include "picture.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <png.h>
#include <zlib.h>

namespace {

std::vector<unsigned char> gunzip(const std::string &path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr)
    throw std::runtime_error("cannot open " + path);
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  int n;
  while ((n = gzread(in, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  // Noted before the close, which comes first in the test below so that the handle is released
  // after a failed read as well.
  bool failed = n < 0;
  if (gzclose(in) != Z_OK || failed)
    throw std::runtime_error("cannot read " + path);
  return bytes;
}

const unsigned char psf1magic[] = {0x36, 0x04};
const unsigned psf1hastable = 0x02;
const unsigned psf1has512 = 0x01;

}  // namespace

psffont::psffont(const std::string &path) {
  std::vector<unsigned char> bytes = gunzip(path);
  // The size is tested first, so the four header bytes exist before they are read.
  if (bytes.size() < 4 || bytes[0] != psf1magic[0] || bytes[1] != psf1magic[1])
    throw std::runtime_error(path + " is no PSF 1 font");
  unsigned mode = bytes[2];
  rows = bytes[3];
  const std::size_t count = mode & psf1has512 ? 512 : 256;
  // A glyph takes one byte a row: 256 glyphs of 16 rows make 4096 bytes, so such a file needs at
  // least 4100 with its header.
  const std::size_t size = count * rows;
  if (rows == 0 || bytes.size() < 4 + size)
    throw std::runtime_error(path + " is cut short");
  glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + size);
  if (mode & psf1hastable) {
    // for each glyph, its characters as 16-bit words, ended by 0xFFFF;
    // 0xFFFE begins sequences of combining characters, which are passed
    std::size_t at = 4 + size;
    // Both loops ask for a whole word, so a table that is cut short just leaves the remaining
    // glyphs without characters.
    for (std::size_t g = 0; g < count && at + 1 < bytes.size(); g++) {
      bool sequence = false;
      for (; at + 1 < bytes.size(); at += 2) {
        // The low byte comes first: 0x54 0x25 gives 0x2554.
        unsigned word = bytes[at] | bytes[at + 1] << 8;
        if (word == 0xFFFF)
          break;
        // Once set, the flag lasts until the next glyph, so the rest of this glyph's entry is
        // passed over. A character listed under two glyphs keeps the first, as emplace does not
        // overwrite.
        if (word == 0xFFFE)
          sequence = true;
        else if (!sequence)
          index.emplace(word, static_cast<int>(g));
      }
      // Steps over the 0xFFFF, so the next glyph starts at its own first word.
      at += 2;
    }
  }
}

const unsigned char *psffont::glyph(unsigned code) const {
  auto it = index.find(code);
  if (it == index.end())
    it = index.find('?');
  // With neither the character nor '?' in the map, as in a font without a table, a code below 256
  // is itself the glyph number. The font has at least 256 glyphs, so the result stays in range.
  // The pointer returned leads into the font's own storage and must not outlive it.
  int g = it != index.end() ? it->second : (code < 256 ? static_cast<int>(code) : '?');
  return glyphs.data() + static_cast<std::size_t>(g) * rows;
}

// Counts x and y from 0 and does not check them. In a picture 640 wide, pixel (2, 1) starts at
// byte (640 + 2) * 3 = 1926.
std::uint32_t picture::at(int x, int y) const {
  const std::uint8_t *p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

std::uint32_t vgacolor(int index) {
  // ANSI order: black, red, green, brown, blue, magenta, cyan, light gray
  static const std::uint32_t palette[16] = {
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
      0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
  };
  return palette[index & 15];
}

picture draw(const vtscreen &screen, const psffont &font) {
  const int cellwidth = 8;
  const int cellheight = font.height();
  picture image;
  image.width = screen.cols * cellwidth;
  image.height = screen.rows * cellheight;
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int row = 1; row <= screen.rows; row++) {
    for (int col = 1; col <= screen.cols; col++) {
      vtscreen::colors c = screen.at(row, col);
      // A negative colour means none was set: light gray text on black is used then.
      int fore = c.fore < 0 ? 7 : c.fore;
      int back = c.back < 0 ? 0 : c.back;
      // Bold moves a dark colour to its bright twin, brown 3 to yellow 11; colours from 8 up are
      // bright already and would leave the palette's range.
      std::uint32_t ink = vgacolor(c.bold && fore < 8 ? fore + 8 : fore);
      std::uint32_t paper = vgacolor(back);
      const unsigned char *bits = font.glyph(screen.code(row, col));
      for (int y = 0; y < cellheight; y++) {
        for (int x = 0; x < cellwidth; x++) {
          std::uint32_t color = bits[y] & (0x80 >> x) ? ink : paper;
          // Cells count from 1, pixels from 0. With 16 rows a glyph and 640 pixels a row, the top
          // left pixel of row 2, column 3 is at (16 * 640 + 16) * 3 = 30768.
          std::size_t at = ((static_cast<std::size_t>(row - 1) * cellheight + y) * image.width +
                            (col - 1) * cellwidth + x) * 3;
          image.rgb[at] = static_cast<std::uint8_t>(color >> 16);
          image.rgb[at + 1] = static_cast<std::uint8_t>(color >> 8);
          image.rgb[at + 2] = static_cast<std::uint8_t>(color);
        }
      }
    }
  }
  return image;
}

namespace {

struct fileclose {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

}  // namespace

void writepng(const picture &image, const std::string &path) {
  std::unique_ptr<std::FILE, fileclose> out(std::fopen(path.c_str(), "wb"));
  if (!out)
    throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // An error in a later libpng call jumps back here with a nonzero value, so this one branch
  // cleans up for them all. The null test comes first because png_jmpbuf needs a valid struct.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; y++)
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may fail only when flushed or closed, on a full disk for example, so both
  // results count. release hands the file over to this fclose, which keeps the deleter from
  // closing it twice.
  if (std::fflush(out.get()) != 0 || std::ferror(out.get()) || std::fclose(out.release()) != 0)
    throw std::runtime_error("cannot write " + path);
}

picture readpng(const std::string &path) {
  std::unique_ptr<std::FILE, fileclose> in(std::fopen(path.c_str(), "rb"));
  if (!in)
    throw std::runtime_error("cannot open " + path);
  // made before the setjmp, so that a longjmp back skips no constructor
  picture image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("cannot read " + path);
  }
  png_init_io(png, in.get());
  png_read_info(png, info);
  // These four settings bring palette, gray, 16-bit and transparent images to plain 8-bit RGB. The
  // row size used below, width * 3, depends on them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Puts the settings into effect for the rows, so it must follow them and come before the first
  // row is read.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; y++)
    png_read_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}
