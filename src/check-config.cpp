// The configuration's findings: its values as vkn reads them, the line
// each stands on, and what a path it names means.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "check-rooms.h"
#include "stdfcts.h"

namespace fs = std::filesystem;

namespace checkrooms {

// The kinds of finding on the configuration, each with the words the
// summary counts one and many by, and its mend. The quote scan adds a
// separator that cuts the quotes otherwise than meant too, and the
// outputs' room a value of the index read otherwise than written, and an
// index count that is off while that separator is in doubt, which a
// recount mends only once line 12 is right.
const kindrow configrows[] = {
    {kind::unopened, {"unopened", "configuration cannot be opened", "configurations cannot be opened",
     "name a configuration file that exists and that the user vkn runs as can read"}},
    {kind::config, {"config", "line of the configuration stops every run",
     "lines of the configuration stop every run",
     "a configuration is 13 lines, each with its value first and ended by a line end, as in "
     "the example kit's VKN.CFG"}},
    {kind::unread, {"unread", "check could not be made", "checks could not be made",
     "mend the configuration's error; vkncheck then checks the rest"}},
    {kind::value, {"value", "value is read otherwise than written", "values are read otherwise than written",
     "write each number from -32768 to 32767, followed by a space or the line end"}},
    {kind::path, {"path", "path is longer than 80 bytes", "paths are longer than 80 bytes",
     "name the file by a path of at most 80 bytes"}},
    {kind::separator, {"separator", "separator cuts the quotes otherwise than meant",
     "separators cut the quotes otherwise than meant",
     "make the first byte of line 12 a byte that begins only separator lines, such as %"}},
    {kind::colour, {"colour", "colour code is out of range", "colour codes are out of range",
     "use 0 to 7 for a background, 0 to 15 for a text colour"}},
};
const kindtable configkinds = {configrows, sizeof configrows / sizeof *configrows};

namespace {

// Taken from the current folder: not from a root, nor from a drive's root.
bool relative(const char *path) {
  return fs::path(path).is_relative() && path[0] != '/' && path[0] != '\\';
}

}  // namespace

namespace {

// A line into place by vkn's text rules, up to its LF or the end (which it
// returns, LF or -1): whether it holds only white space (blank), or
// nothing at all (empty).
int readplace(textinput &f, valueplace *place, bool *blank, bool *empty) {
  *blank = true;
  *empty = true;
  int c;
  while ((c = f.getbyte()) >= 0 && c != LF) {
    *empty = false;
    const bool space = c == ' ' || c == '\t';
    *blank = *blank && (space || c == '\v' || c == '\f');
    if (space && place->text.empty() && !place->cut)
      place->blanks++;
    else if (place->text.size() < keptbytes)
      place->text += static_cast<char>(c);
    else
      place->cut = true;
  }
  return c;
}

}  // namespace

bool placevalues(textinput &f, int fields, int characterfield, valueplace *at, int *failed) {
  for (int n = 1; n <= fields; n++)
    at[n] = valueplace();
  valueplace line, before;  // the line being read, and the one before it
  bool empty = true;
  long next = 0;  // the line the next value's search begins on, from 0
  int field = 1;
  valueplace passing;  // the lines the value sought has passed over so far
  for (long index = 0;; index++) {
    line = valueplace();
    line.line = index + 1;
    bool blank;
    const int c = readplace(f, &line, &blank, &empty);
    if (f.failed()) {
      // on the line after an empty one that a character took, vkn still
      // reads that value's line
      *failed = index < next ? field - 1 : field;
      if (at[*failed].line == 0)
        at[*failed].line = index + 1;
      return false;
    }
    const bool last = c < 0;
    if (index == next && field <= fields) {
      if (field != characterfield && !last && blank) {
        next++;
        if (passing.passed++ == 0) {
          passing.firstpassed = line.line;
          passing.passedempty = empty;
        }
      } else {
        at[field] = line;
        at[field].passed = passing.passed;
        at[field].firstpassed = passing.firstpassed;
        at[field].passedempty = passing.passedempty;
        passing = valueplace();
        next += field == characterfield && empty ? 2 : 1;
        field++;
      }
    }
    if (last)
      break;
    if (field > fields && index + 1 >= next)
      return true;
    before = std::move(line);
  }
  // the file ended first: the empty text after a final line end is no
  // line, and a value sought past the end is taken for the last line's
  const valueplace &final = empty && line.line > 1 ? before : line;
  for (int n = 1; n <= fields; n++)
    if (n >= field || at[n].line > final.line) {
      // the lines passed over stay the value's own, those before the end
      // the sought one's
      const valueplace passed = n < field ? at[n] : n == field ? passing : valueplace();
      at[n] = final;
      at[n].passed = passed.passed;
      at[n].firstpassed = passed.firstpassed;
      at[n].passedempty = passed.passedempty;
    }
  return true;
}

std::string placeread(textinput &f, const char *path, bool read, int fields, int characterfield,
                      valueplace *at, fieldfault *fault, const char *stops, const char *file) {
  int n = fault->line;
  std::string reason = f.failed() ? systemreason() : "";
  f.close();
  auto lines = std::make_unique<textinput>();
  int failed = 0;
  const bool placed = lines->open(path) && placevalues(*lines, fields, characterfield, at, &failed);
  if (!placed && reason.empty() && read) {
    reason = systemreason();
    n = failed != 0 ? failed : 1;
  }
  for (int g = 1; !placed && !read && g <= n; g++)
    if (at[g].line == 0)
      at[g].line = g > 1 ? at[g - 1].line + 1 : 1;
  if (reason.empty())
    return "";
  // a failing disk, whichever read it failed: vkn stops where it strikes
  fault->line = n;
  fault->noline = false;
  return "read error (" + reason + "): " + stops + " with " + quoted(fault->message(file));
}

std::string pastbits(const valueplace &place, long value) {
  const std::string &raw = place.text;
  const std::size_t at = std::min(raw.find_first_not_of(" \t\v\f"), raw.size());
  const std::size_t from = at < raw.size() && (raw[at] == '-' || raw[at] == '+') ? at + 1 : at;
  const std::size_t end = std::min(raw.find_first_not_of("0123456789", from), raw.size());
  // leading zeros add nothing
  const std::size_t digits = end - std::min(raw.find_first_not_of('0', from), end);
  const bool runson = place.cut && end == raw.size();
  if (end == from || (runson && digits <= 5))
    return "";
  // a number too long to read at a glance is shown by its start
  const std::size_t shown = 1 + 20;
  if (runson || end - at > shown)
    return raw.substr(at, std::min(end - at, shown)) + "...";
  if (digits > 5 || std::stol(raw.substr(at, end - at)) != value)
    return raw.substr(at, end - at);
  return "";
}

// The configuration's room: it fills in the configuration as it reads it.
class configroom {
 public:
  configroom(findings &sink, configuration *c)
      : sink(sink), report(sink.report), cfg(c->cfg), look(c->look), configvalues(c->values),
        atline(c->atline) {}
  bool readconfiguration();

