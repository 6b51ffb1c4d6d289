#include "vknfcts.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "console.h"
#include "fileio.h"
#include "stdfcts.h"
#include "system.h"
#include "textformat.h"

// On DOS a reader's block is most of the stack. A stage that reads one
// file and then opens another reads the first in a function of its own,
// whose frame, block and all, is gone by the time the next one opens: one
// block on the stack at a time. The other builds inline as they please.
#if defined(VKN_DOS)
#define OWNFRAME __attribute__((noinline))
#else
#define OWNFRAME
#endif

const char *fieldfault::message(const char *file) {
  if (noline)
    formattext(text, sizeof text, "No line after line %d", line);
  else
    formattext(text, sizeof text, "Error reading line %d of %s file", line, file);
  return text;
}

namespace {

// A field line: the field, then the line end. A read error is a reading
// error wherever it strikes. after, when given, gets the byte that follows
// the value.
bool fieldline(int ok, textinput &f, int line, fieldfault *fault, int *after = nullptr) {
  fault->line = line;
  fault->noline = false;
  if (!ok || f.failed())
    return false;
  if (after != nullptr)
    after[line - 1] = f.peekbyte();
  int end = fnewline(f);
  if (f.failed())
    return false;
  fault->noline = end != LF;
  if (fault->noline)
    return false;
  fault->line = 0;
  return true;
}

}  // namespace

bool readconfig(textinput &f, config *cfg, fieldfault *fault, configlook *look) {
  int *after = look != nullptr ? look->after : nullptr;
  std::int16_t *colors[] = {&cfg->titleback, &cfg->titlefore, &cfg->quoteback,
                            &cfg->quotefore};
  int line = line::titleback;
  for (std::int16_t *color : colors) {
    if (!fieldline(readinteger(f, color), f, line, fault, after))
      return false;
    line++;
  }
  char *paths[] = {cfg->quotepath, cfg->indexpath, cfg->headerpath,
                   cfg->footerpath, cfg->outputpath};
  for (int i = 0; i < 5; i++) {
    if (!fieldline(readword(f, paths[i], look != nullptr ? &look->cut[i] : nullptr), f, line,
                   fault, after))
      return false;
    line++;
  }
  return fieldline(readinteger(f, &cfg->randomquotes), f, line::randomquotes, fault, after) &&
         fieldline(readinteger(f, &cfg->centerquotes), f, line::centerquotes, fault, after) &&
         fieldline(readcharacter(f, &cfg->separator), f, line::separator, fault, after) &&
         fieldline(readinteger(f, &cfg->screen), f, line::rows, fault, after);
}

bool readindex(textinput &f, std::int16_t *count, std::int16_t *last, fieldfault *fault) {
  return fieldline(readinteger(f, count), f, indexline::count, fault) &&
         fieldline(readinteger(f, last), f, indexline::last, fault);
}

std::int16_t countquotes(textinput &f, char separator) {
  long count = f.skipseparators(static_cast<unsigned char>(separator), LONG_MAX);
  return static_cast<std::int16_t>(count < mostquotes ? count : mostquotes);
}

void writeindex(textoutput &index, std::int16_t count, std::int16_t last, int width) {
  index.print("%*d   Number of quote in file\n%*d   Last quote read\n", width, count, width,
              last);
}

std::int16_t titlerow(std::int16_t screen, int lines) {
  std::int16_t rows = static_cast<std::int16_t>(screen - (lines + 3));
  return static_cast<std::int16_t>(rows / 2 + 1);
}

// The banner's "2.0", like the title bar's and the closing message's, is
// the screen's own fixed text, not the package's version.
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

// "2.0": the screen's fixed text, as in the banner.
void endscreen() {
  textcolor(14);
  cputs("Thank you for using VELKARIN 2.0 !\r\n");
  cputs("Another fine program from HOLBRANE.\r\n\n");
  textbackground(0);
  textcolor(7);
}

void clash::reason(char *text, std::size_t size) const {
  const bool renamed = std::strcmp(output, other) != 0;
  formattext(text, size, "%s is %s%s%s", outputrole, otherrole, renamed ? ", " : "",
             renamed ? other : "");
}

