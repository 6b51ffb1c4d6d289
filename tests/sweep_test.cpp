// The fault sweep (Linux, strace, not with sanitizers): every system call
// of a run made to fail in turn; and every read of vkncheck's, each to be
// told as a read error of its file with the system's reason, or, past
// where vkn stops at a configuration's line, to leave that line's error as
// it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "kit.h"
#include "testutil.h"

// Every system call a run of the example kit makes on the kit's files is
// made to fail in turn, one occurrence at a time, with strace's fault
// injection. Whatever fails, the run ends in order and loses nothing. Then
// the run is killed at each of them in turn, as a crash or a power cut
// ends it: the files are the old or the new ones, and the next run
// succeeds and leaves no file of the killed one behind.

namespace {

// One system call of a run on a kit file: its name and which call of that
// name it is, counted from 1 over the whole process as strace counts.
struct kitcall {
  std::string name;
  int occurrence;
  std::string line;  // as strace printed it
  std::string file;  // the kit's file it is on, by its path or its descriptor
};

std::string firstquoted(const std::string &line) {
  size_t open = line.find('"');
  if (open == std::string::npos)
    return "";
  size_t close = line.find('"', open + 1);
  return line.substr(open + 1, close - open - 1);
}

int firstnumber(const std::string &line) {
  size_t open = line.find('(');
  return std::atoi(line.c_str() + open + 1);
}

int result(const std::string &line) {
  size_t eq = line.rfind(" = ");
  return eq == std::string::npos ? -1 : std::atoi(line.c_str() + eq + 3);
}

// The calls on the kit: paths relative to the kit's folder (the kit names
// its files so, and the folder itself is "."), and the descriptors opened
// on them. The loader's and the console's calls are left alone.
std::vector<kitcall> kitcalls(const std::string &trace) {
  const std::set<std::string> pathcalls = {"openat", "newfstatat", "rename", "unlink",
                                           "unlinkat", "readlink"};
  const std::set<std::string> fdcalls = {"read",  "write", "close", "fsync",     "newfstatat",
                                         "fstat", "fchmod", "flock", "getdents64", "dup"};
  std::vector<kitcall> calls;
  std::map<std::string, int> seen;
  std::map<int, std::string> kitfds;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || line.compare(0, 3, "+++") == 0)
      continue;
    std::string name = line.substr(0, paren);
    int occurrence = ++seen[name];
    std::string path = firstquoted(line);
    std::string file;
    if (pathcalls.count(name) && !path.empty() && path[0] != '/')
      file = path;
    else if (fdcalls.count(name) && kitfds.count(firstnumber(line)) &&
             (name != "newfstatat" || path.empty()))
      file = kitfds[firstnumber(line)];
    if (file.empty())
      continue;
    calls.push_back({name, occurrence, line, file});
    if ((name == "openat" || name == "dup") && result(line) >= 0)
      kitfds[result(line)] = file;
    if (name == "close")
      kitfds.erase(firstnumber(line));
  }
  return calls;
}

using files = std::map<std::string, std::string>;

files snapshot(const scopedtempdir &dir) {
  files out;
  for (const std::string &name : dir.list())
    out[name] = dir.read(name);
  return out;
}

void restore(const scopedtempdir &dir, const files &state) {
  for (const auto &file : state)
    dir.write(file.first, file.second);
}

runoptions strace(const std::string &trace, const std::string &inject) {
  runoptions options;
  options.prefix = {VKN_STRACE, "-qq", "-o", trace};
  if (!inject.empty())
    options.prefix.insert(options.prefix.end(), {"-e", "inject=" + inject});
  return options;
}

struct sweepresult {
  int injected = 0;
  int survived = 0;
  int completed = 0;
  int reported = 0;
  // the kill mode
  int killed = 0;
  std::map<std::string, int> states;  // "index old, screen new" and so on
  int clean = 0;  // folders that held just the kit's files after the next run
};

