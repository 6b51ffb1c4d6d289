// The report: the findings kept of each kind and the count of the rest,
// their order, the wording they share, a kind's row looked up in its
// room's table, and the text vkncheck prints.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>

#include "check-probes.h"
#include "check-rooms.h"

long checkreport::errors() const {
  long n = 0;
  for (const findingcount &c : counts)
    n += c.errors;
  return n;
}

long checkreport::warnings() const {
  long n = 0;
  for (const findingcount &c : counts)
    n += c.warnings;
  return n;
}

namespace checkrooms {

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// A byte as the sysop can read it in a message: never the control byte
// itself, which would break the line or act on the terminal.
std::string bytename(int c) {
  if (c >= 0x20 && c < DEL)
    return quoted(std::string(1, static_cast<char>(c)));
  const std::string number = "byte " + std::to_string(c);
  const char *name = c == NUL ? "NUL" : c == HT ? "TAB" : c == LF ? "LF" : c == CR ? "CR"
                     : c == ESC ? "ESC" : c == DEL ? "DEL" : nullptr;
  if (name != nullptr)
    return std::string(name) + " (" + number + ")";
  if (c < 0x20)
    return std::string("^") + static_cast<char>(c + 64) + " (" + number + ")";
  return number;
}

std::string plural(long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string systemreason() {
  char reason[200];
  faultreason(lastfault().code, reason, sizeof reason);
  return reason;
}

namespace {

// A path as one word of a shell command: as it is where it holds nothing
// a shell reads otherwise, else between single quotes; "./" before one
// that begins with "-", which a command would take for an option; a
// control byte in caret notation (printable), so that a command shown on
// the sysop's terminal never acts on it.
std::string shellword(const std::string &path) {
  const std::string shown = printable(path);
  const std::string word = !shown.empty() && shown[0] == '-' ? "./" + shown : shown;
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._/+,:@%=-") == std::string::npos;
  if (plain)
    return word;
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A byte as a sed pattern between single quotes matches it.
std::string sedbyte(int c) {
  if (c == '\'')
    return "'\\''";
  if (c < 0x20 || c >= DEL) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c & 0xff);
    return hex;
  }
  const std::string special = ".*[]^$\\/";
  return (special.find(static_cast<char>(c)) != std::string::npos ? "\\" : "") +
         std::string(1, static_cast<char>(c));
}

// A kind's text for the findings in file: {file} is its path, {copy} the
// path a mend's command writes its copy by, beside the file, or where the
// user cannot write the file's folder or it is a system one (a collection
// under /usr), under its name in the current folder; {sep} the separator
// as a sed pattern. Windows keeps the copy beside it.
std::string infile(const char *text, const std::string &file, int separator) {
  std::string copy = file;
#if !defined(_WIN32)
  const std::size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash + 1 < file.size() &&
      (file.rfind("/usr/", 0) == 0 ||
       !canwrite(slash == 0 ? "/" : file.substr(0, slash).c_str())))
    copy = "./" + file.substr(slash + 1);
#endif
  const std::string sep = sedbyte(separator), filename = shellword(file),
                    copyname = shellword(copy);
  const std::pair<std::string, const std::string *> places[] = {
      {"{file}", &filename}, {"{copy}", &copyname}, {"{sep}", &sep}};
  // one pass, so that a name that holds "{copy}" stays as it is
  std::string out;
  for (const char *p = text; *p != 0;) {
    bool placed = false;
    for (const auto &place : places)
      if (std::strncmp(p, place.first.c_str(), place.first.size()) == 0) {
        out += *place.second;
        p += place.first.size();
        placed = true;
        break;
      }
    if (!placed)
      out += *p++;
  }
  return out;
}

// A count as the sysop reads it at a glance: 1,216
std::string counted(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (std::size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return (n < 0 ? "-" : "") + digits;
}

}  // namespace

const kindtable *const roomkinds[4] = {&configkinds, &outputkinds, &quotekinds, &geometrykinds};

const findingkind *rowof(kind k) {
  for (const kindtable *room : roomkinds)
    for (std::size_t i = 0; i < room->size; i++)
      if (room->rows[i].id == k)
        return &room->rows[i].words;
  return nullptr;
}

findings::shelf &findings::shelfof(const std::string &file, kind k) {
  const findingkind *row = rowof(k);
  const std::string type = row != nullptr ? row->type : "";
  for (shelf &each : shelves)
    if (each.count.type == type && each.count.file == file)
      return each;
  shelves.push_back({});
  shelves.back().count.file = file;
  shelves.back().count.type = type;
  return shelves.back();
}

namespace {

void tally(findingcount &c, finding::level level) {
  ++(level == finding::error ? c.errors : level == finding::warning ? c.warnings : c.notes);
}

}  // namespace

void findings::add(const std::string &file, long line, finding::level level, kind k,
                   const std::string &text, unsigned terminals) {
  shelf &s = shelfof(file, k);
  tally(s.count, level);
  keep(s, {count++, {file, line, level, s.count.type, text, terminals}});
}

void findings::addalike(const std::string &file, long line, finding::level level, kind k,
                        const std::string &text, unsigned terminals, const std::string &alike) {
  shelf &s = shelfof(file, k);
  tally(s.count, level);
  const std::string &key = alike.empty() ? text : alike;
  for (auto &kept : s.kept) {
    finding &f = kept.second;
    const auto ownkey = s.keys.find(kept.first);
    if (!grouping || f.kind != level || f.terminals != terminals || line < f.line ||
        (ownkey == s.keys.end() ? f.text : ownkey->second) != key)
      continue;
    // quotes alike but for their fixes: the fix is each one's own
    if (f.text != text)
      f.text = key;
    count++;
    if (f.alike++ == 0)
      f.alikefirst = line;
    f.alikelast = std::max(f.alikelast, line);
    return;
  }
  const long made = count++;
  keep(s, {made, {file, line, level, s.count.type, text, terminals}});
  if (key != text && !s.kept.empty() && s.kept.back().first == made)
    s.keys[made] = key;
}

// Keeps a finding made, where its shelf has room or it comes before the
// latest kept; else counts it only.
void findings::keep(shelf &s, std::pair<long, finding> made) {
  const long line = made.second.line;
  if (static_cast<long>(s.kept.size()) < report.most) {
    s.kept.push_back(std::move(made));
    return;
  }
  // the last kept of the latest line makes way for one of an earlier line,
  // so that the first ones by line are kept: the footer's lines, for one,
  // are found as the blocks of the quotes meet them
  long left = line, leaving = 1;
  auto latest = s.kept.end();
  for (auto k = s.kept.begin(); k != s.kept.end(); ++k)
    if (latest == s.kept.end() || k->second.line >= latest->second.line)
      latest = k;
  if (latest != s.kept.end() && line < latest->second.line) {
    left = latest->second.line;
    leaving = 1 + latest->second.alike;
    s.keys.erase(latest->first);
    s.kept.erase(latest);
    s.kept.push_back(std::move(made));
  }
  if (s.count.leftout == 0 || left < s.count.firstleft)
    s.count.firstleft = left;
  s.count.leftout += leaving;
}

void findings::withdraw(const std::string &file, kind k) {
  const std::string type = rowof(k) != nullptr ? rowof(k)->type : "";
  shelves.erase(std::remove_if(shelves.begin(), shelves.end(),
                               [&](const shelf &s) {
                                 return s.count.type == type && s.count.file == file;
                               }),
                shelves.end());
}

checkreport findings::finish(const valueplace *values, const std::set<long> &atline,
                             const std::vector<std::string> &order) {
  for (shelf &s : shelves) {
    if (s.count.file != report.config)
      continue;
    for (auto &kept : s.kept)
      if (kept.second.line >= 1 && kept.second.line <= configfields &&
          atline.count(kept.first) == 0)
        kept.second.line = values[kept.second.line].line;
    if (s.count.firstleft >= 1 && s.count.firstleft <= configfields)
      s.count.firstleft = values[s.count.firstleft].line;
  }
  shelve(order);
  return report;
}

// The file order of the report: the configuration, then the kit's files as
// it names them, each by line, and at one line as the findings were made.
void findings::shelve(const std::vector<std::string> &order) {
  auto rank = [&](const std::string &file) {
    return std::find(order.begin(), order.end(), file) - order.begin();
  };
  std::vector<std::pair<long, finding>> all;
  for (shelf &s : shelves)
    for (auto &kept : s.kept)
      all.push_back(std::move(kept));
  std::sort(all.begin(), all.end(), [&](const std::pair<long, finding> &a,
                                        const std::pair<long, finding> &b) {
    const auto ra = rank(a.second.file), rb = rank(b.second.file);
    if (ra != rb)
      return ra < rb;
    if (a.second.line != b.second.line)
      return a.second.line < b.second.line;
    return a.first < b.first;
  });
  report.findings.clear();
  report.counts.clear();
  auto counted = [&](const std::string &file, const std::string &type) {
    for (const findingcount &c : report.counts)
      if (c.file == file && c.type == type)
        return true;
    return false;
  };
  for (auto &f : all) {
    if (!counted(f.second.file, f.second.type))
      for (const shelf &s : shelves)
        if (s.count.file == f.second.file && s.count.type == f.second.type)
          report.counts.push_back(s.count);
    report.findings.push_back(std::move(f.second));
  }
  // none kept of them: each kind after those that are
  for (const shelf &s : shelves)
    if (!counted(s.count.file, s.count.type))
      report.counts.push_back(s.count);
  shelves.clear();
}

}  // namespace checkrooms