const char *clash::stop() const {
  if (line == line::screenfile)
    return vknstop::openoutput;
  return probeinput(output) != inputkind::missing ? vknstop::updateindex : vknstop::createindex;
}

int findclashes(const config &cfg, const char *configpath, clash *found, int most) {
  struct named {
    const char *path;
    const char *role;
  };
  const named index = {cfg.indexpath, "the index file"};
  const named screen = {cfg.outputpath, "the screen file"};
  const named inputs[] = {{configpath, "the configuration"},
                          {cfg.quotepath, "the quote file"},
                          {cfg.headerpath, "the header file"},
                          {cfg.footerpath, "the footer file"},
                          index};
  // each file's line, by its place in outputs and inputs
  static const signed char outputlines[] = {line::indexfile, line::screenfile};
  static const signed char inputlines[] = {0, line::quotefile, line::headerfile, line::footerfile,
                                           line::indexfile};
  const named outputs[] = {index, screen};
  const int inputcount = sizeof inputs / sizeof inputs[0];
  const char *outpaths[2], *inpaths[inputcount];
  for (int i = 0; i < 2; i++)
    outpaths[i] = outputs[i].path;
  for (int j = 0; j < inputcount; j++)
    inpaths[j] = inputs[j].path;
  // the index is read and written back: its own file is no clash, as the
  // pair of one path is not compared
  bool over[2][inputcount];
  writesovereach(outpaths, 2, inpaths, inputcount, &over[0][0]);
  int count = 0;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < inputcount; j++) {
      // Asked again: where other nodes replace the outputs meanwhile, a
      // file's number freed by a rename may come back at once for another
      // file between the two looks of one comparison; a real clash holds.
      if (!over[i][j] || !writesover(outpaths[i], inpaths[j]))
        continue;
      const named &out = outputs[i], &in = inputs[j];
      if (count < most)
        found[count] = {outputlines[i], out.path, out.role, in.path, in.role, inputlines[j]};
      count++;
    }
  return count;
}

#if defined(VKN_DOS)
// DOS redirects a stream only to a file it empties first, and tells no
// file's identity.
void guardstreams(const char *, const char *, const config *, bool) {}
#else
void guardstreams(const char *program, const char *path, const config *known, bool read) {
  struct named {
    const char *path;
    const char *role;
  };
  config cfg = {};
  named files[6] = {{path, "the configuration"}};
  int count = 1;
  {
    textinput f;
    fieldfault fault;
    // the lines before a faulty one are read: their files are named too
    int lines = 0;
    if (known != nullptr) {
      cfg = *known;
      lines = 13;
    } else if (read && f.open(path)) {
      lines = readconfig(f, &cfg, &fault) ? 13 : fault.line - 1;
    }
    const named inputs[] = {{cfg.quotepath, "the quote file"},
                            {cfg.indexpath, "the index file"},
                            {cfg.headerpath, "the header file"},
                            {cfg.footerpath, "the footer file"},
                            {cfg.outputpath, "the screen file"}};
    for (int line = 5; line <= 9 && line <= lines; line++) {
      const named &file = inputs[line - 5];
      // an output written in place to the stream itself is no such file
      char target[linkpathsize];
      const outputplace at = outputtarget(file.path, target);
      if ((line != 6 && line != 9) || (at != outputplace::stream && at != outputplace::ownstream))
        files[count++] = file;
    }
  }
  const char *streams[2] = {"standard output", "standard error"};
  int taken[2] = {-1, -1};
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < count && taken[s] < 0; i++)
      if (streamisfile(s + 1, files[i].path))
        taken[s] = i;
  if (taken[0] < 0 && taken[1] < 0) {
    // what the quiet read found is no fault of the run's
    clearfault();
    return;
  }
  const int s = taken[0] >= 0 ? 0 : 1;
  char reason[faultpathsize];
  formattext(reason, sizeof reason, "%s is %s; nothing is written into it", streams[s],
             files[taken[s]].role);
  notefault(files[taken[s]].path, reason);
  if (taken[1] < 0)
    writereason(program);
  else if (taken[0] < 0)
    writereasonoutput(program);
  endprocess(1);
}
#endif

