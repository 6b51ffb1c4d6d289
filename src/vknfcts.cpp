#include "vknfcts.h"

#include <cstdio>

#include "console.h"
#include "fileio.h"
#include "stdfcts.h"

namespace {

// A field line: the field, then the line end; a fault in either names the
// field's number.
void fieldline(int ok, textinput &f, const char *fctname, const char *file,
               int line) {
  char text[64];
  std::snprintf(text, sizeof text, "Error reading line %d of %s file", line,
                file);
  (assert)(ok, fctname, 0, text);
  std::snprintf(text, sizeof text, "No line after line %d", line);
  (assert)(fnewline(f) == LF, fctname, 0, text);
}

}  // namespace

void titlescreen() {
  textbackground(0);
  textcolor(7);
  clrscr();
  textbackground(1);
  textcolor(15);
  clreol();
  cputs(" VKN 2.0        Velkarin !                             "
        "Orla Vintersen  may 1992\r\n");
  textbackground(5);
  textcolor(15);
  clreol();
  cputs(" HOLBRANE       The Lantern Cellar BBS                 "
        "                9:999/42\r\n\n");
  textbackground(0);
  textcolor(7);
}

void endscreen() {
  textcolor(14);
  cputs("Thank you for using VELKARIN 2.0 !\r\n");
  cputs("Another fine program from HOLBRANE.\r\n\n");
  textbackground(0);
  textcolor(7);
}

void initdata(config *cfg, int argc, char **argv) {
  cputs("\xfe Reading configuration data file\r\n");
  (assert)(argc <= 2, "initdata", 0, "Invalid number of arguments");
  textinput f;
  f.open(argc < 2 ? "VKN.CFG" : argv[1]);
  (assert)(f.isopen(), "initdata", 0, "Config file not found !");

  std::int16_t *colors[] = {&cfg->titleback, &cfg->titlefore, &cfg->quoteback,
                            &cfg->quotefore};
  int line = 1;
  for (std::int16_t *color : colors) {
    fieldline(readinteger(f, color), f, "initdata", "config", line);
    line++;
  }
  char *paths[] = {cfg->quotepath, cfg->indexpath, cfg->headerpath,
                   cfg->footerpath, cfg->outputpath};
  for (char *path : paths) {
    fieldline(readword(f, path), f, "initdata", "config", line);
    line++;
  }
  fieldline(readinteger(f, &cfg->randomquotes), f, "initdata", "config", 10);
  fieldline(readinteger(f, &cfg->centerquotes), f, "initdata", "config", 11);
  fieldline(readcharacter(f, &cfg->separator), f, "initdata", "config", 12);
  fieldline(readinteger(f, &cfg->screen), f, "initdata", "config", 13);
  f.close();
}
