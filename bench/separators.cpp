// Counts the separator lines of a quote file the way vkn does
// (textinput::skipseparators, with its line-skipping fast path) or by the
// plain loop over every piece, for bench.py to hold the two against each
// other.
//
// usage: separators fast|plain FILE [SEPARATOR]
#include <climits>
#include <cstdio>
#include <cstring>

#include "fileio.h"

namespace {

textinput quotes;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || (std::strcmp(argv[1], "fast") != 0 && std::strcmp(argv[1], "plain") != 0)) {
    std::fprintf(stderr, "usage: separators fast|plain FILE [SEPARATOR]\n");
    return 2;
  }
  const int sep = static_cast<unsigned char>(argc > 3 ? argv[3][0] : '%');
  if (!quotes.open(argv[2])) {
    std::perror(argv[2]);
    return 1;
  }
  long count = 0;
  if (argv[1][0] == 'f') {
    count = quotes.skipseparators(sep, LONG_MAX);
  } else {
    for (int first; (first = quotes.skippiece()) >= 0;)
      if (first == sep)
        count++;
  }
  if (quotes.failed()) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("%ld\n", count);
  return 0;
}
