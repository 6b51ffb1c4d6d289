#ifndef VKN_VTSCREEN_H
#define VKN_VTSCREEN_H

#include <string>

struct VTerm;
struct VTermScreen;

// What a caller's terminal shows: a libvterm screen fed with bytes.
// Rows and columns count from 1, as the screen file's positions do.
class vtscreen {
 public:
  vtscreen(int rows, int cols);
  ~vtscreen();
  vtscreen(const vtscreen &) = delete;
  vtscreen &operator=(const vtscreen &) = delete;

  void feedutf8(const std::string &bytes);
  // A screen file in code page 437, as a BBS sends it to an ANSI terminal.
  void feedcp437(const std::string &bytes);

  // The characters of n cells, as UTF-8; an empty cell reads as a space.
  std::string text(int row, int col, int n) const;
  std::string row(int r) const { return text(r, 1, cols); }
  // A cell's character as a code point; a space for an empty cell.
  unsigned code(int row, int col) const;
  // Where the cursor stands.
  int cursorrow() const;
  int cursorcol() const;
  // Rows that went off the top as the screen scrolled, so far.
  int scrolls() const { return scrolled; }
  // What the terminal sent back to the host so far, as answers to requests.
  const std::string &answers() const { return answered; }

  // A cell's colours as ANSI colour indexes (0-7); -1 for the default.
  struct colors {
    bool bold;
    int fore;
    int back;
    bool operator==(const colors &o) const {
      return bold == o.bold && fore == o.fore && back == o.back;
    }
  };
  colors at(int row, int col) const;

  const int rows;
  const int cols;

 private:
  VTerm *vt;
  VTermScreen *screen;
  int scrolled = 0;
  std::string answered;
};

// The colours a PC text colour and background code show as.
vtscreen::colors pccolors(int fore, int back);

#endif