// The sweep from one state of the kit's folder.
sweepresult sweep(const files &state) {
  sweepresult counts;
  scopedtempdir traces;
  const std::string trace = traces.file("trace");

  scopedtempdir clean;
  restore(clean, state);
  processrun reference = runvkn(clean.path(), {}, strace(trace, ""));
  EXPECT_EQ(reference.status, 0) << reference.output;
  const files after = snapshot(clean);
  const std::vector<kitcall> calls = kitcalls(readfile(trace));
  EXPECT_GT(calls.size(), 20u);

  const std::string fresh = "34   Number of quote in file\r\n0   Last quote read\r\n";
  auto old = [&](const std::string &name) {
    auto it = state.find(name);
    return it == state.end() ? std::string("(none)") : it->second;
  };
  const std::regex reason("vkn: (VKN\\.CFG|QUOTES\\.TXT|QUOTES\\.IDX|HEADER\\.ANS|FOOTER\\.ANS|"
                           "QUOTE\\.ANS): " +
                           std::string(std::strerror(EIO)) + "\n");
  // a run from state in dir with action injected at call
  auto injected = [&](const scopedtempdir &dir, const kitcall &call, const std::string &action,
                      std::string *what) {
    restore(dir, state);
    std::string inject = call.name + ":" + action + ":when=" + std::to_string(call.occurrence);
    runoptions options = strace(trace, inject);
    options.errorsapart = true;
    processrun run = runvkn(dir.path(), {}, options);
    *what = inject + " on " + call.line + "\n" + run.output;
    return run;
  };
  for (const kitcall &call : calls) {
    scopedtempdir dir;
    std::string what;
    processrun run = injected(dir, call, "error=EIO", &what);
    counts.injected++;
    EXPECT_NE(readfile(trace).find("(INJECTED)"), std::string::npos) << what;
    files now = snapshot(dir);
    auto has = [&](const std::string &name) {
      return now.count(name) ? now[name] : std::string("(none)");
    };
    bool ok;
    if (run.status == 0) {
      counts.completed++;
      ok = now == after;
      EXPECT_TRUE(ok) << what << "completed, but not with the clean run's files";
      EXPECT_EQ(run.errors, "") << what;
    } else {
      std::string index = has("QUOTES.IDX");
      std::string screen = has("QUOTE.ANS");
      bool leftover = false;
      for (const auto &file : now)
        leftover |= after.count(file.first) == 0;
      ok = run.status == 1 && run.output.find("A fatal error as occured !") != std::string::npos &&
           (index == old("QUOTES.IDX") || index == after.at("QUOTES.IDX") || index == fresh) &&
           (screen == old("QUOTE.ANS") || screen == after.at("QUOTE.ANS")) && !leftover;
      EXPECT_TRUE(ok) << what << "status " << run.status << ", index:\n"
                      << index << "screen of " << screen.size() << " bytes, "
                      << (leftover ? "a file left behind" : "nothing left behind");
      counts.reported++;
      // the kernel's reason, for a file as the configuration names it
      EXPECT_TRUE(std::regex_match(run.errors, reason)) << what << "standard error: " << run.errors;
    }
    counts.survived += ok;
  }

  for (const kitcall &call : calls) {
    scopedtempdir dir;
    std::string what;
    processrun run = injected(dir, call, "signal=SIGKILL", &what);
    EXPECT_EQ(run.status, 128 + 9) << what;
    counts.killed += run.status == 128 + 9;
    std::string index = dir.exists("QUOTES.IDX") ? dir.read("QUOTES.IDX") : "(none)";
    std::string screen = dir.exists("QUOTE.ANS") ? dir.read("QUOTE.ANS") : "(none)";
    const char *indexstate = index == old("QUOTES.IDX")        ? "old"
                             : index == after.at("QUOTES.IDX") ? "new"
                             : index == fresh                  ? "counted"
                                                               : nullptr;
    const char *screenstate = screen == old("QUOTE.ANS")        ? "old"
                              : screen == after.at("QUOTE.ANS") ? "new"
                                                                : nullptr;
    EXPECT_TRUE(indexstate != nullptr && screenstate != nullptr)
        << what << "index:\n" << index << "screen of " << screen.size() << " bytes";
    if (indexstate != nullptr && screenstate != nullptr)
      counts.states[std::string("index ") + indexstate + ", screen " + screenstate]++;

    processrun next = runvkn(dir.path(), {});
    EXPECT_EQ(next.status, 0) << what << "the next run:\n" << next.output;
    std::vector<std::string> names;
    for (const auto &file : after)
      names.push_back(file.first);
    EXPECT_EQ(dir.list(), names) << what << "after the next run";
    counts.clean += next.status == 0 && dir.list() == names;
  }
  return counts;
}

TEST(FaultSweep, EveryFailingOrKilledCallOnTheKitEndsInOrder) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  files present = snapshot(dir);
  files missing = present;
  missing.erase("QUOTES.IDX");

  sweepresult withindex = sweep(present);
  sweepresult counting = sweep(missing);
  for (const auto &part : {std::make_pair("index present", withindex),
                           std::make_pair("index missing", counting)})
    std::cout << "fault sweep, " << part.first << ": " << part.second.injected
              << " faults injected, " << part.second.survived << " survived ("
              << part.second.completed << " runs completed, " << part.second.reported
              << " stopped with a report)\n";
  for (const auto &part : {std::make_pair("index present", withindex),
                           std::make_pair("index missing", counting)}) {
    std::cout << "kill sweep, " << part.first << ": " << part.second.killed << " runs killed (";
    const char *comma = "";
    for (const auto &state : part.second.states) {
      std::cout << comma << state.second << " with " << state.first;
      comma = ", ";
    }
    std::cout << "); " << part.second.clean
              << " folders held just the kit's files after the next run\n";
  }
}

