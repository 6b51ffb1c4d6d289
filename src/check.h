#ifndef VKN_CHECK_H
#define VKN_CHECK_H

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

// The rows a screen file's bytes draw on, as a terminal 80 columns wide
// draws them from the given row: line ends, wrapping, cursor moves and
// positions, clearing. first and last are the highest and the lowest row
// drawn on (0: none).
struct rowspan {
  long first = 0;
  long last = 0;
};
rowspan drawnrows(const std::string &bytes, long startrow);

#endif
