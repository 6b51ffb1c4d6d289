// vkncheck's geometry findings held to the previews (--as-bbs, --as-vt)
// of the screens vkn writes for each quote of a kit: every scroll, every
// header row lost and every column-80 line a finding names is on some
// quote's screen, and every scroll and lost header row of a screen is
// named, with the rows and counts the screen shows. Over random kits and
// over the art the ansilove package ships, as header and as footer.
//
// One kit alone, with its report and its screens drawn: a random kit by
// its seed, or a copy of a kit's folder (files named as the example's):
//   VKN_FINDINGS_SEED=3204 build/tests/vkn_tests --gtest_filter='Findings.Every*'
//   VKN_FINDINGS_KIT=/path/to/kit build/tests/vkn_tests --gtest_filter='Findings.Every*'
// VKN_FINDINGS_ALL=1 shows every disagreement, not the first of each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "check-rooms.h"
#include "check.h"
#include "fileio.h"
#include "kit.h"
#include "pctext.h"
#include "randomkit.h"
#include "testutil.h"
#include "vknfcts.h"
#ifdef VKN_VTERM
#include "vtscreen.h"
#endif

namespace {

// What a finding's text says, read by these patterns: adjust them here
// when the wording moves. ROWS stands for "row 4", "rows 4 to 6", "rows
// 2, 5 and 9" or "rows 2 to 4, 7 and 9 to 11".
const std::string rowsword = R"(rows? \d+(?:(?:, | and | to )\d+)*)";

// each pattern of scrolls and lost rows below holds one of these words: a
// text with none of them is passed by unread, as std::regex is slow
const char *const patternwords[] = {"scroll", "header", "loses"};

// the families a finding names, at its start; the name may be followed by
// its terminals in parentheses ("BBS terminals (ANSI.SYS, SyncTERM)"). A
// finding that names none holds on both.
const std::regex bothfamilies(R"(^on both BBS and VT terminals, )");
// one text for both, each part VT terminals have otherwise in brackets
// after BBS terminals' own: "header rows 12 to 15 [rows 11 to 14]",
// "up 5 rows [4 rows]", "to 52 [50]"
const std::regex bracketfamilies(R"(^on BBS \[VT\] terminals, )");
const std::regex bracketfigure(
    "((?:header )?" + rowsword + R"(|no header row|\d+(?: rows?| lines?)?) \[([^\]]*)\])");

// The text of one family from a text with VT terminals' parts in brackets:
// a list of header rows in brackets names its rows alone ("[rows 4 to 6]").
std::string familytext(const std::string &both, int family) {
  std::string out;
  auto at = both.cbegin();
  for (std::sregex_iterator it(both.begin(), both.end(), bracketfigure), end; it != end; ++it) {
    const std::smatch &m = *it;
    out.append(at, m[0].first);
    const std::string bbs = m[1], vt = m[2];
    const bool header = bbs.rfind("header ", 0) == 0 || bbs == "no header row";
    out += family == 0 ? bbs : (header && vt.rfind("row", 0) == 0 ? "header " + vt : vt);
    at = m[0].second;
  }
  out.append(at, both.cend());
  return out;
}
const std::regex bbsfamilyfirst(R"(^on BBS terminals(?: \([^)]*\))?, )");
const std::regex vtfamilyfirst(R"(^on VT terminals(?: \([^)]*\))?, )");
// where the BBS part ends and the VT part of "on BBS ..., X; on VT ..., Y"
// begins
const std::regex vtfamilythen(R"(; on VT terminals(?: \([^)]*\))?, )");

// the quotes a finding stands for besides its own, and their lines, at
// the end of the text where the finding's fields (alike) give none
const std::regex grouped(
    R"((?: ?\(|; )and (\d+) more quotes?(?: like it)?, lines? (\d+)(?: to (\d+))?\)\.?$)");

// the rows the screen scrolls: after the header at a quote's line, or the
// header alone at the configuration's header line
const std::regex scrollcount(R"((?:the screen scrolls|scrolls? the screen) up (\d+) rows?)");
// both families' counts in one: "scrolls the screen up 5 rows on BBS
// terminals, 4 on VT terminals"
const std::regex scrollcounts(
    R"(scrolls? the screen up (\d+) rows? on BBS terminals, (\d+) on VT terminals)");

// rows of the header's text lost, numbered as the header alone leaves them
struct lostpattern {
  std::regex pattern;
  bool top;  // the match gives a count of the top rows, not a ROWS
};
const lostpattern lostpatterns[] = {
    // the block's own clears
    {std::regex("clears the header's text on (" + rowsword + ")"), false},
    {std::regex("clears header (" + rowsword + ")"), false},
    // the footer's clears and prints
    {std::regex("clears or writes over the header's text on (" + rowsword + ")"), false},
    {std::regex("clears or writes over header (" + rowsword + ")"), false},
    // a scroll that takes the header's rows off the top
    {std::regex("the header's text on (" + rowsword + ") scrolls off"), false},
    {std::regex("header (" + rowsword + ") (?:is|are) lost"), false},
    {std::regex("losing header (" + rowsword + ")"), false},
    // "loses its top row", "loses its top 3 rows": of those, the rows that
    // hold the header's text
    {std::regex(R"(loses its top (row|\d+ rows))"), true},
    {std::regex("loses the header's text on (" + rowsword + ")"), false},
};

// The rows of a ROWS: runs "4" or "4 to 6", parted by ", " and " and ".
std::set<long> parserows(const std::string &text) {
  std::set<long> rows;
  const std::regex run(R"((\d+)(?: to (\d+))?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), run);
       it != std::sregex_iterator(); ++it) {
    const long first = std::stol((*it)[1]);
    const long last = (*it)[2].matched ? std::stol((*it)[2]) : first;
    for (long r = first; r <= last; r++)
      rows.insert(r);
  }
  return rows;
}

const char *const familyname[2] = {"BBS", "VT"};
const unsigned familybit[2] = {bbsfamily, vtfamily};
const terminalrules *const familyrules[2] = {&bbsrules, &vtrules};

// A finding read by the patterns.
struct reading {
  const finding *f = nullptr;
  bool on[2] = {false, false};
  std::string part[2];    // its text for each family
  long scroll[2] = {0, 0};
  bool scrolls = false;   // it gives a count of rows scrolled
  std::set<long> rows[2];  // header rows lost, each family
  std::set<long> textless[2];  // of those, rows the header alone holds no text on
  bool loses = false;      // it names header rows lost
  long more = 0, from = 0, to = 0;
};

// The families a finding's text names at its start, as its terminals
// field gives them: both where it names none.
unsigned namedfamilies(const std::string &text) {
  std::smatch m;
  if (std::regex_search(text, m, bothfamilies) || std::regex_search(text, m, bracketfamilies))
    return bbsfamily | vtfamily;
  if (std::regex_search(text, m, bbsfamilyfirst)) {
    const std::string rest = m.suffix();
    return bbsfamily | (std::regex_search(rest, vtfamilythen) ? vtfamily : 0);
  }
  return std::regex_search(text, m, vtfamilyfirst) ? vtfamily : bbsfamily | vtfamily;
}

// A cell's character that shows nothing: the space, NUL and code page
// 437's no-break space (0xFF), which the checker takes for no text too.
bool blank(unsigned char c) { return c == ' ' || c == 0 || c == 0xff; }

// The rows, among 1 to top, that hold text of the header alone.
std::set<long> toprows(long top, const shownscreen &alone) {
  std::set<long> rows;
  for (long r = 1; r <= std::min(top, alone.rows); r++)
    for (int c = 1; c <= 80; c++)
      if (!blank(alone.at(r, c).character)) {
        rows.insert(r);
        break;
      }
  return rows;
}

reading read(const finding &f, const shownscreen (&alone)[2]) {
  reading r;
  r.f = &f;
  if (std::none_of(std::begin(patternwords), std::end(patternwords),
                   [&](const char *word) { return f.text.find(word) != std::string::npos; }))
    return r;
  std::string text = f.text;
  std::smatch m;
  // the quotes it stands for: in the report's own fields, or in its text
  if (f.alike > 0) {
    r.more = f.alike;
    r.from = f.alikefirst;
    r.to = f.alikelast;
  } else if (std::regex_search(text, m, grouped)) {
    r.more = std::stol(m[1]);
    r.from = std::stol(m[2]);
    r.to = m[3].matched ? std::stol(m[3]) : r.from;
    text = text.substr(0, m.position(0));
  }
  if (std::regex_search(text, m, bothfamilies)) {
    r.on[0] = r.on[1] = true;
    r.part[0] = r.part[1] = m.suffix();
  } else if (std::regex_search(text, m, bracketfamilies)) {
    r.on[0] = r.on[1] = true;
    const std::string both = m.suffix();
    r.part[0] = familytext(both, 0);
    r.part[1] = familytext(both, 1);
  } else if (std::regex_search(text, m, bbsfamilyfirst)) {
    r.on[0] = true;
    r.part[0] = m.suffix();
    std::smatch v;
    const std::string rest = r.part[0];
    if (std::regex_search(rest, v, vtfamilythen)) {
      r.on[1] = true;
      r.part[0] = rest.substr(0, v.position(0));
      r.part[1] = v.suffix();
    }
  } else if (std::regex_search(text, m, vtfamilyfirst)) {
    r.on[1] = true;
    r.part[1] = m.suffix();
  } else {
    r.on[0] = r.on[1] = true;
    r.part[0] = r.part[1] = text;
  }
  const bool counts = std::regex_search(text, m, scrollcounts);
  if (counts) {
    r.scroll[0] = std::stol(m[1]);
    r.scroll[1] = std::stol(m[2]);
    r.scrolls = true;
  }
  for (int family = 0; family < 2; family++) {
    const std::string &part = r.part[family];
    if (!counts && std::regex_search(part, m, scrollcount)) {
      r.scroll[family] = std::stol(m[1]);
      r.scrolls = true;
    }
    for (const lostpattern &p : lostpatterns)
      for (auto it = std::sregex_iterator(part.begin(), part.end(), p.pattern);
           it != std::sregex_iterator(); ++it) {
        r.loses = true;
        const std::string said = (*it)[1];
        const std::set<long> rows =
            p.top ? toprows(said == "row" ? 1 : std::stol(said), alone[family]) : parserows(said);
        r.rows[family].insert(rows.begin(), rows.end());
        // a run of rows may pass over rows that hold none of the
        // header's text, which no screen can lose
        for (long row : rows)
          if (toprows(row, alone[family]).count(row) == 0)
            r.textless[family].insert(row);
      }
  }
  return r;
}

std::string rowstext(const std::set<long> &rows) {
  if (rows.empty())
    return "none";
  std::string text;
  for (long r : rows)
    text += (text.empty() ? "" : ",") + std::to_string(r);
  return text;
}

// One quote's screen, as each family shows it.
struct quoteview {
  long start = 0;  // its first line in the quote file
  std::string screen;
  shownscreen preview[2];
  long scrolls[2] = {0, 0};  // after the header
  std::set<long> lost[2];    // header rows lost, as the header alone numbers them
};

// A kit's screens and report.
struct kitview {
  std::string name;  // how to make it again
  long rows = 0;
  std::string header, footer;  // as vkn writes them
  shownscreen alone[2];        // the header drawn alone
  std::vector<quoteview> quotes;
  checkreport report;
  std::string quotefile, headerfile, footerfile;
};

// The first line of each quote: a quote begins at the first line that is
// no separator line, after the start or a separator line.
std::vector<long> quotestarts(const std::string &text, char separator) {
  std::vector<long> starts;
  long line = 1;
  bool after = true;
  for (std::size_t at = 0; at < text.size(); line++) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    const bool isseparator = text[at] == separator;
    if (!isseparator && after)
      starts.push_back(line);
    after = isseparator;
    at = end + 1;
  }
  return starts;
}

