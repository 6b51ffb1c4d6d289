// The findings on the files vkn writes: the screen file and the index, where
// they go and what stands in them.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "check-probes.h"
#include "check-rooms.h"

namespace fs = std::filesystem;

namespace checkrooms {

// The kinds of finding on the screen file and the index, each with the
// words the summary counts one and many by, and its mend. The index's
// count is against the quotes the quote scan counts, which it notes
// under the same kind.
const kindrow outputrows[] = {
    {kind::space, {"space", "output's path holds a space", "outputs' paths hold a space",
     "name the file by a path without spaces"}},
    {kind::folder, {"folder", "output cannot be made where it is named",
     "outputs cannot be made where they are named",
     "name a file in a folder that exists and that the user vkn runs as can write"}},
    {kind::unreplaceable, {"unreplaceable", "output cannot be replaced where it is",
     "outputs cannot be replaced where they are",
#if defined(_WIN32)
     "give the file a shorter name or path, that leaves room for its temporary name (the name "
     "and 12 bytes)"}},
#else
     "leave room in its name for a temporary one 12 bytes longer; in a sticky folder, let the "
     "user vkn runs as own it"}},
#endif
    {kind::notscreen, {"notscreen", "screen file is no screen of vkn's",
     "screen files are no screens of vkn's",
     "name a screen file of its own on line 9, or swap the lines back: every run stops before it "
     "writes anything"}},
    {kind::notindex, {"notindex", "index file is no index", "index files are no indexes",
     "name an index of its own on line 6, or swap the lines back: runs and recounts stop before "
     "they write anything"}},
    {kind::clash, {"clash", "output is another file of the kit", "outputs are other files of the kit",
     "give the index and the screen file names of their own, apart from the kit's other files, "
     "which no run writes over"}},
    {kind::stream, {"stream", "output is no regular file", "outputs are no regular files",
     "name a regular file for the screen file and the index"}},
    {kind::hardlink, {"hardlink", "output has other names (hard links)", "outputs have other names (hard links)",
     "make the other names symbolic links to the output instead"}},
    {kind::link, {"link", "output is a link that leads to no file", "outputs are links that lead to no file",
     "make each link lead to a file, or put a file in its place"}},
    {kind::planted, {"planted", "output leads through another user's link in a shared folder",
     "outputs lead through other users' links in shared folders",
     "name a path that leads through no other user's link in a shared folder"}},
    {kind::index, {"index", "index cannot be read", "indexes cannot be read",
     "vkncheck --recount writes the index anew from the quote file"}},
    {kind::count, {"count", "index count is not the quote file's", "index counts are not the quote file's",
     "vkncheck --recount counts the quotes into the index anew"}},
    {kind::indexopen, {"indexopen", "index cannot be opened", "indexes cannot be opened",
#if defined(_WIN32)
     "let the user vkn runs as read and write the index (its security settings): a recount "
     "keeps the permissions it finds"}},
#else
     "let the user vkn runs as read and write the index (its owner and mode): a recount keeps "
     "the mode it finds"}},
#endif
    {kind::handindex, {"handindex", "index does not read as one", "indexes do not read as ones",
     "write the count of quotes and the last one shown (0 for none) on lines 1 and 2: neither "
     "vkn nor a recount replaces it"}},
    {kind::doubtcount, {"doubtcount",
     "index count is not the quote file's while line 12's separator is in doubt",
     "index counts are not the quote file's while line 12's separator is in doubt",
     "make line 12's separator right, then vkncheck --recount counts the quotes anew"}},
    {kind::last, {"last", "last quote shown is not a quote of the file",
     "last quotes shown are not quotes of the file",
     "vkncheck --recount sets the last quote shown to 0 where it is no quote of the file"}},
    {kind::temporary, {"temporary", "file of the kit is named like a temporary file of an output",
     "files of the kit are named like temporary files of an output",
     "rename the file and its line: a run names its temporary files so, beside an output"}},
};
const kindtable outputkinds = {outputrows, sizeof outputrows / sizeof *outputrows};


