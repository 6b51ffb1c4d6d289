#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "capture.h"
#include "check.h"
#include "console.h"
#include "fileio.h"
#include "pctext.h"
#include "stdfcts.h"
#include "vknfcts.h"

namespace {

const char usage[] =
    "usage: vkncheck [--show N | --recount] [--] [CONFIG]\n"
    "Checks the kit that CONFIG (default VKN.CFG) describes, and reports every\n"
    "finding as FILE:LINE: error|warning|note: TEXT.\n"
    "  --show N    write quote N's screen to standard output as vkn writes it\n"
    "  --recount   count the quotes into the index file anew\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "  --          what follows is the configuration, even if it begins with -\n"
    "Exit status: 0 no error, 1 an error, 2 bad usage.\n";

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
    std::fprintf(stderr, "%s: error: %s\n", path, what);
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
    std::fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), fault.line,
                 fault.message("config"));
    writereason("vkncheck");
    return 1;
  }
  return 0;
}

// Quote number's screen, made by vkn's own screen builder into a scratch
// file and then sent to standard output: code page 437 as UTF-8 on a
// terminal, the bytes themselves elsewhere.
int show(const std::string &path, long number, bool terminal) {
  config cfg;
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
  std::string scratch = folder.path + "/QUOTE.ANS";
  if (folder.path.empty() || scratch.size() >= sizeof cfg.outputpath) {
    std::fprintf(stderr, "vkncheck: no scratch folder of at most %d bytes for the screen\n",
                 static_cast<int>(sizeof cfg.outputpath) - 11);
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
  std::string bytes;
  if (!readbytes(scratch, &bytes)) {
    std::fprintf(stderr, "vkncheck: cannot read back the screen\n");
    return 1;
  }
  std::string out;
  if (terminal) {
    for (char c : bytes) {
      char utf8[3];
      out.append(utf8, cp437toutf8(static_cast<unsigned char>(c), utf8));
    }
  } else {
    out = bytes;
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vkncheck: cannot write the screen: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// The index made anew from the real count, keeping "last" while it is
// still a quote of the file; replaced as vkn replaces it.
int recount(const std::string &path) {
  config cfg;
  if (int status = loadconfig(path, &cfg))
    return status;
  // in turn with the runs of vkn, which take the same lock
  filelock lock;
  if (!lock.lock(cfg.quotepath)) {
    std::fprintf(stderr, "%s: error: in use by another run of vkn; try again\n", cfg.indexpath);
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
  std::int16_t oldcount;
  fieldfault fault;
  if (old.open(cfg.indexpath) && readindex(old, &oldcount, &last, &fault)) {
    if (last < 1 || last > count)
      last = 0;
  } else {
    last = 0;
  }
  old.close();
  textoutput index;
  if (!index.open(cfg.indexpath, true))
    return filefailure(cfg.indexpath, "cannot be created");
  writeindex(index, count, last, 5);
  if (!index.close())
    return filefailure(cfg.indexpath, "cannot be written");
  std::printf("%s: %d quotes, last quote shown %d\n", cfg.indexpath, count, last);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // the same bytes on every platform: no LF to CR LF on the way out
  const bool terminal = streamprepare();
  std::string path = "VKN.CFG";
  bool named = false;
  long shown = 0;
  bool showing = false;
  bool recounting = false;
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
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("vkncheck (Velkarin) %s\n", VKN_VERSION);
      return 0;
    } else if (arg == "--show") {
      if (i + 1 >= argc)
        return badusage("--show needs a quote number");
      char *end;
      errno = 0;
      shown = std::strtol(argv[++i], &end, 10);
      showing = true;
      if (*argv[i] == 0 || *end != 0 || errno != 0)
        return badusage("--show needs a quote number");
    } else if (arg == "--recount") {
      recounting = true;
    } else {
      return badusage(("unknown option " + arg).c_str());
    }
  }
  if (showing && recounting)
    return badusage("--show and --recount do not go together");
  if (showing)
    return show(path, shown, terminal);
  if (recounting)
    return recount(path);
  checkreport report = checkkit(path);
  std::string text = formatreport(report);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return 1;
  return report.errors() > 0 ? 1 : 0;
}