// The lines of bytes: each without its line end, and whether it has one.
struct textline {
  std::size_t at, size;
  bool ended;
};
std::vector<textline> linesof(const std::string &bytes) {
  std::vector<textline> lines;
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) {
      if (at < bytes.size())
        lines.push_back({at, bytes.size() - at, false});
      break;
    }
    const std::size_t size = end - at - (end > at && bytes[end - 1] == '\r');
    lines.push_back({at, size, true});
    at = end + 1;
  }
  return lines;
}

// Whether line of the bytes, drawn after what comes before it, reaches
// column 80 on the last row and scrolls by it (lastcolumn), or fills
// column 80 and ends, the line end then leaving a blank row (edge). Fed a
// byte at a time to the model the previews are drawn by (showscreen's).
bool showsedge(const std::string &bytes, const textline &line, long rows,
               const terminalrules &rules, bool lastcolumn) {
  if (!lastcolumn && !line.ended)
    return false;
  checkrooms::screenmodel screen(rows, rules);
  screen.feed(bytes.data(), line.at);
  checkrooms::screenmodel whole = screen;
  whole.feed(bytes.data() + line.at, line.size);
  if (lastcolumn && whole.scrolls == screen.scrolls)
    return false;
  for (std::size_t k = 0; k < line.size; k++) {
    const unsigned char c = bytes[line.at + k];
    const long row = screen.row(), scrolls = screen.scrolls;
    const int column = screen.column();
    screen.feed(bytes.data() + line.at + k, 1);
    const bool printed = c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1b;
    if (!printed || column != 80)
      continue;
    if (lastcolumn && row == rows && screen.scrolls > scrolls)
      return true;
    // the cursor went on at once, and the rest of the line moves it no more
    if (!lastcolumn && screen.column() == 1 &&
        (screen.row() == row + 1 || screen.scrolls > scrolls) && whole.row() == screen.row() &&
        whole.column() == 1 && whole.scrolls == screen.scrolls)
      return true;
  }
  return false;
}