// The outputs' room: what each output would replace, and what it hands
// on to the index's room (found).
namespace {

// vkn's report of a read of the index that stops at its line line, quoted
std::string indexreadstop(int line) {
  fieldfault fault;
  fault.line = line;
  return quoted(fault.message("index"));
}

}  // namespace

class outputroom : room {
 public:
  outputroom(const configuration &conf, findings &sink) : room(conf, sink) {}
  void checkoutputs();
  outputs result;

 private:
  void checkoutput(const char *path, int line, const char *what, const std::string &stop);
  void checkclashes();
  void checktemporaries();
  void checkplace(const char *path, int line, const char *what, const std::string &stop);
  void checkfolder(const char *target, int line, const char *what, const std::string &stop);
  void checkstream(const char *path, int line, const char *what, bool own);
  bool opens(const char *path, int line, const char *what);
  void checkslips();
  std::string slipped(const slip &s);
  void checklinks(const char *target, int line, const char *what);
};

void outputroom::checkoutputs() {
  checkclashes();
  checktemporaries();
  checkslips();
  checkoutput(cfg.indexpath, line::indexfile, "index file",
              "every run stops with " + quoted(vknstop::openindex));
  checkoutput(cfg.outputpath, line::screenfile, "screen file",
              "every run stops with " + quoted(vknstop::openoutput) + " after moving the index on");
}

namespace {

// How every run stops at the output on configuration line line, in short:
// a run that stops at the screen file has moved the index on, as the
// manual says once.
std::string briefstop(int line) {
  return "every run stops with " +
         quoted(line == line::indexfile ? vknstop::createindex : vknstop::openoutput);
}

}  // namespace

// The output that configuration line line names: what it is called, and
// how a run stops that cannot open it.
void outputroom::checkoutput(const char *path, int line, const char *what, const std::string &stop) {
  std::error_code ignored;
  // vkn runs, but writes another file than the one the board reads
  const std::string word = conf.spacedword(path, line);
  if (!word.empty())
    add(report.config, line, finding::warning, kind::space,
        std::string("the ") + what + "'s path ends at its first space, so vkn writes " +
            quoted(path) + " and takes " + quoted(word) + " for a description: drop the spaces");
  if (fs::is_directory(path, ignored)) {
    add(report.config, line, finding::error, kind::folder,
        std::string("the ") + what + " " + quoted(path) + " is a folder: " + stop + "; name a file");
    return;
  }
  if (!result.clashes[line])
    checkplace(path, line, what, stop);
}

// An output that is, links followed, one of the files a run reads or the
// other output, by the identity vkn compares (findclashes): vkn stops
// before it writes anything, with the output's own report.
void outputroom::checkclashes() {
  clash found[mostclashes];
  const int count = std::min(findclashes(cfg, report.config.c_str(), found, mostclashes), mostclashes);
  for (int i = 0; i < count; i++) {
    const clash &c = found[i];
    char reason[faultpathsize];
    c.reason(reason, sizeof reason);
    const char *stop = c.stop();
    result.clashes[c.line] = true;
    add(report.config, c.line, finding::error, kind::clash,
        std::string(reason) + ": every run stops with " + quoted(stop) +
            " before it writes anything");
  }
}

// A file a run reads named as a run names its temporary files beside an
// output, in the output's folder: taken at a glance for one that a run
// left, or by a run's sweep of what dead runs left.
void outputroom::checktemporaries() {
  const struct {
    const char *path;
    int line;
    const char *what;
  } inputs[] = {{report.config.c_str(), 0, "configuration"},
                {cfg.quotepath, line::quotefile, "quote file"},
                {cfg.headerpath, line::headerfile, "header file"},
                {cfg.footerpath, line::footerfile, "footer file"}};
  const struct {
    const char *path;
    const char *what;
  } outputs[] = {{cfg.indexpath, "index"}, {cfg.outputpath, "screen file"}};
  for (const auto &input : inputs)
    for (const auto &output : outputs)
      if (namedastemporary(input.path, output.path))
        add(report.config, input.line, finding::warning, kind::temporary,
            std::string("the ") + input.what + " " + quoted(input.path) +
                " is named like a temporary file of the " + output.what + " " +
                quoted(output.path) + ": rename it");
}

