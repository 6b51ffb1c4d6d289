#ifndef VKN_CHECK_H
#define VKN_CHECK_H

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The kit checker behind vkncheck: reads a kit with vkn's own readers and
// collects every finding instead of stopping at the first.

struct finding {
  enum level { error, warning, note };
  std::string file;  // as the configuration names it
  long line;         // 1-based; 0 where no line applies
  level kind;
  std::string type;  // what kind of finding, for the limit of 10 a kind
  std::string text;
};

struct checkreport {
  std::string config;  // the configuration's path as given
  std::vector<finding> findings;
  long quotes = -1;    // -1: the quote file could not be read
  std::vector<unsigned char> held;  // for each quote, the lines vkn shows of it
  std::string index;   // how the index stands, for the summary
  int errors() const;
  int warnings() const;
};

// Checks the kit that the configuration at path describes.
checkreport checkkit(const std::string &path);

// The report as vkncheck prints it: a line a finding in file order, at
// most 10 of a kind and a note for the rest, then the summary line.
std::string formatreport(const checkreport &report);

// What a screen file's bytes leave on a terminal of rows rows and 80
// columns that wraps at the last column and scrolls at the last row: which
// cells hold text (a character other than a space), where the cursor is,
// and how often the screen scrolled. While watching, every erase that meets
// text from before the watch is noted by its row; what is printed while
// watching covers that text and is no text of its own, so that a block
// that clears its own lines is not taken for one that clears the header.
class screenmodel {
 public:
  explicit screenmodel(long rows);
  void feed(const std::string &bytes);
  long row() const { return cursorrow; }
  long scrolls = 0;
  bool watching = false;
  std::vector<long> erased;  // rows, as they stood, where an erase met text
  // Marks the cells of rows from to to: all of them, or those that hold
  // text. Each marked row that a later print or erase meets is noted in
  // overdrawn by its row as it stood when marked.
  void mark(long from, long to, bool whole);
  std::vector<long> overdrawn;

 private:
  void print(unsigned char c);
  void linefeed();
  void control(unsigned char c);
  void sequence(unsigned char final);
  void erase(long row, int from, int to);
  void touch(long row, int from, int to);
  std::bitset<80> &cells(long row) { return grid[(top + row - 1) % rows]; }

  long rows;
  long top = 0;  // the grid's slot of row 1: a scroll moves it on
  std::vector<std::bitset<80>> grid;
  std::vector<std::bitset<80>> marks;  // by the grid's slots; empty: none
  std::vector<long> markedrow;
  long cursorrow = 1;
  int col = 1;
  bool phantom = false;  // a character went into the last column
  long savedrow = 1;
  int savedcol = 1;
  enum { ground, escape, csi, text_string } state = ground;
  bool stringescape = false;
  bool intermediate = false;
  bool privateleader = false;
  int count = 0;
  long args[16] = {};
  bool given[16] = {};
};

// A folder of this process's own under the temporary folder, made private
// and removed with everything in it at the end; path is empty when none
// could be made.
class scratchfolder {
 public:
  scratchfolder();
  ~scratchfolder();
  scratchfolder(const scratchfolder &) = delete;
  scratchfolder &operator=(const scratchfolder &) = delete;
  std::string path;
};

// A whole file's bytes; false when it cannot be read.
bool readbytes(const std::string &path, std::string *bytes);

#endif