// Reads the kit in the working folder: each quote's screen by vkn's own
// writer, both previews of it, and the report with every finding kept.
void viewkit(kitview *view) {
  config cfg;
  textinput f;
  fieldfault fault;
  ASSERT_TRUE(f.open("VKN.CFG") && readconfig(f, &cfg, &fault)) << view->name;
  f.close();
  view->rows = cfg.screen;
  view->quotefile = cfg.quotepath;
  view->headerfile = cfg.headerpath;
  view->footerfile = cfg.footerpath;
  view->header = astext(readfile(cfg.headerpath));
  view->footer = astext(readfile(cfg.footerpath));
  view->report = checkkit("VKN.CFG", 1L << 30);
  for (int family = 0; family < 2; family++)
    view->alone[family] = showscreen(view->header, view->rows, *familyrules[family]);
  const std::vector<long> starts = quotestarts(readfile(cfg.quotepath), cfg.separator);
  ASSERT_EQ(static_cast<long>(starts.size()), view->report.quotes) << view->name;
  for (std::size_t q = 0; q < starts.size(); q++) {
    quoteview quote;
    quote.start = starts[q];
    std::string transcript;
    ASSERT_EQ(capturerun([&] { makequote(cfg, static_cast<std::int16_t>(q + 1)); }, &transcript),
              0)
        << view->name;
    quote.screen = readfile(cfg.outputpath);
    ASSERT_EQ(quote.screen.compare(0, view->header.size(), view->header), 0) << view->name;
    for (int family = 0; family < 2; family++) {
      const shownscreen &alone = view->alone[family];
      const shownscreen preview = showscreen(quote.screen, view->rows, *familyrules[family]);
      const long s = preview.scrolls - alone.scrolls;
      quote.scrolls[family] = s;
      for (long r = 1; r <= view->rows; r++)
        for (int c = 1; c <= 80; c++) {
          const unsigned char shown = alone.at(r, c).character;
          if (blank(shown))
            continue;
          if (r - s < 1 || preview.at(r - s, c).character != shown)
            quote.lost[family].insert(r);
        }
      quote.preview[family] = preview;
    }
    view->quotes.push_back(std::move(quote));
  }
}

// What the previews of a screen show, for a message.
std::string facts(const kitview &view, const quoteview &q) {
  std::string text;
  for (int family = 0; family < 2; family++)
    text += std::string("\n    ") + familyname[family] + ": header alone scrolls " +
            std::to_string(view.alone[family].scrolls) + ", the screen " +
            std::to_string(q.preview[family].scrolls) + " (" + std::to_string(q.scrolls[family]) +
            " after the header), header rows lost: " + rowstext(q.lost[family]);
  return text;
}