namespace {

bool blankline(const char *piece) {
  for (; *piece != 0; piece++)
    if (*piece != ' ' && *piece != '\t' && *piece != '\n')
      return false;
  return true;
}

}  // namespace

// One reader, opened afresh for each look: one block on the stack. One
// function, past 60 lines: it is in VKN.COM, whose segment has little
// room left, and a split would add calls and frames to it.
OWNFRAME looks lookat(const char *path, char separator, long most, const outputspot *at) {
  char target[linkpathsize];
  // written in place, or not there to replace; a link that cannot be
  // followed fails the run's own open
  if (at == nullptr && outputtarget(path, target) != outputplace::file)
    return looks::nothing;
  textinput f;
#if defined(VKN_DOS)
  auto open = [&] { return f.open(path); };
#else
  auto open = [&] { return at != nullptr ? f.open(*at) : f.open(path); };
#endif
  if (!open())
    return looks::nothing;
  // once open, a file that cannot be opened again is one that fails to be
  // read (its reason the fault), never one to replace
  bool lost = false;
  auto reopen = [&] {
    lost = !open();
    return !lost;
  };
  // the title bar's text, matched a byte at a time: its one ESC is its first byte
  const int titlesize = static_cast<int>(std::strlen(titletext));
  int matched = 0;
  bool control = false;
  long size = 0;
  const char *data;
  std::size_t n;
  while (size <= most && f.block(&data, &n)) {
    for (std::size_t i = 0; i < n; i++) {
      const char c = data[i];
      if (static_cast<unsigned char>(c) < ' ' && c != '\t' && c != LF && c != CR)
        control = true;
      matched = c == titletext[matched] ? matched + 1 : c == titletext[0] ? 1 : 0;
      if (matched == titlesize)
        return looks::screen;
      // past the first bytes only the title is looked for
      if (matched == 0 && size + static_cast<long>(i) > indexbytes) {
        const void *esc = std::memchr(data + i + 1, titletext[0], n - i - 1);
        i = esc != nullptr ? static_cast<const char *>(esc) - data - 1 : n - 1;
      }
    }
    size += static_cast<long>(n);
    f.skip(n);
  }
  if (f.failed())
    return looks::unread;
  if (size == 0)
    return looks::nothing;
  if (control)
    return looks::art;
  const bool small = size <= indexbytes;
  fieldfault fault;
  {
    config other;
    if (small && reopen() && readconfig(f, &other, &fault))
      return looks::configuration;
    if (lost || f.failed())
      return looks::unread;
  }
  std::int16_t count, last;
  // a long line of a large file is never read to its end
  const bool fields = small && reopen() && readindex(f, &count, &last, &fault);
  if (lost || f.failed())
    return looks::unread;
  // without the field lines every line is looked at
  if (!fields && !reopen())
    return looks::unread;
  char piece[piecesize + 1];
  int lines = 0;
  long read = 0;
  // a piece that begins with the separator is a separator line to a
  // reader of quotes, wherever it stands; the lines are counted as lines,
  // however many pieces a long one takes
  bool linestart = true;
  for (int got; read <= indexbytes && (got = f.getpiece(piece, sizeof piece)) > 0; read += got) {
    if (piece[0] == separator)
      return looks::quotes;
    if (linestart && !blankline(piece))
      lines++;
    linestart = piece[got - 1] == LF;
  }
  if (f.failed())
    return looks::unread;
  if (!small)
    return looks::large;
  if (lines > (fields ? 2 : 4))
    return looks::text;
  return fields ? looks::index : looks::unreadable;
}

