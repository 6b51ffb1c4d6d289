#include <cstdint>

#include "stdfcts.h"
#include "vknfcts.h"

int main(int argc, char **argv) {
  try {
    config cfg;
    titlescreen();
    initdata(&cfg, argc, argv);
    std::int16_t number = getpos(cfg);
    makequote(cfg, number);
    endscreen();
  } catch (const fatalexit &fatal) {
    return fatal.status;
  }
  return 0;
}