std::string said(const reading &r) {
  std::string text = "\n    finding " + r.f->file + ":" + std::to_string(r.f->line) + " (" +
                     r.f->type + "): " + r.f->text + "\n    read as";
  for (int family = 0; family < 2; family++)
    text += std::string(" ") + familyname[family] + (r.on[family] ? "" : " (not named)") +
            ": scrolls " + std::to_string(r.scroll[family]) + ", rows lost " +
            rowstext(r.rows[family]) + ";";
  if (r.more > 0)
    text += " and " + std::to_string(r.more) + " more, lines " + std::to_string(r.from) + " to " +
            std::to_string(r.to);
  return text;
}

// A disagreement between the report and the previews: a finding no
// preview shows (unshown), or a preview's scroll or lost row no finding
// names (unfound).
struct disagreement {
  bool unshown;
  std::string group;  // what kind of disagreement, for the tally
  std::string text;
};

bool matchesscroll(const reading &r, const quoteview &q) {
  return r.scroll[0] == q.scrolls[0] && r.scroll[1] == q.scrolls[1];
}
bool matchesrows(const reading &r, const quoteview &q) {
  for (int family = 0; family < 2; family++)
    for (long row : r.rows[family])
      if (q.lost[family].count(row) == 0 && r.textless[family].count(row) == 0)
        return false;
  return true;
}
bool matches(const reading &r, const quoteview &q) {
  return (!r.scrolls || matchesscroll(r, q)) && (!r.loses || matchesrows(r, q));
}

// The column-80 and blank-row findings weighed so far, for the summary.
long edgesweighed = 0;

