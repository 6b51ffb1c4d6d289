#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fileio.h"
#include "picture.h"

// vknrender SCREEN.ANS PICTURE.PNG [ROWS]: the screen file as a caller's
// terminal of 80 columns shows it, drawn in the PC's VGA font.
int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: vknrender SCREEN.ANS PICTURE.PNG [ROWS]\n");
    return 2;
  }
  int rows = argc == 4 ? std::atoi(argv[3]) : 25;
  if (rows < 1 || rows > 200) {
    std::fprintf(stderr, "vknrender: rows must be 1 to 200\n");
    return 2;
  }
  try {
    std::FILE *in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
      std::perror(argv[1]);
      return 1;
    }
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
      bytes.append(chunk, n);
    bool failed = std::ferror(in) != 0;
    if (std::fclose(in) != 0 || failed) {
      std::perror(argv[1]);
      return 1;
    }
    // a BBS sends the file up to its Ctrl-Z, where a SAUCE record may begin
    bytes = bytes.substr(0, bytes.find(static_cast<char>(SUB)));
    vtscreen screen(rows, 80);
    screen.feedcp437(bytes);
    writepng(draw(screen, psffont(VKN_FONT)), argv[2]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "vknrender: %s\n", e.what());
    return 1;
  }
  return 0;
}