void slip::reason(char *text, std::size_t size, bool advice) const {
  const bool index = line == line::indexfile;
  const char *what = index ? "index" : "screen";
  if (holds == looks::unread) {
    formattext(text, size, "the %s file cannot be read, to tell it for %s", what,
               index ? "an index" : "a screen of vkn's");
    return;
  }
  if (holds == looks::foreign) {
    formattext(text, size,
               "the index file reads as an index that vkn did not write; lines %d and %d may "
               "be swapped",
               like < line ? like : line, like < line ? line : like);
    return;
  }
  // what the file is, by its kind (looks' order); of a screen file only
  // what another file of a kit is, the rest being the sysop's own
  static const char *const kinds[] = {"", "is a screen of vkn's", "is a configuration",
                                      "holds control bytes, as ANSI art does", "holds quotes",
                                      "holds more than 4096 bytes",
                                      "holds more lines than an index", "", "is an index"};
  const bool named = holds != looks::unreadable &&
                     (index || holds == looks::configuration || holds == looks::quotes ||
                      holds == looks::index);
  static const char *const isnot[2][2] = {{"is no screen of vkn's", ", not a screen of vkn's"},
                                          {"does not read as an index", ", not an index"}};
  const int n = formattext(text, size, "the %s file %s%s", what,
                           named ? kinds[static_cast<int>(holds)] : "", isnot[index][named]);
  if (n < 0)
    return;
  int m = n;
  if (like != 0)
    m += formattext(text + n, size - n, "; lines %d and %d may be swapped",
                    like < line ? like : line, like < line ? line : like);
  else if (!named && !index && advice)
    formattext(text + n, size - n, "; delete it if it is to be replaced");
  // the other output of vkn's own, which may go: the next run makes it anew
  if (m > n && (holds == looks::screen || (!index && holds == looks::index)))
    formattext(text + m, size - m, ", or, if line %d is right, delete it: vkn wrote it", line);
}

const char *slip::stop() const {
  return line == line::screenfile ? vknstop::openoutput : vknstop::updateindex;
}

namespace {

// The bytes of a file's text, up to a Ctrl-Z; 0 when it cannot be opened,
// -1 after a read error.
OWNFRAME long textbytes(const char *path) {
  textinput f;
  long size = 0;
  const char *data;
  std::size_t n;
  if (f.open(path))
    for (; f.block(&data, &n); f.skip(n))
      size += static_cast<long>(n);
  return f.failed() ? -1 : size;
}

}  // namespace

namespace {

// What the output of line (6 or 9) holds, at its path or at the spot
// given; *most gets the bytes a screen's title bar was looked for in.
looks outputlooks(const config &cfg, int line, const outputspot *at, long *most) {
  const char *path = line == 6 ? cfg.indexpath : cfg.outputpath;
  const bool index = line == 6;
  const looks own = index ? looks::index : looks::screen;
  *most = index ? indexbytes : screenbytes;
  looks holds = lookat(path, cfg.separator, *most, at);
  // a screen's title bar follows the header, each LF of which it wrote
  // as CR LF: a file without one in its first MB is looked at again up
  // to a MB past twice the header's bytes (to its end where the header
  // cannot be read)
  if (!index && holds != own && holds != looks::nothing && holds != looks::unread) {
    const long header = textbytes(cfg.headerpath);
    if (header < 0 || header > (LONG_MAX - screenbytes) / 2)
      *most = LONG_MAX;
    else if (2 * header > indexbytes)
      *most = 2 * header + screenbytes;
    if (*most != screenbytes)
      holds = lookat(path, cfg.separator, *most, at);
  }
  return holds;
}

}  // namespace

#if !defined(VKN_DOS)
bool vetoutput(const outputspot &at, const char *path, void *context) {
  const outputvet &vet = *static_cast<const outputvet *>(context);
  long most;
  const looks holds = outputlooks(*vet.cfg, vet.line, &at, &most);
  if (holds == looks::nothing || holds == (vet.line == 6 ? looks::index : looks::screen))
    return true;
  // a read error's reason is the fault already
  if (holds != looks::unread) {
    const slip s = {vet.line, path, holds, 0};
    char reason[faultpathsize];
    s.reason(reason, sizeof reason, false);
    notefault(path, reason);
  }
  return false;
}
#endif

namespace {

// An index as vkn writes it: its first line's number followed by the
// description vkn gives it. A text that only begins with two numbers
// reads as an index too, but was not written by vkn.
// -1: a read error, whose reason is the fault.
OWNFRAME int writtenindex(const char *path) {
  textinput f;
  char piece[piecesize + 1];
  static const char described[] = "   Number of quote in file";
  bool written = false;
  if (f.open(path) && f.getpiece(piece, sizeof piece) > 0)
    for (const char *at = piece; !written && (at = std::strchr(at, ' ')) != nullptr; at++)
      written = std::strncmp(at, described, sizeof described - 1) == 0;
  return f.failed() ? -1 : written ? 1 : 0;
}

}  // namespace

