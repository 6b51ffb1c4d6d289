#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "capture.h"
#include "check.h"
#include "console.h"
#include "fileio.h"
#include "pctext.h"
#include "stdfcts.h"
#include "system.h"
#include "vknfcts.h"

namespace {

const char usage[] =
    "usage: vkncheck [--show N | --as-bbs N | --as-vt N | --recount] [--] [CONFIG]\n"
    "Checks the kit that CONFIG (default VKN.CFG) describes, and reports every\n"
    "finding as FILE:LINE: error|warning|note: TEXT.\n"
    "  --show N    write quote N's screen to standard output as vkn writes it;\n"
    "              on a terminal as UTF-8, what acts on it unseen escaped\n"
    "  --as-bbs N  draw quote N's screen as BBS terminals (ANSI.SYS, SyncTERM) show it\n"
    "  --as-vt N   draw quote N's screen as VT terminals (xterm, PuTTY) show it\n"
    "              (both from the cursor at the top left, as after a reset)\n"
    "  --recount   count the quotes into the index file anew\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "  --          what follows is the configuration, even if it begins with -\n"
    "Exit status: 0 no error, 1 an error, 2 bad usage.\n";

// Standard output's bytes: a write that fails is told at the end.
void emit(const std::string &text) { streamwrite(text.data(), text.size()); }

// "PATH: error: WHAT" on standard error, the path escaped.
void fileerror(const char *path, const char *what) {
  std::fputs(printablelines(std::string(path) + ": error: " + what + "\n").c_str(), stderr);
}

int badusage(const char *why) {
  std::fprintf(stderr, "vkncheck: %s\n%s", why, usage);
  return 2;
}

// A file operation failed: the system's reason on standard error, as vkn
// gives it, or what failed when no call to the system did.
int filefailure(const char *path, const char *what) {
  if (lastfault().code != 0)
    writereason("vkncheck");
  else
    fileerror(path, what);
  return 1;
}

// Reads the configuration as vkn does; on a fault, says so on standard
// error and gives the exit status.
int loadconfig(const std::string &path, config *cfg) {
  textinput f;
  fieldfault fault;
  if (!f.open(path.c_str()))
    return filefailure(path.c_str(), "cannot be opened");
  if (!readconfig(f, cfg, &fault)) {
    fileerror((path + ":" + std::to_string(fault.line)).c_str(), fault.message("config"));
    writereason("vkncheck");
    return 1;
  }
  guardstreams("vkncheck", path.c_str(), cfg);
  return 0;
}

// What names the temporary folder, where a scratch folder is made.
#if defined(_WIN32)
const char temporaryvariable[] = "TMP";
#else
const char temporaryvariable[] = "TMPDIR";
#endif

// Quote number's screen, made by vkn's own screen builder into a scratch
// file and read back into bytes; the exit status.
int screenof(const std::string &path, long number, config &cfg, std::string *bytes) {
  if (int status = loadconfig(path, &cfg))
    return status;
  textinput quotes;
  if (!quotes.open(cfg.quotepath))
    return filefailure(cfg.quotepath, "cannot be opened");
  const long count = countquotes(quotes, cfg.separator);
  if (quotes.failed())
    return filefailure(cfg.quotepath, "read error");
  quotes.close();
  if (number < 1 || number > count) {
    std::string why = "quote " + std::to_string(number) + ": the quote file holds " +
                      std::to_string(count);
    return badusage(why.c_str());
  }
  // a folder of our own, so that nobody else can put a link where the
  // screen goes
  scratchfolder folder;
  if (folder.path.empty()) {
    const std::string where = folder.base.empty()
                                  ? "cannot make a scratch folder: "
                                  : folder.base + ": cannot make a scratch folder there: ";
    std::fputs(printablelines("vkncheck: " + where + folder.reason + "\n").c_str(), stderr);
    return 1;
  }
  std::string scratch = folder.path + "/QUOTE.ANS";
  if (scratch.size() >= sizeof cfg.outputpath) {
    std::fputs(printablelines("vkncheck: " + folder.base +
                              ": a scratch folder there has a path of more than " +
                              std::to_string(sizeof cfg.outputpath - 11) +
                              " bytes, too long for the screen file's: set " + temporaryvariable +
                              " to a folder with a shorter path\n")
                   .c_str(),
               stderr);
    return 1;
  }
  std::snprintf(cfg.outputpath, sizeof cfg.outputpath, "%s", scratch.c_str());
  std::string transcript;
  // the reason, if any, after the report
  reasonprogram = nullptr;
  int status = capturerun([&] { makequote(cfg, static_cast<std::int16_t>(number)); }, &transcript);
  if (status != 0) {
    std::size_t report = transcript.find("\nA fatal");
    std::fputs(report == std::string::npos ? transcript.c_str() : transcript.c_str() + report + 1,
               stderr);
    writereason("vkncheck");
    return status;
  }
  if (!readbytes(scratch, bytes)) {
    std::fprintf(stderr, "vkncheck: cannot read back the screen\n");
    return 1;
  }
  return 0;
}

// Quote number's screen sent to standard output: the bytes themselves into
// a file or a pipe, which then holds what vkn writes; on a terminal, code
// page 437 as UTF-8, and what would act on the sysop's terminal unseen
// shown instead.
int show(const std::string &path, long number, bool terminal) {
  config cfg;
  std::string bytes;
  if (int status = screenof(path, number, cfg, &bytes))
    return status;
  std::string out;
  if (terminal) {
    for (char c : defused(bytes)) {
      char utf8[3];
      out.append(utf8, cp437toutf8(static_cast<unsigned char>(c), utf8));
    }
  } else {
    out = bytes;
  }
  // a write that fails is told at the end, as every other of standard output
  emit(out);
  return 0;
}

// Quote number's screen as a terminal of the family shows it, drawn for the
// sysop's own terminal: UTF-8, and colours by SGR unless NO_COLOR is set.
int draw(const std::string &path, long number, const terminalrules &rules) {
  config cfg;
  std::string bytes;
  if (int status = screenof(path, number, cfg, &bytes))
    return status;
  if (cfg.screen < 1) {
    fileerror((path + ":13").c_str(), ("a screen height of " + std::to_string(cfg.screen) +
                                       " rows: there is no screen to draw")
                                          .c_str());
    return 1;
  }
  const char *nocolour = environment("NO_COLOR");
  const std::string out = drawscreen(showscreen(bytes, cfg.screen, rules),
                                     nocolour == nullptr || *nocolour == 0);
  emit(out);
  return 0;
}

// Whether a recount may write the index of cfg (read from path): never
// over a file of the kit's, nor what vkn refuses; false with the fault
// noted for writereason.
bool indexreplaceable(const config &cfg, const std::string &path) {
  // never an index written over a file of the kit's, as vkn refuses it
  clash found[mostclashes];
  const int clashes = std::min(findclashes(cfg, path.c_str(), found, mostclashes), mostclashes);
  for (int i = 0; i < clashes; i++)
    if (found[i].line == line::indexfile || found[i].otherline == line::indexfile) {
      char reason[faultpathsize];
      found[i].reason(reason, sizeof reason);
      notefault(found[i].output, reason);
      return false;
    }
  // what every run of vkn refuses, a recount neither reads nor writes into
  if (const char *kind = notanindex(cfg.indexpath)) {
    notefault(cfg.indexpath, (std::string(kind) + ": the index must be a regular file").c_str());
    return false;
  }
  // nor over a file of another kind, as vkn never replaces one: only an
  // index, or a file with nothing in it
  slip slipped[1];
  if (findslips(cfg, slipped, line::indexfile) > 0) {
    char reason[faultpathsize];
    slipped[0].reason(reason, sizeof reason);
    // a read error is told by the system's reason
    if (slipped[0].holds != looks::unread)
      notefault(cfg.indexpath, reason);
    return false;
  }
  return true;
}

// The index made anew from the real count, keeping "last" while it is
// still a quote of the file; replaced as vkn replaces it.
int recount(const std::string &path) {
  config cfg;
  if (int status = loadconfig(path, &cfg))
    return status;
  if (!indexreplaceable(cfg, path)) {
    writereason("vkncheck");
    return 1;
  }
  // in turn with the runs of vkn, which take the same lock
  filelock lock;
  const char *const inputs[] = {path.c_str(), cfg.quotepath, cfg.headerpath, cfg.footerpath};
  keepinputs(inputs, 4);
  if (!lock.lock(cfg.indexpath, cfg.quotepath)) {
    fileerror(cfg.indexpath, "in use by another run of vkn; try again");
    return 1;
  }
  const char *const outputs[] = {cfg.indexpath};
  removeleftovers(outputs, 1);
  textinput quotes;
  if (!quotes.open(cfg.quotepath))
    return filefailure(cfg.quotepath, "cannot be opened");
  std::int16_t count = countquotes(quotes, cfg.separator);
  if (quotes.failed())
    return filefailure(cfg.quotepath, "read error");
  quotes.close();
  std::int16_t last = 0;
  textinput old;
  std::int16_t oldcount = 0;
  fieldfault fault;
  if (old.open(cfg.indexpath) && readindex(old, &oldcount, &last, &fault)) {
    if (last < 1 || last > count)
      last = 0;
  } else {
    last = 0;
  }
  old.close();
  // a quote file of no quote where the index counts some: most likely a
  // header or a footer named on line 5, never a reason to lose the count
  if (count == 0 && oldcount > 0) {
    fileerror(cfg.quotepath, ("holds no quote, where the index counts " +
                              std::to_string(oldcount) +
                              ": nothing is recounted; see that line 5 names the quote file")
                                 .c_str());
    return 1;
  }
  textoutput index;
  outputvet vet = {&cfg, line::indexfile};
  if (!index.open(cfg.indexpath, true, vetoutputs, &vet))
    return filefailure(cfg.indexpath, "cannot be created");
  writeindex(index, count, last, 5);
  if (!index.close())
    return filefailure(cfg.indexpath, "cannot be written");
  emit(printablelines(std::string(cfg.indexpath) + ": " + std::to_string(count) +
                      (count == 1 ? " quote" : " quotes") + ", last quote shown " +
                      std::to_string(last) + "\n"));
  return 0;
}

// What the options ask; the exit status.
int run(int argc, char **argv) {
  // the same bytes on every platform: no LF to CR LF on the way out
  const bool terminal = streamprepare();
  std::string path = "VKN.CFG";
  bool named = false;
  long shown = 0;
  // the one of --show, --as-bbs, --as-vt and --recount given
  std::string mode;
  bool options = true;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      if (named)
        return badusage("only one configuration file");
      path = arg;
      named = true;
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--help" || arg == "-h") {
      emit(usage);
      return 0;
    } else if (arg == "--version") {
      emit(std::string("vkncheck (Velkarin) ") + VKN_VERSION + "\n");
      return 0;
    } else if (arg == "--show" || arg == "--as-bbs" || arg == "--as-vt" || arg == "--recount") {
      if (!mode.empty())
        return badusage((mode + " and " + arg + " do not go together").c_str());
      mode = arg;
      if (arg == "--recount")
        continue;
      const std::string needs = arg + " needs a quote number";
      if (i + 1 >= argc)
        return badusage(needs.c_str());
      char *end;
      errno = 0;
      shown = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == 0 || *end != 0 || errno != 0)
        return badusage(needs.c_str());
    } else {
      return badusage(("unknown option " + arg).c_str());
    }
  }
  // nothing of the report, the preview or the reason into a file of the
  // kit: the configuration before it is read, the rest once it is
  guardstreams("vkncheck", path.c_str(), nullptr, false);
  if (mode == "--show")
    return show(path, shown, terminal);
  if (mode == "--as-bbs" || mode == "--as-vt")
    return draw(path, shown, mode == "--as-bbs" ? bbsrules : vtrules);
  if (mode == "--recount")
    return recount(path);
  checkreport report = checkkit(path);
  // where the configuration did not read whole, the lines before the
  // faulty one name files too
  guardstreams("vkncheck", path.c_str(), report.kitread ? &report.kit : nullptr);
  emit(printablelines(formatreport(report)));
  return report.errors() > 0 ? 1 : 0;
}

// Memory kept back from the start, and given back where the memory runs
// out: so much as the bad_alloc thrown then needs can still be had.
void *reserve = nullptr;

void outofmemory() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

int main(int argc, char **argv) {
  // the deepest calls take about 700 KB of stack (a recount's), which a
  // limit of the address space may refuse once the run is under way
  growstack("vkncheck", 1024 * 1024);
  reserve = std::malloc(16 * 1024);
  std::set_new_handler(outofmemory);
  readystandard();
  int status;
  // the checker's rooms and previews hold their work in the standard
  // containers: memory that runs out is a fault of the run, told as one
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fputs("vkncheck: out of memory\n", stderr);
    status = 1;
  }
  return endoutput("vkncheck", status);
}
