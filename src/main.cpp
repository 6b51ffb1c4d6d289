#include "stdfcts.h"
#include "vknfcts.h"

int main(int argc, char **argv) {
  try {
    config cfg;
    titlescreen();
    initdata(&cfg, argc, argv);
    endscreen();
  } catch (const fatalexit &fatal) {
    return fatal.status;
  }
  return 0;
}