int findslips(const config &cfg, slip *found, int only) {
  // the lines that name the run's inputs among those a swap may take
  static const int inputlines[] = {5, 7, 8};
  const char *const paths[] = {cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                               cfg.outputpath};
  int count = 0;
  for (int line = only != 0 ? only : line::indexfile;
       line <= (only != 0 ? only : line::screenfile); line += line::screenfile - line::indexfile) {
    const bool index = line == line::indexfile;
    const looks own = index ? looks::index : looks::screen;
    long most;
    looks holds = outputlooks(cfg, line, nullptr, &most);
    // a text that reads as an index but that vkn did not write, where an
    // input line names nothing or an index vkn wrote: the two lines swapped
    // (a footer of two lines that begin with numbers named as the index)
    const int written = index && holds == looks::index ? writtenindex(cfg.indexpath) : 1;
    if (written < 0)
      holds = looks::unread;
    for (int other : inputlines)
      if (written == 0 && holds == looks::index &&
          (probeinput(paths[other - line::quotefile]) == inputkind::missing ||
           (lookat(paths[other - line::quotefile], cfg.separator) == looks::index &&
            writtenindex(paths[other - line::quotefile]) > 0))) {
        holds = looks::foreign;
        found[count++] = {line, paths[line - line::quotefile], holds, other};
      }
    if (holds == looks::foreign)
      continue;
    if (holds == looks::nothing || holds == own)
      continue;
    int like = 0;
    // a read error's reason stays the last fault, for the report
    for (int other = line::quotefile; other <= line::screenfile && like == 0 && holds != looks::unread;
         other++)
      if (other != line && lookat(paths[other - line::quotefile], cfg.separator, most) == own)
        like = other;
    // an input line that names nothing, as the other half of a swap does
    // on a kit that never ran (and a run would stop at it anyway)
    for (int other : inputlines)
      if (like == 0 && holds != looks::unread && probeinput(paths[other - 5]) == inputkind::missing)
        like = other;
    // a collection where the index belongs, and no quote file where the
    // collection belongs: a kit that never ran, its lines 5 and 6 swapped
    if (like == 0 && index && holds == looks::quotes &&
        probeinput(cfg.quotepath) == inputkind::missing)
      like = line::quotefile;
    found[count++] = {line, paths[line - line::quotefile], holds, like};
  }
  return count;
}

namespace {

OWNFRAME void readconfigfile(config *cfg, const char *path) {
  textinput f;
  f.open(path);
  (assert)(f.isopen(), initdataname, 0, vknstop::noconfig);

  fieldfault fault;
  bool read = readconfig(f, cfg, &fault);
  (assert)(read, initdataname, 0, read ? nullptr : fault.message("config"));
}

}  // namespace

void initdata(config *cfg, int argc, char **argv) {
  cputs("\xfe Reading configuration data file\r\n");
  (assert)(argc <= 2, initdataname, 0, "Invalid number of arguments");
  const char *path = argc < 2 ? "VKN.CFG" : argv[1];
  readconfigfile(cfg, path);

  // An output that is the sysop's own file stops the run before anything
  // is written, with the report of the output's own failure.
  clash found;
  if (findclashes(*cfg, path, &found, 1) > 0) {
    // its look at the index starts the file layer's fault afresh
    const char *stop = found.stop();
    char reason[faultpathsize];
    found.reason(reason, sizeof reason);
    notefault(found.output, reason);
    fatalreport(found.line == line::screenfile ? makequotename : getposname, 0, stop);
  }
  const char *const inputs[] = {path, cfg->quotepath, cfg->headerpath, cfg->footerpath};
  keepinputs(inputs, 4);
  // Nor does a run replace a file of another kind that an output names:
  // its collection, its art or a configuration named by a slip.
  slip slips[2];
  const int count = findslips(*cfg, slips);
  for (int i = 0; i < count; i++) {
    if (slips[i].readfirst())
      continue;
    char reason[faultpathsize];
    slips[i].reason(reason, sizeof reason);
    // a read error is told by the system's reason
    if (slips[i].holds != looks::unread)
      notefault(slips[i].output, reason);
    fatalreport(slips[i].line == line::screenfile ? makequotename : getposname, 0, slips[i].stop());
  }
}