// Where the output goes: vkn writes the file a link leads to, through a
// temporary in its folder.
void outputroom::checkplace(const char *path, int line, const char *what, const std::string &stop) {
  std::error_code ignored;
  const bool index = line == line::indexfile;
  char target[linkpathsize];
  const outputplace place = outputtarget(path, target);
  if (place == outputplace::nothing) {
    fs::path folder = fs::path(target).parent_path();
    const bool nofolder = !folder.empty() && !fs::is_directory(folder, ignored);
    // the index is missing for vkn then, and the file it makes in its place cannot be
    if (index)
      result.indexnowhere = true;
    add(report.config, line, finding::error, kind::link,
        std::string("the ") + what + " " + quoted(path) + " links to " + quoted(target) +
            (nofolder ? ", whose folder is missing: " : ", which does not exist: ") +
            briefstop(line) + "; mend the link");
    return;
  }
  if (place == outputplace::planted) {
    add(report.config, line, finding::error, kind::planted,
        std::string("the ") + what + " " + quoted(path) +
            " leads through another's link in a shared folder: " +
            (index ? stop : briefstop(line)) + "; name another path");
    return;
  }
  if (place == outputplace::unknown) {
    // an index that cannot be followed cannot be read either, as checkindex says
    if (!index)
      add(report.config, line, finding::error, kind::link,
          std::string(what) + " " + quoted(path) + " cannot be followed (" + systemreason() +
              "): " + briefstop(line) + "; mend it");
    return;
  }
  if (place == outputplace::stream || place == outputplace::ownstream) {
    checkstream(path, line, what, place == outputplace::ownstream);
    return;
  }
  // a descriptor's own link that leads nowhere: the descriptor is closed
  // here, and in a run started alike
  for (const char *own : {"/dev/fd/", "/dev/std", "/proc/self/fd/"})
    if (std::strncmp(path, own, std::strlen(own)) == 0 && !opens(path, line, what))
      return;
  checklinks(target, line, what);
  checkfolder(target, line, what, stop);
}

// A regular output's folder, where vkn makes the new file beside target:
// an index it cannot make, or cannot replace, stops the run as a screen
// it cannot make does.
void outputroom::checkfolder(const char *target, int line, const char *what,
                             const std::string &stop) {
  std::error_code ignored;
  const bool index = line == line::indexfile;
  fs::path folder = fs::path(target).parent_path();
  if (folder.empty())
    folder = ".";
  const std::string stops =
      !index ? stop
      : fs::exists(target, ignored) ? "every run stops with " + quoted(vknstop::updateindex)
                                    : "every run stops with " + quoted(vknstop::createindex);
  const bool nofolder = !fs::is_directory(folder, ignored);
  if (index && (nofolder || !canwrite(folder.string().c_str())))
    result.indexnowhere = true;
  // a run that stops at the screen file has moved the index on, as the
  // manual says once
  const std::string brief = index ? stops : "every run stops with " + quoted(vknstop::openoutput);
  if (nofolder)
    add(report.config, line, finding::error, kind::folder,
        std::string("the ") + what + "'s folder " + quoted(folder.string()) +
            " does not exist: " + brief + "; make it, or name another");
  else if (!canwrite(folder.string().c_str()))
    add(report.config, line, finding::error, kind::folder,
        std::string("the ") + what + "'s folder " + quoted(folder.string()) +
            " cannot be written: " + brief + "; let the user vkn runs as write in it");
  else if (const unreplaceable why = whynotreplaced(target); why != unreplaceable::no) {
    if (index)
      result.indexnowhere = true;
    // the temporary name cannot be made; or the new file is written whole
    // under it, and the rename then fails
    const bool longname = why == unreplaceable::longname;
    add(report.config, line, finding::error, kind::unreplaceable,
        std::string("the ") + what + " " + quoted(target) +
            (longname ? " leaves no room for its temporary name, 12 bytes longer: "
                      : " is another user's, in a sticky folder: ") +
            (index || longname ? brief : "every run stops with " + quoted(vknstop::writeoutput)) +
            (longname ? "; shorten it" : "; let vkn's user own it"));
  }
}