// vkncheck on a failing disk: each read of a kit's file fails in turn. The
// check ends in order and reports a read error of that file with the
// kernel's reason, never a fault of its bytes with a mend that rewrites or
// deletes it.
TEST(FaultSweep, EveryFailingReadOfTheCheckerIsReportedAsOne) {
  scopedtempdir dir;
  copykit(dir);
  ASSERT_EQ(runvkn(dir.path(), {}).status, 0);
  scopedtempdir traces;
  const std::string trace = traces.file("trace");
  runoptions options = vkncheck();
  options.prefix = strace(trace, "").prefix;
  processrun clean = runvkn(dir.path(), {"VKN.CFG"}, options);
  ASSERT_EQ(clean.status, 0) << clean.output;
  std::set<std::string> files;
  const std::string reason = std::string("read error (") + std::strerror(EIO) + ")";
  for (const kitcall &call : kitcalls(readfile(trace))) {
    if (call.name != "read")
      continue;
    files.insert(call.file);
    options.prefix = strace(trace, "read:error=EIO:when=" + std::to_string(call.occurrence)).prefix;
    processrun run = runvkn(dir.path(), {"VKN.CFG"}, options);
    const std::string what = "EIO on " + call.line + "\n" + run.output;
    EXPECT_NE(readfile(trace).find("(INJECTED)"), std::string::npos) << what;
    // the screen too: vkn replaces only a file it can tell for a screen
    EXPECT_EQ(run.status, 1) << what;
    std::istringstream lines(run.output);
    bool told = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(reason) != std::string::npos)
        told |= line.find(call.file) != std::string::npos;
      EXPECT_EQ(line.find("delete"), std::string::npos) << what;
      EXPECT_EQ(line.find("--recount"), std::string::npos) << what;
    }
    EXPECT_TRUE(told) << what;
  }
  // the configuration and the index among them, and the screen, read for
  // its title bar
  EXPECT_EQ(files, (std::set<std::string>{"FOOTER.ANS", "HEADER.ANS", "QUOTE.ANS", "QUOTES.IDX",
                                          "QUOTES.TXT", "VKN.CFG"}));
}

// A configuration whose line 3 holds no number, before a line 4 too long
// for one read: vkn stops at line 3 without reading on. Whatever read of
// vkncheck's fails, it stops where vkn stops under some fault of its own
// reads, the ones vkn makes, each failing in turn, or none: a read past
// where vkn stops, which vkn never makes, takes no line's error's place.
TEST(FaultSweep, AReadPastWhereVknStopsHidesNoLinesError) {
  scopedtempdir dir;
  copykit(dir);
  setconfigline(dir, 3, "x");
  setconfigline(dir, 4, "14 " + std::string(200000, 'd'));
  scopedtempdir traces;
  const std::string trace = traces.file("trace");
  const std::regex stop("Error reading line [0-9]+ of config file");
  auto stops = [&](const std::string &output) {
    std::set<std::string> found;
    for (std::sregex_iterator at(output.begin(), output.end(), stop), end; at != end; ++at)
      found.insert(at->str());
    return found;
  };
  auto readsofconfig = [&]() {
    std::vector<kitcall> reads;
    for (const kitcall &call : kitcalls(readfile(trace)))
      if (call.name == "read" && call.file == "VKN.CFG")
        reads.push_back(call);
    return reads;
  };
  processrun clean = runvkn(dir.path(), {}, strace(trace, ""));
  std::set<std::string> vkns = stops(clean.output);
  ASSERT_EQ(vkns, std::set<std::string>{"Error reading line 3 of config file"}) << clean.output;
  auto eio = [](const kitcall &call) {
    return "read:error=EIO:when=" + std::to_string(call.occurrence);
  };
  for (const kitcall &call : readsofconfig()) {
    processrun run = runvkn(dir.path(), {}, strace(trace, eio(call)));
    EXPECT_EQ(stops(run.output).size(), 1u) << call.line << "\n" << run.output;
    for (const std::string &each : stops(run.output))
      vkns.insert(each);
  }
  runoptions options = vkncheck();
  options.prefix = strace(trace, "").prefix;
  ASSERT_EQ(runvkn(dir.path(), {"VKN.CFG"}, options).status, 1);
  const std::vector<kitcall> reads = readsofconfig();
  // vkn's reader and the checker's own
  EXPECT_GE(reads.size(), 2u);
  for (const kitcall &call : reads) {
    options.prefix = strace(trace, eio(call)).prefix;
    processrun run = runvkn(dir.path(), {"VKN.CFG"}, options);
    const std::string what = "EIO on " + call.line + "\n" + run.output;
    EXPECT_NE(readfile(trace).find("(INJECTED)"), std::string::npos) << what;
    EXPECT_EQ(run.status, 1) << what;
    const std::set<std::string> told = stops(run.output);
    EXPECT_FALSE(told.empty()) << what;
    for (const std::string &each : told) {
      EXPECT_EQ(vkns.count(each), 1u) << each << " is no stop of vkn's\n" << what;
      // at the line it names, each value being on its own line
      const std::string line = each.substr(std::strlen("Error reading line "));
      EXPECT_NE(run.output.find("VKN.CFG:" + line.substr(0, line.find(' ')) + ": error: "),
                std::string::npos)
          << what;
    }
  }
}

}  // namespace