void makeindex(const config &cfg) {
  cputs("\n\xfe Creating new index file\r\n");
  cputs("\xfe Counting quotes in quote file\r\n");
  std::int16_t count;
  {
    textinput quotes;
    quotes.open(cfg.quotepath);
    (assert)(quotes.isopen(), getposname, 0, vknstop::openquotes);
    count = countquotes(quotes, cfg.separator);
    (assert)(!quotes.failed(), getposname, 0, vknstop::readquotes);
  }
  textoutput index;
  outputvet vet = {&cfg, line::indexfile};
  (assert)(index.open(cfg.indexpath, true, vetoutputs, &vet), getposname, 0,
           vknstop::createindex);
  writeindex(index, count, 0, 0);
  (assert)(index.close(), getposname, 0, vknstop::createindex);
}

namespace {

// The index's count and last quote; false, with nothing read, when there
// is no index file and none was made (made: counted anew just now, when a
// missing one is a fault like any other).
OWNFRAME bool readindexfile(const config &cfg, bool made, std::int16_t *count,
                            std::int16_t *last) {
  textinput f;
  // counted anew only when there is none: an index that is there but
  // cannot be read is kept for the sysop to look at
  if (!f.open(cfg.indexpath) && f.missing() && !made)
    return false;
  (assert)(f.isopen(), getposname, 0, vknstop::openindex);

  cputs("\n\xfe Reading index file\r\n");
  fieldfault fault;
  bool read = readindex(f, count, last, &fault);
  (assert)(read, getposname, 0, read ? nullptr : fault.message("index"));
  f.close();
  return true;
}

}  // namespace

std::int16_t getpos(const config &cfg) { return getpos(cfg, calendarseconds()); }

std::int16_t getpos(const config &cfg, std::uint32_t now) {
  // Runs that share the index take their turns from its read to its
  // update, under a lock on the index's folder (filelock).
  filelock lock;
  (assert)(lock.lock(cfg.indexpath, cfg.quotepath), getposname, 0,
           vknstop::indexinuse);
  const char *const outputs[] = {cfg.indexpath, cfg.outputpath};
  removeleftovers(outputs, 2);
  std::int16_t count;
  std::int16_t last;
  if (!readindexfile(cfg, false, &count, &last)) {
    makeindex(cfg);
    readindexfile(cfg, true, &count, &last);
  }

  std::int16_t number;
  if (cfg.randomquotes == 1) {
    cputs("\xfe Randomly choosing quote in quote file\r\n");
    quoterandom generator(static_cast<std::uint16_t>(now));
    std::int32_t r = generator.draw();
    number = static_cast<std::int16_t>(count * r / 32768 + 1);
  } else {
    cputs("\xfe Selecting next quote in quote file\r\n");
    // wraps after the last quote, 32767 included
    number = last >= count ? 1 : last + 1;
  }
  // A negative number (a last quote or a count past 16 bits, or below 0)
  // is no quote: the rotation starts again at quote 1 at once, where the
  // search would stop every run until it counted up to 0. A number of 0
  // still shows an empty block, and the next run quote 1.
  if (number < 0)
    number = 1;
  last = number;

  cputs("\xfe Updating index file\r\n");
  textoutput index;
  outputvet vet = {&cfg, line::indexfile};
  (assert)(index.open(cfg.indexpath, true, vetoutputs, &vet), getposname, 0,
           vknstop::updateindex);
  writeindex(index, count, last, 5);
  (assert)(index.close(), getposname, 0, vknstop::updateindex);
  lock.unlock();
  return number;
}