// A stream a run writes in place but cannot open (a closed descriptor,
// /dev/tty with no terminal, as under cron): every run stops. True where
// it opens, as vkncheck's own descriptors and terminal tell.
bool outputroom::opens(const char *path, int line, const char *what) {
  if (probeoutput(path))
    return true;
  if (line == line::indexfile)
    result.indexnowhere = true;
  // as here, so in a run started as this check was
  add(report.config, line, finding::error, kind::stream,
      std::string(what) + " " + quoted(path) + " cannot be opened (" + systemreason() + "): " +
          briefstop(line) + "; open it for the run");
  return false;
}

// An output that vkn writes in place, as the stream it is: a device, a
// FIFO, or, own, what a link into /dev or /proc leads to (/dev/stdout,
// /dev/fd/N), which depends on how each run is started. What each run
// does with it.
void outputroom::checkstream(const char *path, int line, const char *what, bool own) {
  const bool index = line == line::indexfile;
  const std::string named = std::string("the ") + what + " " + quoted(path);
  if (own) {
    if (index) {
      result.indexstream = true;
      // with no count there (a terminal, an empty stream) every run stops
      // with vknstop::openindex or at the count's line; a file it leads to
      // grows by an index at every run, whose rotation never moves on
      add(report.config, line, finding::error, kind::stream,
          named + " is a standard stream of each run's own: runs stop where it holds no index, "
                  "or grow a file; name a regular file");
      return;
    }
    if (!opens(path, line, what))
      return;
    // a run whose stream leads to a file of the kit stops before it writes
    // anything
    add(report.config, line, finding::note, kind::stream,
        named + " is a standard stream of each run's own: vkn writes each screen to it with its "
                "messages, and replaces no file");
    return;
  }
  if (index) {
    // read first, as vkn reads it: checkindex says what a run makes of it
    result.indexinplace = true;
    return;
  }
  switch (probeinput(path)) {
    case inputkind::nulldevice:
      add(report.config, line, finding::warning, kind::stream,
          named + " is the null device: every run writes its screen into nothing, and callers "
                  "see none");
      return;
    case inputkind::fifo:
      // whether something reads it cannot be told without waking its reader
      add(report.config, line, finding::error, kind::stream,
          named + " is a FIFO: a run writes into it only while something reads it, and else "
                  "stops with " + quoted(vknstop::openoutput));
      return;
    case inputkind::socket:
      add(report.config, line, finding::error, kind::stream,
          named + " is a socket, not a file: every run stops with " +
                  quoted(vknstop::openoutput) + " after moving the index on");
      return;
    default:
      if (!opens(path, line, what))
        return;
      add(report.config, line, finding::note, kind::stream,
          named + " is a device: vkn writes each screen to it in place (a refusal stops the run "
                  "with " + quoted(vknstop::writeoutput) + ")");
  }
}