// Holds the kit's geometry findings to its previews.
std::vector<disagreement> weigh(const kitview &view) {
  std::vector<disagreement> out;
  auto disagree = [&](bool unshown, const std::string &group, const std::string &text) {
    out.push_back({unshown, group, view.name + ", " + std::to_string(view.rows) + " rows: " + text});
  };
  std::map<long, const quoteview *> byline;
  for (const quoteview &q : view.quotes)
    byline[q.start] = &q;

  std::vector<reading> atquotes;
  for (const finding &f : view.report.findings) {
    const bool atheaderline = f.file == view.report.config && f.line == line::headerfile;
    const bool atquote = f.file == view.quotefile;
    const reading r = read(f, view.alone);
    if ((!atheaderline && !atquote) || (!r.scrolls && !r.loses)) {
      // any other finding of terminals says which at its start too
      if (f.terminals != 0 && namedfamilies(f.text) != f.terminals)
        disagree(true, "a terminal's finding does not begin with its families (" + f.type + ")",
                 f.file + ":" + std::to_string(f.line) + ": " + f.text + "\n    terminals " +
                     std::to_string(f.terminals));
      continue;
    }
    const unsigned named = (r.on[0] ? bbsfamily : 0) | (r.on[1] ? vtfamily : 0);
    if (f.terminals != named)
      disagree(true, "terminals field differs from the families named",
               said(r) + "\n    terminals " + std::to_string(f.terminals));
    if (atheaderline) {
      for (int family = 0; family < 2; family++)
        if (r.scroll[family] != view.alone[family].scrolls)
          disagree(true, "header scroll count differs from the header alone",
                   std::string(familyname[family]) + ": the header alone scrolls " +
                       std::to_string(view.alone[family].scrolls) + said(r));
      continue;
    }
    atquotes.push_back(r);
  }
  // the header line's count, where the finding is missing
  for (int family = 0; family < 2; family++) {
    if (view.alone[family].scrolls == 0)
      continue;
    bool told = false;
    for (const finding &f : view.report.findings)
      if (f.file == view.report.config && f.line == line::headerfile) {
        const reading r = read(f, view.alone);
        told = told || r.scroll[family] > 0;
      }
    if (!told)
      disagree(false, "header scroll unfound",
               std::string(familyname[family]) + ": the header alone scrolls " +
                   std::to_string(view.alone[family].scrolls) + ", and no finding at " +
                   view.report.config + ":" + std::to_string(line::headerfile) + " says so");
  }

  // each finding at a quote's line holds for that quote, and for as many
  // more between its lines as it says
  long scrollclaims = 0;
  std::map<std::string, long> lostclaims;
  for (const reading &r : atquotes) {
    const auto own = byline.find(r.f->line);
    if (own == byline.end()) {
      disagree(true, "finding at a line that begins no quote", said(r));
      continue;
    }
    const quoteview &q = *own->second;
    if (r.scrolls && r.f->type == "footer")
      scrollclaims += 1 + r.more;
    else if (r.loses)
      lostclaims[r.f->type] += 1 + r.more;
    if (r.scrolls && !matchesscroll(r, q))
      disagree(true, r.f->type == "footer" ? "scroll count differs from the preview"
                                           : "scroll count in another finding differs",
               "quote at line " + std::to_string(q.start) + said(r) + facts(view, q));
    if (r.loses && !matchesrows(r, q)) {
      // for the tally: rows numbered as the screen stood at some point of
      // its scroll, each family by a shift of its own
      bool shifted = true;
      for (int family = 0; family < 2; family++) {
        bool some = false;
        for (long shift = 0; shift <= q.scrolls[family] && !some; shift++) {
          some = true;
          for (long row : r.rows[family])
            some = some && q.lost[family].count(row + shift) != 0;
        }
        shifted = shifted && some;
      }
      disagree(true,
               shifted ? "names header rows as the screen stood during its scroll"
                       : "names header rows the preview keeps",
               "quote at line " + std::to_string(q.start) + said(r) + facts(view, q));
    }
    if (r.more > 0) {
      long like = 0;
      for (const quoteview &o : view.quotes)
        like += o.start != q.start && o.start >= r.from && o.start <= r.to && matches(r, o);
      const auto first = byline.find(r.from), last = byline.find(r.to);
      if (like < r.more || (r.from != q.start && (first == byline.end() || !matches(r, *first->second))) ||
          last == byline.end() || !matches(r, *last->second))
        disagree(true, "a group's quotes are not like it",
                 std::to_string(like) + " quotes between its lines are like it" + said(r));
    }
  }

  // each screen's scroll and lost header rows, found at its line or in a
  // group that holds it
  long scrolling = 0, losing = 0;
  for (const quoteview &q : view.quotes) {
    std::vector<const reading *> mine;
    for (const reading &r : atquotes)
      if (r.f->line == q.start ||
          (r.more > 0 && q.start >= r.from && q.start <= r.to && matches(r, q)))
        mine.push_back(&r);
    const bool scrolls = q.scrolls[0] > 0 || q.scrolls[1] > 0;
    scrolling += scrolls;
    losing += !q.lost[0].empty() || !q.lost[1].empty();
    bool told = false;
    for (const reading *r : mine)
      told = told || (r->f->type == "footer" && r->scrolls && matchesscroll(*r, q));
    const bool ownsaid = std::any_of(mine.begin(), mine.end(), [&](const reading *r) {
      return r->f->line == q.start && r->f->type == "footer" && r->scrolls;
    });
    // a wrong count at its own line is told above
    if (scrolls && !told && !ownsaid)
      disagree(false, "scroll unfound", "quote at line " + std::to_string(q.start) +
                                            ": no finding says the screen scrolls" +
                                            facts(view, q));
    for (int family = 0; family < 2; family++) {
      std::set<long> named;
      for (const reading *r : mine)
        named.insert(r->rows[family].begin(), r->rows[family].end());
      std::set<long> missing;
      std::set_difference(q.lost[family].begin(), q.lost[family].end(), named.begin(),
                          named.end(), std::inserter(missing, missing.begin()));
      if (!missing.empty()) {
        std::string findings;
        for (const reading *r : mine)
          findings += said(*r);
        disagree(false, "lost header rows unfound",
                 std::string(familyname[family]) + ", quote at line " +
                     std::to_string(q.start) + ": header rows " + rowstext(missing) +
                     " lost, and no finding names them" + facts(view, q) + findings);
      }
    }
  }
  if (scrollclaims != scrolling)
    disagree(scrollclaims > scrolling, "scroll findings' quotes miscounted",
             "the scroll findings stand for " + std::to_string(scrollclaims) + " quotes, " +
                 std::to_string(scrolling) + " screens scroll");
  // the previews cannot tell a block's clears from the footer's, nor
  // rows cleared and then scrolled off from rows scrolled off: each kind
  // of finding that names lost rows stands for at most the screens that
  // lose some
  for (const auto &claim : lostclaims)
    if (claim.second > losing)
      disagree(true, "lost-text findings' quotes miscounted",
               "the " + claim.first + " findings stand for " + std::to_string(claim.second) +
                   " quotes, " + std::to_string(losing) + " screens lose header text");

  // a column-80 line or a blank row holds for some quote's screen, on the
  // families named
  for (const finding &f : view.report.findings) {
    const bool lastcolumn = f.type == "lastcolumn";
    if ((!lastcolumn && f.type != "edge") || f.line < 1)
      continue;
    const bool infooter = f.file == view.footerfile, inheader = f.file == view.headerfile;
    if (!infooter && !inheader)
      continue;
    const std::vector<textline> lines = linesof(inheader ? view.header : view.footer);
    if (f.line > static_cast<long>(lines.size())) {
      disagree(true, "column-80 finding past the last line",
               f.file + ":" + std::to_string(f.line) + " (" + f.type + "): " + f.text);
      continue;
    }
    edgesweighed++;
    for (int family = 0; family < 2; family++) {
      if (f.terminals != 0 && (f.terminals & familybit[family]) == 0)
        continue;
      if (f.terminals == 0 && family != 0)
        continue;
      textline line = lines[f.line - 1];
      bool shown = false;
      if (inheader) {
        shown = showsedge(view.header, line, view.rows, *familyrules[family], lastcolumn);
      } else {
        for (const quoteview &q : view.quotes) {
          textline at = line;
          at.at += q.screen.size() - view.footer.size();
          if (showsedge(q.screen, at, view.rows, *familyrules[family], lastcolumn)) {
            shown = true;
            break;
          }
        }
      }
      if (!shown)
        disagree(true,
                 std::string(lastcolumn ? "column-80 scroll" : "blank row") + " no screen shows (" +
                     (inheader ? "header" : "footer") + ")",
                 std::string(familyname[family]) + ": no " +
                     (inheader ? "header alone" : "quote's screen") + " shows it at " + f.file +
                     ":" + std::to_string(f.line) + " (" + f.type + "): " + f.text);
    }
  }
  return out;
}

// The failures of one test: the first few of each group whole (all of
// them with VKN_FINDINGS_ALL set), then a tally by group.
void expectnone(const std::vector<disagreement> &found, int screens, const char *what) {
  const char *all = std::getenv("VKN_FINDINGS_ALL");
  const bool every = all != nullptr && *all != 0;
  std::map<std::string, int> tally;
  int shown = 0;
  for (const disagreement &d : found) {
    if ((tally[d.group]++ < 3 && shown++ < 24) || every)
      ADD_FAILURE() << d.group << ": " << d.text;
  }
  std::string counts;
  for (const auto &t : tally)
    counts += "\n  " + std::to_string(t.second) + " " + t.first;
  EXPECT_TRUE(found.empty()) << found.size() << " disagreements over " << screens
                             << " screens of " << what << ":" << counts;
}

// A random kit of its own seed, so that the seed alone makes it again.
struct randomview {
  kitview view;
  int seed;
};

const int kits = 400;
const int firstseed = 3200;