 private:
  int stopped(fieldfault &fault, bool ended);
  int emptiedvalues(const fieldfault &fault, bool ended, const std::string &said);
  void add(const std::string &file, long line, finding::level level, kind type,
           const std::string &text) {
    sink.add(file, line, level, type, text);
  }
  long valueline(long field) const { return configvalues[field].line; }
  void checkvalues(const configlook &look);
  bool emptyvalues() const;
  void checkcolors(int lines, bool read = true);

  findings &sink;
  checkreport &report;
  config &cfg;
  configlook &look;
  valueplace *configvalues;
  std::set<long> &atline;
};

bool configroom::readconfiguration() {
  const std::string &path = report.config;
  textinput f;
  if (!f.open(path.c_str())) {
    std::error_code ignored;
    add(path, 0, finding::error, kind::unopened,
        std::string(f.missing() ? "no such file"
                    : fs::is_directory(path, ignored) ? "is a folder, not a file"
                                                      : "cannot be opened (" + systemreason() + ")") +
            ": vkn stops with " + quoted(vknstop::noconfig));
    return false;
  }
  fieldfault fault;
  const bool read = readconfig(f, &cfg, &fault, &look);
  // the file ends before the value vkn looks for
  const bool ended = !read && !fault.noline && f.peekbyte() < 0;
  // every value placed, past a line vkn stops at too, to tell what lines
  // left empty do
  const std::string readerror = placeread(f, path.c_str(), read, configfields, line::separator, configvalues,
                                          &fault, "vkn stops", "config");
  const int n = fault.line;
  auto unread = [&]() {
    add(path, n, finding::note, kind::unread,
        "vkn reads no further, so not checked: " +
            std::string(n < 13 ? "the later lines, " : "") +
            "the quote file, the index, the header, the footer, the screen file, each quote's fit");
  };
  if (!readerror.empty()) {
    add(path, n, finding::error, kind::read, readerror);
    checkcolors(n - 1, false);
    unread();
    return false;
  }
  if (!read) {
    // a colour read from a line moved down is none the sysop wrote
    checkcolors(stopped(fault, ended) - 1, false);
    unread();
    return false;
  }
  checkvalues(look);
  if (cfg.separator == LF)
    add(path, line::separator, finding::warning, kind::separator,
        "the line is empty: vkn takes LF for the separator (quotes end at empty lines) and line "
        "13's value from the next line: put it here");
  checkcolors(line::quotefore);
  return true;
}

// Where vkn's reader stopped at fault (ended: the file ends before the
// value it looks for): the finding, and each line of white space before it
// that took a value's place. Returns the first value read from a line
// moved down, or the one vkn stopped at.
int configroom::stopped(fieldfault &fault, bool ended) {
  const std::string &path = report.config;
  const int n = fault.line;
  const std::string said = quoted(fault.message("config"));
  const std::string stop = "vkn stops with " + said;
  const valueplace &first = configvalues[1];
  const bool bom = n == 1 && first.line == 1 && first.blanks == 0 &&
                   first.text.rfind("\xef\xbb\xbf", 0) == 0;
  std::string text;
  if (bom)
    text = "the file begins with a UTF-8 byte-order mark: " + stop +
           ": save the file without one (as ANSI text)";
  else if (n == line::rows && cfg.separator == LF)
    text = "the line is empty: vkn takes LF for the separator, skips the next line and stops "
           "with " + said + ": put it here";
  else if (fault.noline && n == line::rows)
    text = "the last line has no line end, and " + stop +
           ": end it with a line end (Enter after the value)";
  else if (fault.noline)
    text = "the file ends after line " + std::to_string(valueline(n)) + " with no line end, and " +
           stop + ": give it 13 lines, each ended";
  else if (ended)
    text = "the file ends before line " + std::to_string(n) + ", and " + stop +
           ": give it 13 lines, each ended";
  else
    text = std::string(n == line::separator                             ? "no separator"
                       : n >= line::quotefile && n <= line::screenfile ? "no path"
                                                                       : "no number") +
           " on this line, and " + stop;
  // value lines left empty, which vkn passes over and takes the values
  // after them a line too far down
  const bool emptied =
      !bom && !(n == line::rows && (cfg.separator == LF || fault.noline)) && emptyvalues();
  const int firstemptied = emptied ? emptiedvalues(fault, ended, said) : n;
  // the end of the file is the line passed over's
  if (!(emptied && ended && configvalues[n].passed > 0))
    add(path, n == line::rows && cfg.separator == LF ? line::separator : n, finding::error,
        kind::config, text);
  return firstemptied;
}

// The value lines left empty before the value vkn stopped at, which vkn
// passes over and takes the values after them a line too far down, each a
// finding (said: vkn's report, quoted); returns the first value so moved,
// or the one vkn stopped at.
int configroom::emptiedvalues(const fieldfault &fault, bool ended, const std::string &said) {
  const std::string &path = report.config;
  const int n = fault.line;
  int firstemptied = n;
  for (int g = 1; g <= n; g++) {
    const valueplace &v = configvalues[g];
    if (v.passed == 0)
      continue;
    firstemptied = std::min(firstemptied, g);
    const std::string value = std::to_string(g);
    // vkn passes over them: each later value from a line further down, to
    // the one it stops at
    std::string says = v.passed > 1 ? plural(v.passed, "line", "lines") + " with no value"
                       : v.passedempty ? "the line is empty"
                                       : "the line is all white space";
    if (g < n)
      says += ": vkn takes value " + value + " from line " + std::to_string(v.line) + " on";
    else if (ended)
      says += ": vkn seeks value " + value + " past the file's end";
    else
      says += ": vkn seeks value " + value + " on line " + std::to_string(v.line);
    says += " and stops with " + said + ": put " +
            (v.passed > 1 ? "values " + value + " to " + std::to_string(g + v.passed - 1) +
                                " here"
                          : "value " + value + " here");
    // it stands at the line passed over, which is no value's
    atline.insert(sink.added());
    add(path, v.firstpassed, finding::error, kind::config, says);
  }
  return firstemptied;
}

void configroom::checkvalues(const configlook &look) {
  const std::string &path = report.config;
  const std::int16_t values[] = {cfg.titleback, cfg.titlefore, cfg.quoteback, cfg.quotefore,
                                 0, 0, 0, 0, 0, cfg.randomquotes, cfg.centerquotes, 0, cfg.screen};
  for (int line : {line::titleback, line::titlefore, line::quoteback, line::quotefore,
                   line::randomquotes, line::centerquotes, line::rows}) {
    // the number as written, on the line the value is on
    const std::string written = pastbits(configvalues[line], values[line - 1]);
    if (!written.empty())
      add(path, line, finding::warning, kind::value,
          "the value " + written + " is outside -32768 to 32767: vkn keeps its "
          "low 16 bits and reads " + std::to_string(values[line - 1]));
    const int next = look.after[line - 1];
    if (next < 0 || next == ' ' || (next >= 9 && next <= 13))
      continue;
    add(path, line, finding::warning, kind::value,
        "the value runs on into " + bytename(next) + " with no space between: vkn reads " +
            std::to_string(values[line - 1]) + " and passes over the rest of the line");
  }
  const char *paths[] = {cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                         cfg.outputpath};
  for (int i = 0; i < 5; i++)
    if (look.cut[i])
      add(path, line::quotefile + i, finding::error, kind::path,
          "path longer than " + std::to_string(wordwidth) + " bytes: vkn uses its first " +
              std::to_string(wordwidth) + ", " + quoted(paths[i]) +
              ", another file than the one named");
}

// Whether vkn would read every value where each line of white space it
// passes over before a value held one: the lines of values left empty.
bool configroom::emptyvalues() const {
  // an empty separator line takes the line after it along, which is kept nowhere
  const valueplace &separator = configvalues[12];
  if (separator.text.empty() && separator.blanks == 0 && !separator.cut)
    return false;
  bool passed = false;
  int field = 1;  // the value the next line would hold
  long last = 0;
  for (int n = 1; n <= configfields; n++) {
    const valueplace &v = configvalues[n];
    passed = passed || v.passed > 0;
    field += static_cast<int>(std::min<long>(v.passed, configfields));
    if (field > configfields)
      break;
    // the file ends before it has a line for each value
    if (v.line <= last)
      return false;
    last = v.line;
    const std::string &text = v.text;
    const std::size_t at = std::min(text.find_first_not_of(" \t\v\f"), text.size());
    const bool sign = at < text.size() && (text[at] == '-' || text[at] == '+');
    const std::size_t digit = sign ? at + 1 : at;
    const bool number = digit < text.size() && text[digit] >= '0' && text[digit] <= '9';
    const bool word = at < text.size();
    if (field == line::separator                               ? false
        : field >= line::quotefile && field <= line::screenfile ? !word
                                                                : !number)
      return false;
    field++;
  }
  return passed && field > configfields;
}

void configroom::checkcolors(int lines, bool read) {
  struct {
    std::int16_t value;
    int line;
    int most;
    const char *what;
    const char *report;
  } colors[] = {
      {cfg.titleback, line::titleback, 7, "title bar background", vknstop::badbackground},
      {cfg.titlefore, line::titlefore, 15, "title bar text colour", vknstop::badforeground},
      {cfg.quoteback, line::quoteback, 7, "quote background", vknstop::badbackground},
      {cfg.quotefore, line::quotefore, 15, "quote text colour", vknstop::badforeground},
  };
  for (const auto &c : colors)
    if (c.line <= lines && (c.value < 0 || c.value > c.most))
      add(report.config, c.line, finding::error, kind::colour,
          std::string(c.what) + " " + std::to_string(c.value) + " is not from 0 to " +
              std::to_string(c.most) + ": " +
              (read ? "every run stops" : "once the rest reads, runs stop") + " with " +
              quoted(c.report) + " after moving the index on");
}

// The word after the path on configuration line line when it reads as the
// rest of the path the sysop meant, not as a description; empty otherwise.
std::string configuration::spacedword(const char *path, int line) const {
  const int next = look.after[line - 1];
  if (next != ' ' && next != '\t')
    return "";
  const valueplace &place = values[line];
  const std::string &raw = place.text;
  std::size_t at = raw.find(path);
  std::size_t rest = at == std::string::npos ? at : raw.find_first_not_of(" \t", at + std::strlen(path));
  const std::size_t after = rest == std::string::npos ? rest : raw.find_first_of(" \t", rest);
  // a word that runs on past the bytes kept cannot be told
  if (rest == std::string::npos || (after == std::string::npos && place.cut))
    return "";
  const std::string word = raw.substr(rest, after - rest);
  // a word of a description, or the rest of a file's name
  std::error_code ignored;
  if (word.find_first_of("./\\") != std::string::npos ||
      fs::exists(std::string(path) + raw[at + std::strlen(path)] + word, ignored))
    return word;
  return "";
}

// Why a file that configuration line line names cannot be opened, and what
// may mend it.
std::string configuration::missing(const char *path, int line, const char *which) const {
  std::error_code ignored;
  std::string text = std::string(which) + " file " + quoted(path);
  if (fs::is_directory(path, ignored))
    return text + " is a folder, not a file";
  const bool there = fs::exists(path, ignored);
  if (there)
    text += " cannot be opened (" + systemreason() + ")";
  else
    text += " not found";
  const std::string word = spacedword(path, line);
  // where the file was looked for, when it was not there and no space
  // cut its name short
  if (!there && relative(path) && word.empty()) {
    std::error_code ec;
    text += " in the current folder, " + fs::current_path(ec).string();
  }
  if (!word.empty())
    text += ": " + quoted(word) + " after the space reads as a description";
  return text;
}

configuration checkconfiguration(findings &sink) {
  configuration c;
  c.read = configroom(sink, &c).readconfiguration();
  if (c.read) {
    sink.report.kit = c.cfg;
    sink.report.kitread = true;
  }
  return c;
}

}  // namespace checkrooms