// An output whose file is there but of another kind than the output's, as
// vkn looks at it (findslips): every run stops before it writes anything.
// An index that does not read as one is left to checkindex, as vkn leaves
// it to the index's reader.
void outputroom::checkslips() {
  for (int line : {line::indexfile, line::screenfile}) {
    slip s;
    // each alone, so that a read error's reason is still the last fault
    if (result.clashes[line] || findslips(cfg, &s, line) == 0)
      continue;
    if (s.holds == looks::unread) {
      // on a failing disk: the index's reader stops at it too
      result.slipped[line] = true;
      add(report.config, line, finding::error, kind::read,
          // so no run can tell it for what it is
          std::string(line == line::indexfile ? "the index file " : "the screen file ") + quoted(s.output) +
              ": read error (" + systemreason() + "): every run stops with " +
              (line == line::indexfile
                   ? indexreadstop(indexline::count)
                   : quoted(vknstop::openoutput) + " before it writes anything"));
      continue;
    }
    if (s.readfirst())
      continue;
    result.slipped[s.line] = true;
    add(report.config, s.line, finding::error, s.line == line::indexfile ? kind::notindex : kind::notscreen,
        slipped(s));
  }
}

// What a run finds in the output of slip s, and the fix; every run stops
// before it writes anything, and the file stays as it is, as the summary
// says.
std::string outputroom::slipped(const slip &s) {
  const bool index = s.line == line::indexfile;
  // by the kind, in looks' order: a screen file names only what another
  // file of a kit is, the rest being the sysop's own
  static const char *const kinds[] = {"", "is vkn's screen", "is a configuration",
                                      "holds control bytes, like ANSI art", "holds quotes",
                                      "holds more than 4096 bytes",
                                      "holds more lines than an index", "", "is vkn's index",
                                      "", "is an index vkn did not write"};
  const bool named = s.holds == looks::foreign ||
                     (s.holds != looks::unreadable &&
                      (index || s.holds == looks::configuration || s.holds == looks::quotes ||
                       s.holds == looks::index));
  std::string text = std::string(index ? "the index file " : "the screen file ") +
                     quoted(s.output) + " " +
                     (named ? kinds[static_cast<int>(s.holds)]
                      : index ? "does not read as an index"
                              : "is no screen of vkn's") +
                     ": every run stops with " + quoted(s.stop());
  if (s.like != 0)
    text += "; lines " + std::to_string(std::min(s.like, s.line)) + " and " +
            std::to_string(std::max(s.like, s.line)) + " may be swapped";
  // the other output of vkn's own, which may go: the next run makes it anew
  if (s.like != 0 && (s.holds == looks::screen || (!index && s.holds == looks::index)))
    text += ", or delete it";
  return text;
}

// A regular output with other names: the run puts a new file in the place
// of this one, and the others keep the old file.
void outputroom::checklinks(const char *target, int line, const char *what) {
  std::error_code ec;
  const std::uintmax_t names = fs::hard_link_count(target, ec);
  if (ec || names < 2 || !fs::is_regular_file(target, ec))
    return;
  const std::string held = line == line::indexfile ? "index" : "screen";
  add(report.config, line, finding::warning, kind::hardlink,
      std::string("the ") + what + " " + quoted(target) + " has " + std::to_string(names) +
          " names (hard links): a run replaces this one, the others keep the old " + held +
          "; make them symbolic links");
}

// The index's room: the index against what the outputs' room and the
// quote scan found.
// what mends an index that is no regular file
const char regular[] = "; name a regular file";

class indexroom : room {
 public:
  indexroom(const configuration &conf, const outputs &o, const quotes &q, findings &sink)
      : room(conf, sink), o(o), q(q) {}
  void checkindex();

 private:
  void unopened(bool missing);
  void unreadable(fieldfault &fault, const valueplace *values);
  void comparecount(std::int16_t count);
  void comparelast(std::int16_t count, std::int16_t last);

  const outputs &o;
  const quotes &q;
  // where the index's count and last quote stand
  struct {
    long count = indexline::count, last = indexline::last;
  } indexlines;
};

