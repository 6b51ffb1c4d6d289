#ifndef VKN_VKNFCTS_H
#define VKN_VKNFCTS_H

// The program's stages, and what they share with the checker: the config
// record, the readers of the configuration and the index, the writers of
// the index and the quote block, and the random generator.

#include <cstddef>
#include <cstdint>

#include "fileio.h"

// A 16-bit flag: 1 is on, every other value off. (C++ keeps the name bool
// for its own type.)
typedef std::int16_t bool16;

const int pathsize = wordwidth + 1;

// What makequote keeps of a quote: its first 20 lines, each as the piece
// of up to piecesize bytes the reader takes (a slot: slotsize), of which
// writeblock writes the first 78 characters; and at most 32767 quotes, as
// the index counts them in 16 bits.
const int quotelines = 20;
const int shownwidth = 78;
const int mostquotes = 32767;

// A slot of makequote's: one line piece, its NUL and a spare byte.
const int slotsize = piecesize + 2;

// The configuration's lines by number, as a finding names the line it is
// on and a clash or a slip names its output.
// Plain ints, not an enum, as they mix with the lines of other files.
namespace line {
inline constexpr int titleback = 1, titlefore = 2, quoteback = 3, quotefore = 4;
inline constexpr int quotefile = 5, indexfile = 6, headerfile = 7, footerfile = 8, screenfile = 9;
inline constexpr int randomquotes = 10, centerquotes = 11, separator = 12, rows = 13;
}  // namespace line

// The reports a stage stops a run with, kept once here: vkn gives them,
// and the checker quotes them from here.
namespace vknstop {
inline constexpr const char *noconfig = "Config file not found !";
inline constexpr const char *openquotes = "Error opening quote file";
inline constexpr const char *readquotes = "Error reading quote file";
inline constexpr const char *openindex = "Error opening index file";
inline constexpr const char *createindex = "Unable to create index file";
inline constexpr const char *updateindex = "Error updating index file";
inline constexpr const char *openoutput = "Error opening output file";
inline constexpr const char *writeoutput = "Error writing output file";
inline constexpr const char *openheader = "Error opening header file";
inline constexpr const char *readheader = "Error reading header file";
inline constexpr const char *openfooter = "Error opening footer file";
inline constexpr const char *readfooter = "Error reading footer file";
inline constexpr const char *notfound = "Selected quote not found in quote file";
inline constexpr const char *indexinuse = "Index file still in use by another run";
}  // namespace vknstop

// The settings of a run, one field for each line of the configuration.
struct config {
  std::int16_t titleback;
  std::int16_t titlefore;
  std::int16_t quoteback;
  std::int16_t quotefore;
  char quotepath[pathsize];
  char indexpath[pathsize];
  char headerpath[pathsize];
  char footerpath[pathsize];
  char outputpath[pathsize];
  bool16 randomquotes;
  bool16 centerquotes;
  char separator;
  std::int16_t screen;
};

// Where reading a file of field lines stopped: the line (0 when every line
// was read), and whether its value could not be read or its line end is
// missing. message() is the fatal report's text for it, kept in text.
struct fieldfault {
  int line = 0;
  bool noline = false;
  char text[64];
  const char *message(const char *file);
};

// The configuration's 13 field lines into cfg; false at the first faulty
// line. look, when given, gets what the checker tells the sysop beyond the
// values.
struct configlook {
  bool cut[5];    // path i (line 5 + i) was longer than the 80 bytes kept
  int after[13];  // the byte right after each line's value, -1 at the end
};
bool readconfig(textinput &f, config *cfg, fieldfault *fault, configlook *look = nullptr);
// The index file's two lines by number: the count, the last quote shown.
namespace indexline {
inline constexpr int count = 1, last = 2;
}  // namespace indexline

// The index file's two field lines.
bool readindex(textinput &f, std::int16_t *count, std::int16_t *last, fieldfault *fault);
// Separator lines in the rest of a quote file, as an index counts them: at
// most 32767.
std::int16_t countquotes(textinput &f, char separator);
// The index file's two lines, the count and the last quote shown, each
// right-aligned in width columns (0: as long as it is).
void writeindex(textoutput &index, std::int16_t count, std::int16_t last, int width);
// The screen file's bytes between the header and the footer: the title
// bar's position, the title bar and the quote's lines, held in the first
// lines slots of buffer (each cut to what is shown, in place).
void writeblock(textoutput &output, const config &cfg, char (*buffer)[slotsize], int lines);
// The title bar's text, as every screen holds it ("2.0": the screen's fixed
// text, not the package's version).
extern const char titletext[];
// Rows the quote block of a quote of lines lines begins on, for a screen of
// screen rows: the title bar's row.
std::int16_t titlerow(std::int16_t screen, int lines);

// An output of a run that is one of the files it reads, or the other
// output: written, it would replace the sysop's own file. output is the
// index (configuration line 6) or the screen file (line 9), other the
// configuration, the quote file, the header, the footer or the index; the
// roles are what the reason calls them ("the screen file", "the quote
// file").
struct clash {
  int line;
  const char *output;
  const char *outputrole;
  const char *other;
  const char *otherrole;
  int otherline;  // the other's line, 0 for the configuration itself
  // "the screen file is the quote file", and the other's path when it is
  // named otherwise
  void reason(char *text, std::size_t size) const;
  // The report a run stops with: the screen's "Error opening output file";
  // for the index, the update's report, or the creation's when there is no
  // index yet (a look at the index tells).
  const char *stop() const;
};
// The clashes of cfg's outputs with the configuration at configpath, the
// quote file, the header, the footer and each other (writesover, by file
// identity), the index's first; returns how many, and fills found with up
// to most of them.
const int mostclashes = 9;
int findclashes(const config &cfg, const char *configpath, clash *found, int most);

