#include "vtscreen.h"

#include <vterm.h>

#include "console.h"
#include "stdfcts.h"

vtscreen::vtscreen(int rows, int cols) : rows(rows), cols(cols) {
  vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
}

vtscreen::~vtscreen() { vterm_free(vt); }

void vtscreen::feedutf8(const std::string &bytes) {
  vterm_input_write(vt, bytes.data(), bytes.size());
}

void vtscreen::feedcp437(const std::string &bytes) {
  std::string utf8;
  for (char c : bytes)
    cp437toutf8(static_cast<unsigned char>(c), utf8);
  feedutf8(utf8);
}

namespace {

int colorindex(const VTermColor &color, bool fore) {
  if (fore ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
    return -1;
  if (!VTERM_COLOR_IS_INDEXED(&color))
    return -2;
  return color.indexed.idx;
}

}  // namespace

unsigned vtscreen::code(int row, int col) const {
  VTermScreenCell cell;
  VTermPos pos = {row - 1, col - 1};
  vterm_screen_get_cell(screen, pos, &cell);
  return cell.chars[0] != 0 ? cell.chars[0] : ' ';
}

std::string vtscreen::text(int row, int col, int n) const {
  std::string out;
  for (int c = col; c < col + n; c++)
    appendutf8(code(row, c), out);
  return out;
}

vtscreen::colors vtscreen::at(int row, int col) const {
  VTermScreenCell cell;
  VTermPos pos = {row - 1, col - 1};
  vterm_screen_get_cell(screen, pos, &cell);
  return {cell.attrs.bold != 0, colorindex(cell.fg, true), colorindex(cell.bg, false)};
}

vtscreen::colors pccolors(int fore, int back) {
  return {foretable[fore].bold != 0, foretable[fore].fore - 30, backtable[back] - 40};
}