// An index the open of which failed (missing: there is none): what the
// next run makes of it.
void indexroom::unopened(bool missing) {
  const std::string file = cfg.indexpath;
  // a run stops before it writes anything
  const bool clashed = std::find(std::begin(o.clashes), std::end(o.clashes), true) != std::end(o.clashes);
  std::error_code ignored;
  if (missing && o.indexnowhere) {
    report.index = "index cannot be created";
  } else if (missing && (q.realcount < 0 || clashed)) {
    add(file, 0, finding::note, kind::index,
        q.realcount < 0 ? "no index yet: vkn makes one only from a quote file it can read"
                      : "no index yet: no run makes one while an output is another file of "
                        "the kit");
    report.index = "no index yet";
  } else if (missing) {
    add(file, 0, finding::note, kind::index,
        "no index yet: the next run counts the quotes into a new one");
    report.index = "index will be created";
  } else {
    if (!fs::is_directory(cfg.indexpath, ignored))
      add(report.config, line::indexfile, finding::error, o.indexinplace ? kind::stream : kind::indexopen,
          "index file " + quoted(file) + " cannot be opened (" + systemreason() +
              "): every run stops with " + quoted(vknstop::openindex) +
              (o.indexinplace ? regular : ""));
    report.index = "index unreadable";
  }
}

// An index vkn's reader stops at (fault), its values' places as the
// second reader found them.
void indexroom::unreadable(fieldfault &fault, const valueplace *values) {
  const std::string file = cfg.indexpath;
  // at the line the value stands on, past the lines of white space vkn passes over
  const long line =
      values[std::min(std::max(fault.line, indexline::count), indexline::last)].line;
  // a file with nothing in it is all a new index replaces; any other is
  // the sysop's to mend, as neither vkn nor a recount replaces it
  const bool empty =
      !o.indexinplace && lookat(cfg.indexpath, cfg.separator) == looks::nothing;
  add(o.indexinplace ? report.config : file, o.indexinplace ? line::indexfile : line, finding::error,
      o.indexinplace ? kind::stream : empty ? kind::index : kind::handindex,
      (o.indexinplace ? "index file " + quoted(file) + ": " : std::string()) +
      "every run stops with " + quoted(fault.message("index")) +
          (o.indexinplace ? regular
           : empty ? ": it is empty: vkncheck --recount writes it anew (or delete it: a run "
                     "makes one)"
                   // neither vkn nor a recount replaces it, as the summary says
                   : ": write the count of quotes and the last one shown (0 for none) on lines 1 "
                     "and 2"));
  report.index = "index unreadable";
}

void indexroom::checkindex() {
  const std::string file = cfg.indexpath;
  // what a clash, a file of another kind or a stream of the run's own
  // stops no index read can mend
  if (o.clashes[line::indexfile] || o.slipped[line::indexfile] || o.indexstream) {
    report.index = "index not read";
    return;
  }
  textinput f;
  if (!f.open(cfg.indexpath)) {
    unopened(f.missing());
    return;
  }
  std::int16_t count, last;
  fieldfault fault;
  const bool read = readindex(f, &count, &last, &fault);
  valueplace values[indexline::last + 1];
  const std::string readerror = placeread(f, cfg.indexpath, read, indexline::last, 0, values,
                                          &fault, "every run stops", "index");
  if (!readerror.empty()) {
    // a failing disk, not a fault of the index's bytes: nothing to recount
    add(report.config, line::indexfile, finding::error, kind::read,
        "index file " + quoted(file) + ": " + readerror);
    report.index = "index unreadable";
    return;
  }
  if (!read) {
    unreadable(fault, values);
    return;
  }
  // the numbers as written: vkn keeps the low 16 bits of each
  const std::int16_t numbers[] = {count, last};
  for (int line = indexline::count; line <= indexline::last; line++) {
    (line == indexline::count ? indexlines.count : indexlines.last) = values[line].line;
    const std::string written = pastbits(values[line], numbers[line - 1]);
    if (!written.empty())
      add(file, values[line].line, finding::warning, kind::value,
          "the value " + written + " is outside -32768 to 32767: vkn keeps its low 16 bits and "
          "reads " + std::to_string(numbers[line - 1]));
  }
  // with no quote at all, the quote file is what to mend, and a recount
  // would mend nothing
  if (q.realcount <= 0) {
    report.index = "index not compared with the quotes";
    return;
  }
  report.index = "index up to date";
  comparecount(count);
  comparelast(count, last);
}