// Kits of a shape the random ones seldom take, after the random ones.
struct handkit {
  const char *name;
  int rows;
  std::string header, footer, quotes;
};
const handkit handkits[] = {
    // its footer's line of 80 columns stands on row 21 under the one
    // quote's block, never on the last row
    {"one quote of 11 lines on 22 rows", 22, "HEAD\r\n",
     "\r\n\r\n\r\n" + std::string(80, 'X') + "\r\n", lines(11) + "%\n"},
    // a footer line that reaches column 80 on the last row: BBS terminals
    // scroll, and the header's top row goes
    {"a footer line reaching column 80 on the last row", 25, "KKKK\r\nMMMM\r\n",
     "\x1b[25;1H" + std::string(80, 'X'), "one line\n%\n"},
};

// Prints a kit's report, the header alone and each quote's previews.
void printkit(const kitview &view) {
  std::printf("%s\n", formatreport(view.report).c_str());
  for (int family = 0; family < 2; family++)
    std::printf("the header alone, %s:\n%s\n", familyname[family],
                drawscreen(view.alone[family], false).c_str());
  for (std::size_t q = 0; q < view.quotes.size(); q++)
    for (int family = 0; family < 2; family++)
      std::printf("quote %zu (line %ld), %s:\n%s\n", q + 1, view.quotes[q].start,
                  familyname[family], drawscreen(view.quotes[q].preview[family], false).c_str());
}

// The random kits, each in a scratch folder of its own. VKN_FINDINGS_SEED
// takes one kit alone, VKN_FINDINGS_KIT a copy of the kit in that folder
// (its files named as the example's), and prints its report and screens.
std::vector<randomview> randomviews() {
  std::vector<int> seeds;
  const char *one = std::getenv("VKN_FINDINGS_SEED");
  const char *folder = std::getenv("VKN_FINDINGS_KIT");
  std::vector<randomview> views;
  if (folder != nullptr && *folder != 0) {
    scopedtempdir dir;
    std::filesystem::copy(folder, dir.path(), std::filesystem::copy_options::recursive);
    scopedfolder in(dir.path());
    randomview v;
    v.seed = 0;
    v.view.name = std::string("the kit in ") + folder;
    viewkit(&v.view);
    printkit(v.view);
    views.push_back(std::move(v));
    return views;
  }
  if (one != nullptr && *one != 0)
    seeds.push_back(std::atoi(one));
  else
    for (int k = 0; k < kits; k++)
      seeds.push_back(firstseed + k);
  for (int seed : seeds) {
    std::mt19937 random(seed);
    // a quarter of them on 25 rows, half from 10 to 60 and a quarter from 61
    // to 120, where more headers stand clear of the blocks; half with what
    // ANSI-BBS terminals take otherwise (lines of 80 characters among them)
    const int height = random() % 4;
    const int rows = height == 0 ? 25 : height == 3 ? 61 + random() % 60 : 10 + random() % 51;
    const bool bbs = seed % 2 == 0;
    scopedtempdir dir;
    makerandomkit(random, dir, seed, rows, bbs);
    scopedfolder in(dir.path());
    randomview v;
    v.seed = seed;
    v.view.name = "kit of seed " + std::to_string(seed);
    viewkit(&v.view);
    if (one != nullptr && *one != 0) {
      printkit(v.view);
    }
    views.push_back(std::move(v));
  }
  if (one == nullptr || *one == 0)
    for (const handkit &hand : handkits) {
      scopedtempdir dir;
      copykit(dir);
      setconfigline(dir, 13, std::to_string(hand.rows));
      dir.write("HEADER.ANS", hand.header);
      dir.write("FOOTER.ANS", hand.footer);
      dir.write("QUOTES.TXT", hand.quotes);
      scopedfolder in(dir.path());
      randomview v;
      v.seed = 0;
      v.view.name = std::string("the kit of ") + hand.name;
      viewkit(&v.view);
      views.push_back(std::move(v));
    }
  return views;
}

int screensof(const std::vector<randomview> &views) {
  int screens = 0;
  for (const randomview &v : views)
    screens += static_cast<int>(v.view.quotes.size());
  return screens;
}

// "row 4", "rows 4 to 6", "rows 2 to 4, 7 and 9 to 11": each run of rows
// by its first and last
std::string rowlist(const std::set<long> &rows) {
  const std::vector<long> r(rows.begin(), rows.end());
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < r.size();) {
    std::size_t j = i;
    while (j + 1 < r.size() && r[j + 1] == r[j] + 1)
      j++;
    runs.push_back(std::to_string(r[i]) + (j > i ? " to " + std::to_string(r[j]) : ""));
    i = j + 1;
  }
  std::string text = r.size() == 1 ? "row " : "rows ";
  for (std::size_t i = 0; i < runs.size(); i++)
    text += runs[i] + (i + 2 < runs.size() ? ", " : i + 2 == runs.size() ? " and " : "");
  return text;
}

// One finding for both families, in the words the patterns read.
std::string onfamilies(const std::string (&text)[2]) {
  if (text[0] == text[1])
    return "on both BBS and VT terminals, " + text[0];
  if (text[1].empty())
    return "on BBS terminals, " + text[0];
  if (text[0].empty())
    return "on VT terminals, " + text[1];
  return "on BBS terminals, " + text[0] + "; on VT terminals, " + text[1];
}