using namespace checkrooms;

const findingkind *kindof(const std::string &type) {
  for (const kindtable *room : roomkinds)
    for (std::size_t i = 0; i < room->size; i++)
      if (type == room->rows[i].words.type)
        return &room->rows[i].words;
  return nullptr;
}

std::string formatreport(const checkreport &report) {
  static const char *const levels[] = {"error", "warning", "note"};
  auto countof = [&](const finding &f) -> const findingcount * {
    for (const findingcount &c : report.counts)
      if (c.file == f.file && c.type == f.type)
        return &c;
    return nullptr;
  };
  // the kit's names never act on the sysop's terminal
  auto where = [](const finding &f) {
    return printable(f.file) + (f.line > 0 ? ":" + std::to_string(f.line) : "");
  };
  // the separator a mend matches, where the configuration was read
  const int separator = report.kitread ? static_cast<unsigned char>(report.kit.separator) : '%';
  std::string out;
  std::map<const findingcount *, long> shown;
  for (const finding &f : report.findings) {
    std::string text = printable(f.text);
    // "(by the footer; and 3 more quotes ...)": one pair of brackets
    const bool closes = f.alike > 0 && !text.empty() && text.back() == ')';
    if (closes)
      text.pop_back();
    out += where(f) + ": " + levels[f.kind] + ": " + text;
    if (f.alike > 0)
      out += (closes ? "; and " : " (and ") + counted(f.alike) + " more " +
             (f.alike == 1 ? "quote" : "quotes") +
             ", " +
             (f.alike == 1 ? "line " + std::to_string(f.alikefirst)
                           : "lines " + std::to_string(f.alikefirst) + " to " +
                                 std::to_string(f.alikelast)) +
             ")";
    out += "\n";
    const findingcount *c = countof(f);
    if (c == nullptr || c->leftout == 0)
      continue;
    // the note follows the last one shown of its kind, at its line, so
    // that every line stands in line order
    if ((shown[c] += 1 + f.alike) == c->errors + c->warnings + c->notes - c->leftout)
      out += where(f) + ": note: " + counted(c->leftout) + " more like the one above left out" +
             (c->firstleft > 0 ? ", from line " + std::to_string(c->firstleft) + " on" : "") +
             "\n";
  }
  // the errors and the warnings by kind, each with its mend
  for (const findingcount &c : report.counts) {
    const long n = c.errors + c.warnings;
    if (n == 0)
      continue;
    const findingkind *kind = kindof(c.type);
    if (kind == nullptr)
      out += counted(n) + " " + (n == 1 ? "finding" : "findings") + " of " + printable(c.file) +
             "\n";
    else
      out += counted(n) + " " + infile(n == 1 ? kind->one : kind->many, c.file, separator) +
             ": " + infile(kind->mend, c.file, separator) + "\n";
  }
  const long errors = report.errors(), warnings = report.warnings();
  out += printable(report.config) + ": " + counted(errors) + (errors == 1 ? " error, " : " errors, ") +
         counted(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (report.quotes >= 0)
    out += "; " + counted(report.quotes) + (report.quotes == 1 ? " quote" : " quotes");
  out += "; " + report.index + "\n";
  return out;
}