// The index's count against the quotes the quote file holds.
void indexroom::comparecount(std::int16_t count) {
  if (count == q.realcount)
    return;
  const bool random = cfg.randomquotes == 1;
  const std::string notfound = " with " + quoted(vknstop::notfound);
  // past the count vkn goes on at quote 1, so a count below 1 still shows
  // it; a random draw of count * r / 32768 + 1, r from 0 to 32767, gives
  // each number from count + 1 to count alike, or from count + 2 to 1
  // where count is below 0
  const long unshown = std::max<long>(count, 1) + 1;
  const long draws = count < 0 ? -count : count;
  std::string effect;
  // an empty block now and then stops no run, nor hides a quote
  finding::level level = finding::error;
  if (random && count < -1) {
    // a random run draws a quote from count + 2 to 1, and a number below 0
    // is no quote: vkn shows quote 1 in its place
    effect = "about one run in " + std::to_string(draws) + " shows an empty block";
    if (q.realcount == 2)
      effect += ", and none shows quote 2";
    else if (q.realcount > 2)
      effect += ", and none shows quotes 2 to " + std::to_string(q.realcount);
    if (q.realcount == 1)
      level = finding::warning;
  } else if (count > q.realcount && random) {
    // those that draw a quote past the file's last
    effect = "about " + plural(count - q.realcount, "run", "runs") + " in " +
             std::to_string(draws) + (count - q.realcount == 1 ? " stops" : " stop") + notfound;
  } else if (count > q.realcount) {
    effect = "a run at quote " + std::to_string(q.realcount + 1) + " stops" + notfound;
  } else if (unshown > q.realcount) {
    effect = "every quote is shown all the same";
    level = finding::note;
  } else if (unshown == q.realcount) {
    effect = "quote " + std::to_string(q.realcount) + " is never shown";
  } else {
    effect = "quotes " + std::to_string(unshown) + " to " + std::to_string(q.realcount) +
             " are never shown";
  }
  // a recount before line 12 is right counts what the wrong separator makes
  add(cfg.indexpath, indexlines.count, level, q.doubtfulseparator ? kind::doubtcount : kind::count,
      "the index counts " + plural(count, "quote", "quotes") + ", not " +
          std::to_string(q.realcount) + ": " + effect +
          (q.doubtfulseparator ? " (recount once line 12 is right)"
                             : " (vkncheck --recount mends it)"));
  report.index = "index out of date";
}

// The last quote shown, from which the next run goes on in turn.
void indexroom::comparelast(std::int16_t count, std::int16_t last) {
  const std::string file = cfg.indexpath;
  if (cfg.randomquotes == 1 || last == count || (last >= 0 && last < count))
    return;
  const std::string shown = "the last quote shown, " + std::to_string(last) + ", ";
  if (last > count) {
    add(file, indexlines.last, finding::warning, kind::last,
        shown + "is beyond the count " + std::to_string(count) + ": the next run goes on at quote 1");
  } else if (last == -1) {
    add(file, indexlines.last, finding::warning, kind::last,
        shown + "is below 0: the next run shows an empty block, the one after goes on at quote 1");
  } else {
    // the next number is below 0 too, and no quote: vkn starts again at 1
    add(file, indexlines.last, finding::warning, kind::last,
        shown + "is below 0: the next run starts again at quote 1 (vkncheck --recount mends it)");
  }
}

outputs checkoutputs(const configuration &conf, findings &sink) {
  outputroom room(conf, sink);
  room.checkoutputs();
  return room.result;
}

void checkindex(const configuration &conf, const outputs &found, const quotes &counted,
                findings &sink) {
  indexroom(conf, found, counted, sink).checkindex();
}

}  // namespace checkrooms
