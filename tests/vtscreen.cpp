/*
 * Plays terminal output into a libvterm screen and reads back its cells, colours and cursor. Bytes
 * enter through feedutf8, directly or once feedcp437 has converted them. As it takes them in,
 * libvterm calls back to count scrolled lines and to gather its replies to the host. Rows and
 * columns count from 1 here and from 0 in libvterm.
 */
#include "vtscreen.h"

#include <vterm.h>

#include "pctext.h"

namespace {

int pushline(int, const VTermScreenCell *, void *user) {
  ++*static_cast<int *>(user);
  return 1;
}

void answer(const char *bytes, size_t size, void *user) {
  static_cast<std::string *>(user)->append(bytes, size);
}

const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, pushline, nullptr};

}  // namespace

vtscreen::vtscreen(int rows, int cols) : rows(rows), cols(cols) {
  vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  // libvterm keeps the addresses of answered here and of scrolled below, so the object must not
  // move while vt lives.
  vterm_output_set_callback(vt, answer, &answered);
  screen = vterm_obtain_screen(vt);
  vterm_screen_set_callbacks(screen, &callbacks, &scrolled);
  vterm_screen_reset(screen, 1);
}

int vtscreen::cursorrow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  return pos.row + 1;
}

int vtscreen::cursorcol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  return pos.col + 1;
}

vtscreen::~vtscreen() { vterm_free(vt); }

void vtscreen::feedutf8(const std::string &bytes) {
  vterm_input_write(vt, bytes.data(), bytes.size());
}

void vtscreen::feedcp437(const std::string &bytes) {
  std::string out;
  for (char c : bytes) {
    char units[3];
    // The cast keeps codes from 128 up from turning negative where char is signed; 0xC9 becomes
    // the three bytes E2 95 94.
    out.append(units, cp437toutf8(static_cast<unsigned char>(c), units));
  }
  feedutf8(out);
}

namespace {

int colorindex(const VTermColor &color, bool fore) {
  // Tested first, as a default colour also carries an indexed or RGB type; -2 is left for RGB.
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
  // An empty cell holds 0, read here as a space so that rows keep their full width.
  return cell.chars[0] != 0 ? cell.chars[0] : ' ';
}

std::string vtscreen::text(int row, int col, int n) const {
  std::string out;
  for (int c = col; c < col + n; c++) {
    char units[3];
    out.append(units, utf8(code(row, c), units));
  }
  return out;
}

vtscreen::colors vtscreen::at(int row, int col) const {
  VTermScreenCell cell;
  VTermPos pos = {row - 1, col - 1};
  vterm_screen_get_cell(screen, pos, &cell);
  return {cell.attrs.bold != 0, colorindex(cell.fg, true), colorindex(cell.bg, false)};
}

vtscreen::colors pccolors(int fore, int back) {
  // The VGA's eight colours in PC code order (black, blue, green, cyan, red,
  // magenta, brown, light gray) as ANSI colour indexes; codes 8-15 are the
  // same colours, bright, which a terminal shows as bold.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Colour 14 gives bold and index 3, since 14 & 7 is 6; back is not masked, so it must be 0 to 7.
  return {fore >= 8, ansi[fore & 7], ansi[back]};
}