// The report the previews call for, in the wording the patterns read:
// the header's scroll at its line, each screen's scroll and its lost rows
// at its quote's line, and quotes of the same finding said once, grouped.
void truereport(kitview *view) {
  std::vector<finding> findings;
  std::string header[2];
  for (int family = 0; family < 2; family++)
    if (view->alone[family].scrolls > 0)
      header[family] = "the header runs past the last row: the screen scrolls up " +
                       std::to_string(view->alone[family].scrolls) + " rows";
  if (!header[0].empty() || !header[1].empty())
    findings.push_back({view->report.config, line::headerfile, finding::warning, "footer",
                        onfamilies(header), 0u});
  // by kind and text, the quotes it holds for
  std::map<std::pair<std::string, std::string>, std::vector<long>> said;
  std::vector<std::pair<std::string, std::string>> order;
  for (const quoteview &q : view->quotes) {
    std::string scroll[2], cleared[2];
    for (int family = 0; family < 2; family++) {
      std::set<long> off, gone;
      for (long r : q.lost[family])
        (r <= q.scrolls[family] ? off : gone).insert(r);
      if (q.scrolls[family] > 0)
        scroll[family] = "the screen scrolls up " + std::to_string(q.scrolls[family]) + " rows" +
                         (off.empty() ? "" : ": the header's text on " + rowlist(off) +
                                                 " scrolls off");
      if (!gone.empty())
        cleared[family] = "the screen clears the header's text on " + rowlist(gone);
    }
    const struct {
      const char *type;
      const std::string (&text)[2];
    } kinds[] = {{"footer", scroll}, {"header", cleared}};
    for (const auto &kind : kinds) {
      if (kind.text[0].empty() && kind.text[1].empty())
        continue;
      const auto key = std::make_pair(std::string(kind.type), onfamilies(kind.text));
      if (said[key].empty())
        order.push_back(key);
      said[key].push_back(q.start);
    }
  }
  for (const auto &key : order) {
    const std::vector<long> &lines = said[key];
    std::string text = key.second;
    if (lines.size() > 1)
      text += " (and " + std::to_string(lines.size() - 1) + " more quotes like it, lines " +
              std::to_string(lines[1]) + " to " + std::to_string(lines.back()) + ")";
    findings.push_back({view->quotefile, lines.front(), finding::warning, key.first, text, 0u});
  }
  for (finding &f : findings) {
    const reading r = read(f, view->alone);
    f.terminals = (r.on[0] ? bbsfamily : 0) | (r.on[1] ? vtfamily : 0);
  }
  view->report.findings = findings;
}

// The patterns read each form of the wording: names with their terminals
// in parentheses, "loses its top N rows", none named for both, VT's
// figures in brackets, both counts in one, and the grouped one.
TEST(Findings, ThePatternsReadEachWording) {
  shownscreen alone;
  alone.rows = 25;
  alone.cells.assign(25 * 80, screencell());
  for (long r : {1, 3})
    alone.cells[(r - 1) * 80].character = 'K';
  const shownscreen both[2] = {alone, alone};
  const struct {
    const char *text;
    bool on[2];
    long scroll[2];
    std::set<long> rows[2];
    long more, from, to;
  } cases[] = {
      {"on both BBS and VT terminals, the header runs past the last row 25: the screen scrolls "
       "up 4 rows before the quote is drawn",
       {true, true}, {4, 4}, {{}, {}}, 0, 0, 0},
      {"on BBS terminals (ANSI.SYS, SyncTERM), the screen scrolls up 3 rows and loses its top 3 "
       "rows; on VT terminals (xterm, PuTTY), the screen scrolls up 1 row and loses its top row",
       {true, true}, {3, 1}, {{1, 3}, {1}}, 0, 0, 0},
      {"on VT terminals (xterm, PuTTY), its block, from row 11, clears the header's text on rows "
       "11 to 14: end the header's text above row 11",
       {false, true}, {0, 0}, {{}, {11, 12, 13, 14}}, 0, 0, 0},
      {"on BBS terminals, the footer clears or writes over the header's text on rows 2, 5 and 9 "
       "(and 33 more quotes like it, lines 3 to 97)",
       {true, false}, {0, 0}, {{2, 5, 9}, {}}, 33, 3, 97},
      {"on both BBS and VT terminals, the block clears the header's text on rows 2 to 4, 7 and "
       "9 to 11",
       {true, true}, {0, 0}, {{2, 3, 4, 7, 9, 10, 11}, {2, 3, 4, 7, 9, 10, 11}}, 0, 0, 0},
      {"the header scrolls the screen up 5 rows on BBS terminals, 4 on VT terminals, past row 25: "
       "its first rows are lost",
       {true, true}, {5, 4}, {{}, {}}, 0, 0, 0},
      {"on BBS [VT] terminals, the block clears header rows 12 to 14 [header "
       "rows 11 to 14]: end the header above row 11, or set line 13 to 40 [38] (and 2 more quotes, "
       "lines 5 to 9)",
       {true, true}, {0, 0}, {{12, 13, 14}, {11, 12, 13, 14}}, 2, 5, 9},
      {"the line end after the header and the block scroll the screen up 6 rows: header rows 1 to "
       "3 are lost",
       {true, true}, {6, 6}, {{1, 2, 3}, {1, 2, 3}}, 0, 0, 0},
      {"on VT terminals, the footer scrolls the screen up 1 row: header row 3 is lost",
       {false, true}, {0, 1}, {{}, {3}}, 0, 0, 0},
      {"on BBS [VT] terminals, the block and the footer scroll the screen "
       "up 5 rows [4 rows], losing header rows 1 to 3 [no header row]",
       {true, true}, {5, 4}, {{1, 2, 3}, {}}, 0, 0, 0},
      {"on BBS terminals, the screen scrolls up 5 rows: the header's text on row 4 scrolls off; "
       "on VT terminals, the screen scrolls up 4 rows (and 1 more quote like it, line 7)",
       {true, true}, {5, 4}, {{4}, {}}, 1, 7, 7},
  };
  for (const auto &c : cases) {
    const finding f{"QUOTES.TXT", 1, finding::warning, "footer", c.text, 0u};
    const reading r = read(f, both);
    for (int family = 0; family < 2; family++) {
      EXPECT_EQ(r.on[family], c.on[family]) << c.text;
      EXPECT_EQ(r.scroll[family], c.scroll[family]) << familyname[family] << ": " << c.text;
      EXPECT_EQ(r.rows[family], c.rows[family]) << familyname[family] << ": " << c.text;
    }
    EXPECT_EQ(r.more, c.more) << c.text;
    EXPECT_EQ(r.from, c.from) << c.text;
    EXPECT_EQ(r.to, c.to) << c.text;
  }
}

