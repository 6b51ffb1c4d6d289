#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "check-rooms.h"
#include "checkkit.h"
#include "kit.h"
#include "randomkit.h"

// The terminal model and its traps: sequences that act on the caller's
// terminal unseen (tmux's answers an oracle beside the table), and where
// ANSI-BBS terminals and VT ones part.

namespace {

// The terminal model's rows of the broken-kit table (check_kits_test.cpp):
// traps and the near misses that are none, the cursor saves the families
// disagree on, and where ANSI-BBS terminals and VT ones part.
const brokenkit rows[] = {
    {"a key redefinition",
     [](const scopedtempdir &d) { quotefile(d, "x\n%\nkeys\x1b[0;68;\"DEL *.*\";13p\n%\n"); },
     "QUOTES.TXT:3", finding::error,
     "the line holds a key redefinition, ^[[0;68;\"DEL *.*\";13p, which redefines the caller's "
     "keys on ANSI.SYS terminals: remove it",
     passeson},
    {"a clipboard write",
     [](const scopedtempdir &d) { quotefile(d, "x\nclip\x1b]52;c;eA==\x07 \x1b[1mbold\n%\n"); },
     "QUOTES.TXT:2", finding::error, "OSC 52, ^[]52;c;eA==^G, which writes the caller's clipboard",
     passeson},
    {"a key redefinition's ESC is no ESC warning of its own",
     [](const scopedtempdir &d) { quotefile(d, "keys\x1b[0;68;\"x\";13p\n%\n"); },
     "QUOTES.TXT:1", finding::warning, "ESC (byte 27)", passeson, true},
    {"a window title in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1b]2;title\x1b\\\r\n"); },
     "HEADER.ANS:2", finding::error, "OSC 2, ^[]2;title^[\\, which sets the window title", passeson},
    {"an APC string in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b_run\x1b\\"); }, "FOOTER.ANS:1",
     finding::error, "APC, ^[_run^[\\, which hands the caller's terminal a command string", passeson},
    {"a cursor position report in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1b[6n\r\n"); }, "HEADER.ANS:2",
     finding::error,
     "a cursor position report, ^[[6n, which makes the terminal type where its "
     "cursor is as input",
     passeson},
    {"a device attributes request",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x1b[c\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a device attributes request, ^[[c, which makes the terminal type",
     passeson},
    {"a window title report",
     [](const scopedtempdir &d) { quotefile(d, "x\ntitle\x1b[21t\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a window title report, ^[[21t, which makes the terminal type "
     "its window's title", passeson},
    {"mouse reports in the footer, their encoding beside",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b[?1006;1000h"); }, "FOOTER.ANS:1",
     finding::error, "a switch to mouse reports, ^[[?1006;1000h, which makes each click of the caller's mouse input to the board", passeson},
    {"printer mode",
     [](const scopedtempdir &d) { quotefile(d, "x\nprint\x1b[5i\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a switch to printer mode, ^[[5i, which sends all that follows to a VT caller's printer, not the screen", passeson},
    {"a full reset in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b" "c\x1b[2J\x1b[Hhead\r\n"); },
     "HEADER.ANS:1", finding::error, "a full reset, ^[c, which resets the caller's terminal",
     passeson},
    {"a terminal identification request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1bZ\r\n"); }, "HEADER.ANS:2",
     finding::error,
     "a terminal identification request, ^[Z, which makes the terminal type what "
     "terminal it is as input",
     passeson},
    {"an answerback request",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x05 are you\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "an answerback request, ^E, which makes the terminal type its answerback as input on VT ones",
     passeson},
    {"an answerback request's byte is no control byte warning of its own",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x05\n%\n"); }, "QUOTES.TXT:2",
     finding::warning, "control byte 5", passeson, true},
    {"an answerback request alone ending the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x05"); }, "FOOTER.ANS:1",
     finding::error, "an answerback request, ^E", passeson},
    {"a terminal version request in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\r\n\x1b[>q"); }, "FOOTER.ANS:2",
     finding::error,
     "a terminal version request, ^[[>q, which makes the terminal type its name "
     "and version",
     passeson},
    {"a terminal parameters request",
     [](const scopedtempdir &d) { quotefile(d, "x\nline\x1b[1x\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "a terminal parameters request, ^[[1x, which makes the terminal type its "
     "line's parity and speeds",
     passeson},
    {"a screen size report in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[15thead\r\n"); }, "HEADER.ANS:1",
     finding::error, "a window report, ^[[15t, which makes the terminal type", passeson},
    {"a colour scheme report in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b[?996n"); }, "FOOTER.ANS:1",
     finding::error,
     "a colour scheme report, ^[[?996n, which makes the terminal type whether its "
     "colours are dark or light",
     passeson},
    {"a keyboard status request",
     [](const scopedtempdir &d) { quotefile(d, "x\nkeys\x1b[?26n\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a status report, ^[[?26n, which makes the terminal type",
     passeson},
    {"a keyboard mode request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\x1b[?u\r\n"); }, "HEADER.ANS:1",
     finding::error,
     "a keyboard mode request, ^[[?u, which makes the terminal type how its keys "
     "are sent",
     passeson},
    {"a background colour request in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "foot\x1b]11;?\x07"); }, "FOOTER.ANS:1",
     finding::error,
     "OSC 11, ^[]11;?^G, which makes the terminal type its colours as input",
     passeson},
    {"a palette request",
     [](const scopedtempdir &d) { quotefile(d, "x\npal\x1b]4;1;?\x1b\\\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "OSC 4, ^[]4;1;?^[\\, which makes the terminal type its colours",
     passeson},
    {"a clipboard read",
     [](const scopedtempdir &d) { quotefile(d, "x\nclip\x1b]52;c;?\x07\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "OSC 52, ^[]52;c;?^G, which makes the terminal type what its clipboard holds",
     passeson},
    {"a setting request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1bP$qm\x1b\\\r\n"); },
     "HEADER.ANS:2", finding::error,
     "DCS, ^[P$qm^[\\, which makes the terminal type its settings", passeson},
    {"a mode request",
     [](const scopedtempdir &d) { quotefile(d, "x\nmode\x1b[?25$p\n%\n"); }, "QUOTES.TXT:2",
     finding::error,
     "a mode request, ^[[?25$p, which makes the terminal type whether one of its "
     "modes is set",
     passeson},
    {"an ANSI mode request in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[4$pfoot"); }, "FOOTER.ANS:1",
     finding::error, "a mode request, ^[[4$p", passeson},
    {"a secondary device attributes request",
     [](const scopedtempdir &d) { quotefile(d, "x\nwho\x1b[>0c\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "a device attributes request, ^[[>0c, which makes the terminal type",
     passeson},
    {"a tertiary device attributes request in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\x1b[=c\r\n"); }, "HEADER.ANS:1",
     finding::error, "a device attributes request, ^[[=c", passeson},
    {"a window title pushed is no trap",
     [](const scopedtempdir &d) { quotefile(d, "x\npush\x1b[22;0t\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "", showsevery, true},
    {"a cursor restore is no keyboard mode request",
     [](const scopedtempdir &d) { quotefile(d, "x\nback\x1b[u\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "", showsevery, true},
    {"an unknown DEC status request is none",
     [](const scopedtempdir &d) { quotefile(d, "x\nask\x1b[?12n\n%\n"); }, "QUOTES.TXT:2",
     finding::error, "", showsevery, true},
    {"a cursor position report's ESC is no ESC warning of its own",
     [](const scopedtempdir &d) { quotefile(d, "where\x1b[6n\n%\n"); }, "QUOTES.TXT:1",
     finding::warning, "ESC (byte 27)", passeson, true},
    {"a cursor move is no trap", [](const scopedtempdir &d) { quotefile(d, "x\nup\x1b[6A\n%\n"); },
     "QUOTES.TXT:2", finding::error, "", showsevery, true},
    {"ESC 7 and ESC 8 in the header",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "head\r\n\x1b" "7x\x1b" "8y\x1b" "7\r\n"); },
     "HEADER.ANS:2", finding::warning,
     "on BBS terminals, ANSI.SYS and DOSBox ignore ESC 7 / ESC 8: place the cursor with "
     "ESC[row;columnH",
     showsevery},
    {"ESC[s and ESC[u in the footer",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[sfoot\x1b[u"); }, "FOOTER.ANS:1",
     finding::warning,
     "on VT terminals, libvterm-based ones ignore ESC[s / ESC[u: place the cursor with "
     "ESC[row;columnH",
     showsevery},
    {"ESC 7 in a quote, at the quote",
     [](const scopedtempdir &d) { quotefile(d, "x\n%\nfirst\nsave\x1b" "7 here\x1b" "8\n%\n"); },
     "QUOTES.TXT:3", finding::warning,
     "on BBS terminals, ANSI.SYS and DOSBox ignore the quote's ESC 7 / ESC 8", showsevery},
    {"ESC[s in a quote, at the quote",
     [](const scopedtempdir &d) { quotefile(d, "x\n%\nsave\x1b[s here\x1b[u\n%\n"); },
     "QUOTES.TXT:3", finding::warning,
     "on VT terminals, libvterm-based ones ignore the quote's ESC[s / ESC[u", showsevery},
    {"a clipboard write past the bytes shown of a line",
     [](const scopedtempdir &d) {
       quotefile(d, std::string(78, 'w') + "\x1b]52;c;eA==\x07\n%\n");
     },
     "QUOTES.TXT:1", finding::error, "clipboard", showsevery, true},
    {"a clipboard write in a line past those shown",
     [](const scopedtempdir &d) { quotefile(d, lines(20) + "\x1b]52;c;eA==\x07\n%\n"); },
     "QUOTES.TXT:21", finding::error, "clipboard", showsevery, true},
    // where ANSI-BBS terminals and VT ones part
    {"a header line of 80 columns and a line end",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "top\r\n" + std::string(80, 'h') + "\r\nnext\r\n"); },
     "HEADER.ANS:2", finding::warning,
     "on BBS terminals, the line fills column 80 and then ends, which leaves a blank row: drop the "
     "line end, or make it 79 columns",
     showsevery},
    {"a header tab at column 76, with no tab stop left on the row",
     [](const scopedtempdir &d) {
       d.write("HEADER.ANS", "\x1b[2J\x1b[HTop line\r\n" + std::string(75, 'a') + "\tX\r\nThird\r\n");
     },
     "HEADER.ANS:2", finding::warning,
     "on BBS terminals, a tab at column 73 or past it goes on to the next row (on VT ones to "
     "column 80): use spaces",
     showsevery},
    {"a header tab at column 72, which has a tab stop left",
     [](const scopedtempdir &d) {
       d.write("HEADER.ANS", "\x1b[2J\x1b[HTop line\r\n" + std::string(71, 'a') + "\tX\r\nThird\r\n");
     },
     "HEADER.ANS:2", finding::warning, "a tab at column 73", showsevery, true},
    {"a footer tab at column 73",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\r\n" + std::string(72, 'f') + "\t<\r\n"); },
     "FOOTER.ANS:2", finding::warning, "a tab at column 73 or past it", showsevery},
    {"a footer line of 80 columns and a line end",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", std::string(80, 'f') + "\n"); },
     "FOOTER.ANS:1", finding::warning, "ends, which leaves a blank row", showsevery},
    {"a header that reaches column 80 on the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[25;1H" + std::string(80, 'h')); },
     "HEADER.ANS:1", finding::warning,
     "on BBS terminals, the line reaches column 80 of the last row, 25, which scrolls the screen up "
     "a row: make it 79 columns",
     showsevery},
    {"a footer that writes over the header",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[2;1HFOOTER\r\n"); }, "QUOTES.TXT:1",
     finding::warning,
     "the footer clears or writes over header row 2",
     showsevery},
    {"a header that scrolls on BBS terminals only by reaching column 80 of the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[25;1H" + std::string(80, 'h')); },
     "VKN.CFG:7", finding::warning, "on BBS terminals, the header scrolls the screen up 1 row",
     showsevery},
    {"a footer that scrolls on BBS terminals only by reaching column 80 of the last row",
     [](const scopedtempdir &d) { d.write("FOOTER.ANS", "\x1b[25;1H" + std::string(80, 'f')); },
     "QUOTES.TXT:1", finding::warning,
     "on BBS terminals, the screen scrolls up 1 row, losing header row 1 (by a footer line at "
     "column 80)",
     showsevery},
    {"a header line that goes on past column 80 of the last row",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[25;1H" + std::string(85, 'h')); },
     "HEADER.ANS:1", finding::warning, "column 80", showsevery, true},
    {"a header that scrolls on BBS terminals alone",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", std::string(80, 'h') + "\r\n" + lines(22)); },
     "QUOTES.TXT:1", finding::warning,
     "on BBS terminals, the screen scrolls up 1 row, losing header row 1 (by the line end after "
     "the header)",
     showsevery},
    {"a clear screen that leaves the cursor",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[0m\r\n\x1b[2J\x1b[1mHEADER\r\n"); },
     "HEADER.ANS:2", finding::warning,
     "on VT terminals, ESC[2J leaves the cursor where it was, so the header starts on the caller's "
     "row: put ESC[H after it",
     showsevery},
    {"a clear screen and text before the cursor is put home",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", "\x1b[2J\x1b[1mtop\r\n\x1b[HHEADER\r\n"); },
     "HEADER.ANS:1", finding::warning, "put ESC[H after", showsevery},
    {"a centred line of 78 characters",
     [](const scopedtempdir &d) { quotefile(d, "short\n" + std::string(78, 'q') + "\n%\n"); },
     "QUOTES.TXT:2", finding::note,
     "a centred line of 78 characters: vkn writes ESC[0C before it, so SyncTERM callers see it a "
     "column further left",
     showsevery},
    {"a centred line of 90 characters, cut to 78",
     [](const scopedtempdir &d) { quotefile(d, "short\n" + std::string(90, 'q') + "\n%\n"); },
     "QUOTES.TXT:2", finding::note,
     "a centred line of 90 characters: vkn writes ESC[0C before its first 78, so SyncTERM",
     showsevery},
    {"a header that reaches a row lower on BBS terminals than on VT ones",
     [](const scopedtempdir &d) { d.write("HEADER.ANS", std::string(80, 'h') + "\r\n" + lines(11)); },
     "QUOTES.TXT:1", finding::warning,
     "on BBS [VT] terminals, the block clears header rows 11 to 13 [rows 11 to 12]",
     showsevery},
    {"a line of 78 characters, not centred",
     [](const scopedtempdir &d) {
       setconfigline(d, 11, "0");
       quotefile(d, "short\n" + std::string(78, 'q') + "\n%\n");
     },
     "QUOTES.TXT:2", finding::note, "ESC[0C", showsevery, true},
};

}  // namespace

std::vector<brokenkit> terminalkits() { return {std::begin(rows), std::end(rows)}; }

namespace {

// Requests a terminal answers into the board's input, each with the name
// of its trap.
const std::pair<std::string, const char *> answerrequests[] = {
    {"\x1bZ", "a terminal identification request"},
    {"\x05", "an answerback request"},
    {"\x1b[>q", "a terminal version request"},
    {"\x1b[>0q", "a terminal version request"},
    {"\x1b[x", "a terminal parameters request"},
    {"\x1b[0x", "a terminal parameters request"},
    {"\x1b[1x", "a terminal parameters request"},
    {"\x1b[11t", "a window report"},
    {"\x1b[13;2t", "a window report"},
    {"\x1b[14t", "a window report"},
    {"\x1b[15t", "a window report"},
    {"\x1b[16t", "a window report"},
    {"\x1b[18t", "a window report"},
    {"\x1b[19t", "a window report"},
    {"\x1b[20t", "a window title report"},
    {"\x1b[21t", "a window title report"},
    {"\x1b[?996n", "a colour scheme report"},
    {"\x1b[?6n", "a cursor position report"},
    {"\x1b[?15n", "a status report"},
    {"\x1b[?25n", "a status report"},
    {"\x1b[?53n", "a status report"},
    {"\x1b[?63;1n", "a status report"},
    {"\x1b[?85n", "a status report"},
    {"\x1b[?u", "a keyboard mode request"},
    {"\x1b]4;1;?\x07", "OSC 4"},
    {"\x1b]10;?\x07", "OSC 10"},
    {"\x1b]11;?\x1b\\", "OSC 11"},
    {"\x1b]12;?\x07", "OSC 12"},
    {"\x1b]10;red;?\x07", "OSC 10"},
    {"\x1bP$qm\x1b\\", "DCS"},
    {"\x1bP$q\"q\x1b\\", "DCS"},
    {"\x1bP+q544e\x1b\\", "DCS"},
    {"\x1b[?25$p", "a mode request"},
    {"\x1b[4$p", "a mode request"},
    {"\x1b[>c", "a device attributes request"},
    {"\x1b[>1c", "a device attributes request"},
    {"\x1b[=c", "a device attributes request"},
};

// Each request a terminal answers into the board's input is an error
// wherever vkn copies it, at its line: in the header, the footer and a
// quote's line; and --show on a terminal writes it out escaped, as the
// message shows it, so that it asks the sysop's terminal nothing.
TEST(Vkncheck, AnswerRequestsAreTrapsInEveryPart) {
  for (const auto &[sent, name] : answerrequests) {
    const std::string words = std::string(name) + ", " + printable(sent) + ", which makes the " +
                              "terminal type";
    const struct {
      const char *file, *where;
      std::string text;
    } parts[] = {{"HEADER.ANS", "HEADER.ANS:2", "head\r\nask" + sent + "\r\n"},
                 {"FOOTER.ANS", "FOOTER.ANS:1", "foot" + sent},
                 {"QUOTES.TXT", "QUOTES.TXT:3", "x\n%\nask" + sent + " more\n%\n"}};
    for (const auto &part : parts) {
      SCOPED_TRACE(printable(sent) + " in " + part.file);
      scopedtempdir dir;
      copykit(dir);
      dir.write(part.file, part.text);
      if (std::string(part.file) == "QUOTES.TXT")
        std::remove(dir.file("QUOTES.IDX").c_str());
      const checkreport report = checkin(dir);
      int found = 0;
      for (const finding &f : report.findings)
        if (where(f) == part.where && f.kind == finding::error &&
            f.text.find(words) != std::string::npos)
          found++;
      EXPECT_EQ(found, 1) << formatreport(report);
    }
    EXPECT_EQ(defused("a" + sent + "b"), "a" + printable(sent) + "b") << printable(sent);
  }
}

#if defined(VKN_TMUX)
// tmux answers requests too, as the terminal of a program inside it: each
// request of a sweep (the answer requests, the window operations, the
// status requests, near misses) is written by a script in a tmux pane,
// followed by a device attributes request whose answer marks the end of
// the request's own. Every request tmux answers is one trap to the
// checker, the whole of it, whose words say the terminal answers.
TEST(Vkncheck, WhatTmuxAnswersIsATrap) {
  std::vector<std::string> sweep;
  for (const auto &request : answerrequests)
    sweep.push_back(request.first);
  for (int n = 0; n <= 30; n++)
    sweep.push_back("\x1b[" + std::to_string(n) + "t");
  for (int n = 0; n <= 20; n++)
    for (const char *leader : {"", "?"})
      sweep.push_back(std::string("\x1b[") + leader + std::to_string(n) + "n");
  for (const char *other : {"\x1b[>1q", "\x1b[q", "\x1b[2x", "\x1b[u", "\x1b[?1u", "\x1b[22;0t",
                            "\x1b[?12n", "\x1b[?996h", "\x1b[2J", "\x1b[1;31m", "\x1b[6A", "\x1b[s"})
    sweep.push_back(other);

  scopedtempdir dir;
  std::string requests;
  for (const std::string &request : sweep)
    requests += request + "\n";
  dir.write("REQUESTS", requests);
  // one line of hexadecimal for each request's answer, then "done"
  dir.write("ask.sh",
            "stty raw -echo\n"
            "sentinel=$'\\e[?1;2c'\n"
            "while IFS= read -r request <&3; do\n"
            "  printf '%s\\033[c\\033c' \"$request\"\n"
            "  reply=\n"
            "  while IFS= read -r -d c -t 5 part; do\n"
            "    reply=\"$reply${part}c\"\n"
            "    [[ $reply == *\"$sentinel\" ]] && break\n"
            "  done\n"
            "  printf '%s' \"${reply%\"$sentinel\"}\" | od -An -tx1 -v | tr -d ' \\n' >> ANSWERS\n"
            "  echo >> ANSWERS\n"
            "done 3< REQUESTS\n"
            "echo done >> ANSWERS\n");
  runoptions tmux;
  tmux.program = VKN_TMUX;
  const std::string socket = dir.file("socket");
  struct server {
    const std::string &dir, &socket;
    ~server() {
      runoptions options;
      options.program = VKN_TMUX;
      runvkn(dir, {"-S", socket, "kill-server"}, options);
    }
  } stopped{dir.path(), socket};
  ASSERT_EQ(runvkn(dir.path(),
                   {"-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                    "-c", dir.path(), "bash ask.sh"},
                   tmux)
                .status,
            0);
  // about 50 ms a request
  std::string answers;
  for (int waited = 0; waited < 600; waited++) {
    if (dir.exists("ANSWERS") && (answers = dir.read("ANSWERS")).find("done\n") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::istringstream lines(answers);
  std::string hex;
  int answered = 0;
  for (const std::string &sent : sweep) {
    ASSERT_TRUE(std::getline(lines, hex)) << "no answer line for " << printable(sent);
    if (hex.empty())
      continue;
    std::string answer;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
      answer += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    answered++;
    const std::vector<checkrooms::trap> traps = checkrooms::findtraps(sent.data(), sent.size());
    const std::string shown = printable(sent);
    EXPECT_EQ(traps.size(), 1u) << shown << " answers " << printable(answer);
    if (traps.size() != 1)
      continue;
    EXPECT_EQ(traps[0].length, sent.size()) << shown;
    EXPECT_NE(std::string(traps[0].effect).find("type"), std::string::npos)
        << shown << ": " << traps[0].name << ", which " << traps[0].effect;
  }
  ASSERT_TRUE(std::getline(lines, hex));
  EXPECT_EQ(hex, "done");
  // the cursor position and status reports at least, which tmux has long answered
  EXPECT_GE(answered, 2);
}
#endif

}  // namespace

namespace {

// What a model shows of itself, its grid by the rows that hold text (a
// full reset meets each of them once they are marked).
std::string modelstate(checkrooms::screenmodel model) {
  std::ostringstream out;
  auto list = [&out](const char *name, const std::vector<std::size_t> &at) {
    out << name;
    for (std::size_t a : at)
      out << " " << a;
    out << "\n";
  };
  out << "cursor " << model.row() << "," << model.column() << " scrolls " << model.scrolls
      << " fed " << model.fed << " lowest " << model.lowesttext() << "\noverdrawn";
  for (long r : model.overdrawn)
    out << " " << r;
  out << "\n";
  list("blankrows", model.blankrows);
  list("lastcolumn", model.lastcolumn);
  list("unhomed", model.unhomed);
  list("tabwraps", model.tabwraps);
  list("escsaves", model.escsaves);
  list("csisaves", model.csisaves);
  model.overdrawn.clear();
  model.mark(1, 100000, false);
  model.feed("\x1b" "c");
  out << "text on";
  for (long r : model.overdrawn)
    out << " " << r;
  return out.str();
}

}  // namespace

// A footer fed through its memo leaves the screen as the footer fed byte
// by byte does, from each state a block leaves the cursor in: the rows it
// prints or erases on, what it scrolls, the marks it meets, the places of
// what it finds, and where the next bytes go on from. Random headers,
// blocks and footers, on heights from 1 row up, with the memo's runs
// taken again by later blocks.
TEST(Screenmodel, AFooterFedThroughItsMemoLeavesWhatAFeedLeaves) {
  std::mt19937 random(3211);
  // the model keeps its rows in chunks of 64: heights across them, where
  // the last chunk is short
  const long heights[] = {1, 2, 4, 7, 25, 60, 65, 100, 130};
  for (int round = 0; round < 450; round++) {
    const bool bbs = round % 2 == 0;
    const long rows = heights[round % 9];
    const terminalrules &rules = bbs ? bbsrules : vtrules;
    checkrooms::screenmodel base(rows, rules);
    base.feed(randomscreen(random, 30, bbs));
    // now and then a footer that prints nothing, which leaves a clear
    // before it standing for the next bytes
    const std::string footer = round % 10 < 2 ? "\x1b[0m" : randomscreen(random, 40, bbs);
    checkrooms::screenmemo memo;
    for (int block = 0; block < 8; block++) {
      SCOPED_TRACE("round " + std::to_string(round) + ", block " + std::to_string(block));
      checkrooms::screenmodel fed = base;
      fed.watching = true;
      // a block of few lines, so that blocks leave the cursor where others did
      fed.feed(block % 4 == 0   ? "\r\n\x1b[K"
               : block % 4 == 1 ? "\r\n\x1b[2J\x1b[K"
                                : randomscreen(random, 3, bbs));
      fed.watching = false;
      const long from = 1 + static_cast<long>(random() % rows);
      fed.mark(from, from + static_cast<long>(random() % 5), random() % 2 == 0);
      checkrooms::screenmodel memoed = fed;
      fed.feed(footer);
      memoed.feed(footer, memo);
      ASSERT_EQ(modelstate(memoed), modelstate(fed)) << printable(footer);
      const std::string tail = randomscreen(random, 2, bbs);
      fed.feed(tail);
      memoed.feed(tail);
      ASSERT_EQ(modelstate(memoed), modelstate(fed)) << printable(footer + tail);
    }
  }
}

// The model keeps its grid in chunks of rows, and passes over a chunk with
// no text where it marks or erases: the rows that hold text are those
// whose kept cells show a character, on heights across the chunks' edges
// and with the screen scrolled round them, erased in part and marked.
TEST(Screenmodel, RowsKeptInChunksHoldWhatTheCellsShow) {
  std::mt19937 random(1207);
  const long heights[] = {1, 63, 64, 65, 100, 130, 200};
  const char *const erases[] = {"\x1b[J", "\x1b[1J", "\x1b[2J", "\x1b[K", ""};
  for (int round = 0; round < 350; round++) {
    const bool bbs = round % 2 == 0;
    const long rows = round < 2 ? 100 : heights[round % 7];
    std::string bytes = randomscreen(random, static_cast<int>(rows) + 60, bbs);
    if (round < 2) {
      // 100 rows scrolled up 64: the short last chunk holds rows 1 to 36,
      // which the erase leaves blank, and the first one the rows after
      bytes.clear();
      for (int k = 0; k < 163; k++)
        bytes += "x\r\n";
      bytes += "\x1b[37;1H\x1b[1J";
    }
    for (int k = 0; k < 3 && round >= 2; k++)
      bytes += "\x1b[" + std::to_string(1 + random() % rows) + ";1H" + erases[random() % 5] +
               randomscreen(random, 3, bbs);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + printable(bytes));
    checkrooms::screenmodel chunked(rows, bbs ? bbsrules : vtrules);
    checkrooms::screenmodel kept = chunked;
    kept.keepcells();
    chunked.feed(bytes);
    kept.feed(bytes);
    std::vector<long> shown;
    for (long r = 1; r <= rows; r++)
      for (int c = 1; c <= 80; c++)
        if (kept.cell(r, c).character != ' ' && kept.cell(r, c).character != 0xff) {
          shown.push_back(r);
          break;
        }
    EXPECT_EQ(chunked.lowesttext(), shown.empty() ? 0 : shown.back());
    chunked.mark(1, rows, false);
    chunked.feed("\x1b" "c");
    EXPECT_EQ(chunked.overdrawn, shown);
  }
}

// Bytes of one shape do the same to a watched screen: each byte the shape
// makes an x may be any other printed byte, and the screen, the marks the
// footer after them meets and where the cursor goes on are the same, on
// both families with the shape of the BBS one, as the checker takes it.
// The bytes of a block: random screens, after a header that may leave a
// sequence open.
TEST(Screenmodel, BytesOfOneShapeDoTheSameWhileWatched) {
  std::mt19937 random(4409);
  const char *const openings[] = {"", "\x1b[", "\x1b]0;title", "\x1b(", "\x1b[?"};
  for (int round = 0; round < 400; round++) {
    const bool bbs = round % 2 == 0;
    const long rows = 1 + static_cast<long>(random() % 70);
    const std::string header = randomscreen(random, 20, bbs) + openings[round % 5];
    const std::string block = randomscreen(random, 6, bbs) + "\x1b[1A\x1b[5Cxy\x1b]2;t\x07z\x7f";
    const std::string footer = randomscreen(random, 8, bbs);
    checkrooms::screenmodel bases[2] = {checkrooms::screenmodel(rows, bbsrules),
                                        checkrooms::screenmodel(rows, vtrules)};
    for (checkrooms::screenmodel &base : bases)
      base.feed(header);
    const std::string shape = bases[0].shape(block);
    ASSERT_EQ(shape.size(), block.size());
    // an x the shape keeps may be printed or not: it stays as it is
    std::string other = block;
    for (std::size_t i = 0; i < other.size(); i++)
      if (shape[i] != block[i])
        other[i] = static_cast<char>(random() % 2 == 0 ? 0x20 + random() % 95 : 0x80 + random() % 128);
    SCOPED_TRACE(printable(block) + " against " + printable(other));
    EXPECT_EQ(bases[0].shape(other), shape);
    for (const checkrooms::screenmodel &base : bases) {
      checkrooms::screenmodel one = base, two = base;
      one.watching = two.watching = true;
      one.feed(block);
      two.feed(other);
      one.watching = two.watching = false;
      EXPECT_EQ(modelstate(two), modelstate(one));
      one.mark(1, rows, true);
      two.mark(1, rows, true);
      one.feed(footer);
      two.feed(footer);
      EXPECT_EQ(modelstate(two), modelstate(one));
    }
  }
}