namespace {

// the quote's lines, and one that takes every line beyond them
const int slots = quotelines + 1;


// Quote number's lines, the first 20 of them, into buffer; returns how many.
int findquote(textinput &f, char separator, std::int16_t number,
              char buffer[slots][slotsize]) {
  const int sep = static_cast<unsigned char>(separator);
  // no separator line closes a negative quote number
  (assert)(number >= 0, makequotename, 0, vknstop::notfound);
  if (number == 0)
    return 0;
  bool passed = f.skipseparators(sep, number - 1) == number - 1;
  (assert)(!f.failed(), makequotename, 0, vknstop::readquotes);
  (assert)(passed, makequotename, 0, vknstop::notfound);
  int lines = 0;
  for (;;) {
    int n = f.getpiece(buffer[lines], piecesize + 1);
    (assert)(!f.failed(), makequotename, 0, vknstop::readquotes);
    (assert)(n > 0, makequotename, 0, vknstop::notfound);
    if (static_cast<unsigned char>(buffer[lines][0]) == sep)
      return lines;
    if (lines < quotelines)
      lines++;
  }
}

void copyfile(const char *path, textoutput &output, const char *openerror,
              const char *readerror) {
  textinput f;
  f.open(path);
  (assert)(f.isopen(), makequotename, 0, openerror);
  copytext(f, output);
  (assert)(!f.failed(), makequotename, 0, readerror);
}

// The chosen quote's first lines into buffer; returns how many.
OWNFRAME int readquote(const config &cfg, std::int16_t number, char buffer[slots][slotsize]) {
  textinput f;
  f.open(cfg.quotepath);
  (assert)(f.isopen(), makequotename, 0, vknstop::openquotes);
  cputs("\n\xfe Searching for selected quote\r\n");
  return findquote(f, cfg.separator, number, buffer);
}

// Before a step writes the screen: a screen written in place may be the
// run's own standard output (/dev/stdout into a log or a pipe), where the
// transcript must go out first, as on a terminal, which takes each line at
// once. DOS keeps no transcript back.
void pushtranscript(const textoutput &output) {
#if defined(VKN_DOS)
  (void)output;
#else
  if (output.inplace())
    consolepush();
#endif
}

void writecolors(textoutput &output, std::int16_t fore, std::int16_t back) {
  std::int16_t bold, ansfore, ansback;
  ansicolor(fore, back, &bold, &ansfore, &ansback);
  output.print("\x1b[%d;%d;%dm", bold, ansfore, ansback);
}

}  // namespace

const char titletext[] = "\x1b[K Velkarin 2.0";

void writeblock(textoutput &output, const config &cfg, char (*buffer)[slotsize], int lines) {
  std::int16_t l = titlerow(cfg.screen, lines);
  output.print("\n\x1b[%d;0H", l);
  writecolors(output, cfg.titlefore, cfg.titleback);
  output.print("%s", titletext);
  output.print("\x1b[%d;66HHOLBRANE  1992\n", l);
  writecolors(output, cfg.quotefore, cfg.quoteback);
  output.print("\x1b[K\n");
  for (int i = 0; i < lines; i++) {
    char *line = buffer[i];
    output.print("\x1b[K");
    line[shownwidth + 1] = 0;  // a written line never passes column 79
    int length = static_cast<int>(std::strlen(line));
    if (length > 0)
      line[length - 1] = '\n';
    if (cfg.centerquotes == 1)
      output.print("\x1b[%dC", (80 - length) / 2);
    output.write(line, length);
  }
  output.print("\x1b[K");
}

void makequote(const config &cfg, std::int16_t number) {
  char buffer[slots][slotsize];
  int lines = readquote(cfg, number, buffer);

  cputs("\n\xfe Creating new ANSI quote file\r\n");
  textoutput output;
  outputvet vet = {&cfg, line::screenfile};
  (assert)(output.open(cfg.outputpath, false, vetoutputs, &vet), makequotename, 0,
           vknstop::openoutput);
  cputs("\xfe Merging header file\r\n");
  pushtranscript(output);
  copyfile(cfg.headerpath, output, vknstop::openheader, vknstop::readheader);

  cputs("\xfe Writing quote text\r\n");
  pushtranscript(output);
  writeblock(output, cfg, buffer, lines);

  cputs("\xfe Merging footer file\r\n");
  pushtranscript(output);
  copyfile(cfg.footerpath, output, vknstop::openfooter, vknstop::readfooter);
  (assert)(output.close(), makequotename, 0, vknstop::writeoutput);
  cputs("\n\xfe Done\r\n\n");
}