// The measure itself, on a report true to the previews by construction:
// it finds nothing to say, so that a failure of the tests below is the
// report's.
TEST(Findings, AReportTrueToThePreviewsAgrees) {
  std::vector<randomview> views = randomviews();
  int grouped = 0;
  for (randomview &v : views) {
    truereport(&v.view);
    for (const finding &f : v.view.report.findings)
      grouped += f.text.find(" more quote") != std::string::npos;
    for (const disagreement &d : weigh(v.view))
      ADD_FAILURE() << d.group << ": " << d.text;
  }
  // groups come often enough to weigh
  if (views.size() > 1) {
    EXPECT_GT(grouped, 10);
  }
}

TEST(Findings, EveryGeometryFindingIsShownByAPreview) {
  edgesweighed = 0;
  const std::vector<randomview> views = randomviews();
  std::vector<disagreement> found;
  for (const randomview &v : views)
    for (const disagreement &d : weigh(v.view))
      if (d.unshown)
        found.push_back(d);
  expectnone(found, screensof(views), "random and hand-made kits");
  std::printf("%zu kits, %d screens, %ld column-80 and blank-row findings weighed\n",
              views.size(), screensof(views), edgesweighed);
}

TEST(Findings, EveryScrollOrLostHeaderRowIsFound) {
  const std::vector<randomview> views = randomviews();
  std::vector<disagreement> found;
  int scrolling = 0, clearing = 0;
  for (const randomview &v : views) {
    for (const quoteview &q : v.view.quotes) {
      scrolling += q.scrolls[0] > 0 || q.scrolls[1] > 0;
      clearing += !q.lost[0].empty() || !q.lost[1].empty();
    }
    for (const disagreement &d : weigh(v.view))
      if (!d.unshown)
        found.push_back(d);
  }
  const int screens = screensof(views);
  expectnone(found, screens, "random and hand-made kits");
  // both answers come often enough to tell
  if (views.size() > 1) {
    EXPECT_GT(scrolling, screens / 10);
    EXPECT_LT(scrolling, screens - screens / 10);
    EXPECT_GT(clearing, screens / 10);
    EXPECT_LT(clearing, screens - screens / 10);
  }
  std::printf("%zu kits, %d screens: %d scroll, %d lose header text\n", views.size(), screens,
              scrolling, clearing);
}

// Where libvterm is built in: the VT preview of each screen leaves
// libvterm's characters and scroll, so that the art's VT facts are a real
// terminal's too.
void expectvterm(const kitview &view) {
#ifdef VKN_VTERM
  int differ = 0;
  for (const quoteview &q : view.quotes) {
    vtscreen vt(static_cast<int>(view.rows), 80);
    vt.feedcp437(q.screen);
    const shownscreen &model = q.preview[1];
    bool same = vt.scrolls() == model.scrolls;
    for (long r = 1; r <= view.rows && same; r++)
      for (int c = 1; c <= 80 && same; c++)
        same = vt.code(static_cast<int>(r), c) == cp437tounicode(model.at(r, c).character);
    if (!same && differ++ < 3)
      ADD_FAILURE() << view.name << ", " << view.rows << " rows, quote at line " << q.start
                    << ": libvterm scrolls " << vt.scrolls() << " and the VT preview "
                    << model.scrolls << ", or a character differs";
  }
#else
  (void)view;
#endif
}

// Each piece of art as the header (the example's footer after it) and as
// the footer (the example's header before it), with the example's quotes,
// on 25 rows and on other heights.
TEST(Findings, ArtHeadersAndFootersAgreeWithPreviews) {
  edgesweighed = 0;
  const std::string examples = "/usr/share/doc/ansilove/examples";
  std::vector<std::string> art;
  std::error_code error;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(examples, error))
    if (entry.path().extension() == ".ans")
      art.push_back(entry.path().string());
  if (art.empty())
    GTEST_SKIP() << "no art in " << examples << ": Debian's ansilove ships it";
  std::sort(art.begin(), art.end());
  std::vector<disagreement> found;
  int screens = 0;
  for (const std::string &path : art)
    for (const bool asheader : {true, false})
      for (const int rows : {25, 24, 43, 50}) {
        scopedtempdir dir;
        copykit(dir);
        setconfigline(dir, 13, std::to_string(rows));
        dir.write(asheader ? "HEADER.ANS" : "FOOTER.ANS", readfile(path));
        scopedfolder in(dir.path());
        kitview view;
        view.name = std::filesystem::path(path).filename().string() +
                    (asheader ? " as the header" : " as the footer");
        viewkit(&view);
        expectvterm(view);
        screens += static_cast<int>(view.quotes.size());
        for (const disagreement &d : weigh(view))
          found.push_back(d);
      }
  expectnone(found, screens, "art");
  std::printf("%zu pieces of art, %d screens, %ld column-80 and blank-row findings weighed\n",
              art.size(), screens, edgesweighed);
}

}  // namespace