// What a file holds, as a run tells it before it replaces an output: the
// output's own (an index, a screen of vkn's) or another file of a kit.
// nothing: no file to replace (none there, no byte in it, written in place
// as a stream, or one the run's own open refuses). Read as text, up to a
// Ctrl-Z: an index is at most indexbytes bytes without control bytes (ANSI
// art has them), its lines 1 and 2 are the index's field lines, and at
// most two lines of text follow them, none beginning with the separator; a
// screen holds the title bar's text (titletext) within the bytes looked
// at. Each later kind only where the ones before it do not fit: screen,
// configuration (the 13 lines read as a configuration), art, quotes (a
// line beginning with the separator past the field lines), large, text
// (more lines than an index), unreadable (lines 1 and 2 are no field
// lines), index. unread: a read error.
// foreign (of findslips alone): an index by its look, that vkn did not write,
// where the configuration looks swapped.
enum class looks { nothing, screen, configuration, art, quotes, large, text, unreadable, index,
                   unread, foreign };
const long indexbytes = 4096;
// The bytes a screen's title bar is looked for in, and beyond twice the
// header's bytes where the header is longer: a logon screen of a MB takes
// a caller at 115200 bit/s some 90 seconds, so the title bar of a screen
// stands well within it, and within it past a header that the sysop has
// since made shorter, by up to that much.
const long screenbytes = 1024L * 1024;
// The file at path, its title bar looked for in its first most bytes (at
// least; indexbytes is all an index is read for).
// At at, when given: the file at an output's resolved spot, no link followed.
looks lookat(const char *path, char separator, long most = indexbytes,
             const outputspot *at = nullptr);

// An output of a run whose file is there and is not what the run writes
// (the index, line 6; the screen file, line 9): written, it would replace
// a file of the sysop's. like: the other line among 5 to 9 that names a
// file of the output's own kind, as where two lines were swapped; 0 when
// none does.
struct slip {
  int line;
  const char *output;
  looks holds;
  int like;
  // "the index file holds quotes, not an index; lines 5 and 6 may be
  // swapped"; advice: for a screen file of no kind a run can name, that it
  // may be deleted (which the checker, which advises no such thing about
  // the sysop's own file, leaves out)
  void reason(char *text, std::size_t size, bool advice = true) const;
  // The report a run stops with: "Error updating index file", or the
  // screen's "Error opening output file".
  const char *stop() const;
  // An index that does not read as one, or cannot be read: the index's
  // own reader stops the run at it, with the report of the line.
  bool readfirst() const {
    return line == line::indexfile && (holds == looks::unreadable || holds == looks::unread);
  }
};
// The slips of cfg's two outputs, the index's first, or of the one on
// line only (6 or 9); returns how many.
int findslips(const config &cfg, slip *found, int only = 0);
// The same rule once more where the output is opened, for the file at the
// spot its open resolved (textoutput's vetter): a link turned since the
// look at the path may lead to another file now. DOS has no links.
struct outputvet {
  const config *cfg;
  int line;
};
#if defined(VKN_DOS)
const textoutput::vetter vetoutputs = nullptr;
#else
bool vetoutput(const outputspot &at, const char *path, void *context);
const textoutput::vetter vetoutputs = vetoutput;
#endif

// The routine names the fatal report gives. makeindex is a part of getpos
// and reports as getpos.
inline constexpr char initdataname[] = "initdata";
inline constexpr char getposname[] = "getpos";
inline constexpr char makequotename[] = "makequote";

// Before the run writes anything: where standard output or standard
// error is a file of the kit (the configuration, a file it names, or an
// output that is a regular file, by identity), nothing is written into it
// and the run ends with status 1, saying so on the other stream when that
// one is free, as program. The names are known's, or else read quietly
// from the configuration at path when read is set (only the configuration
// itself is looked at otherwise). A screen written in place to standard
// output is no such file.
void guardstreams(const char *program, const char *path, const config *known = nullptr,
                  bool read = true);

// The stages of a run, in their order. initdata alone fills the record;
// the later stages only read it.

// Clears the console and shows the two-line banner.
void titlescreen();
// Shows the closing message in yellow and leaves the console light gray.
void endscreen();
// Checks the command line and fills cfg from the configuration file's 13
// lines; a missing file or a faulty line ends the run.
void initdata(config *cfg, int argc, char **argv);
// Counts the quote file's quotes into a new index file.
void makeindex(const config &cfg);
// Reads the index (counting the quotes into a new one when there is
// none), chooses this run's quote, writes the index back and returns the
// quote's number.
std::int16_t getpos(const config &cfg);
// The same with the clock's reading (calendar seconds) handed in.
std::int16_t getpos(const config &cfg, std::uint32_t now);
// Finds quote number and writes the screen file: header, title bar, the
// quote centred for the screen height, footer.
void makequote(const config &cfg, std::int16_t number);

// The random quote generator: a 32-bit linear congruential state.
class quoterandom {
 public:
  explicit quoterandom(std::uint16_t seed) : state(seed) {}
  int draw() {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7fff);
  }

 private:
  std::uint32_t state;
};

#endif
