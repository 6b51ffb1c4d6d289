/*
 * Starts a program with its output on anonymous pipes, then gathers what it writes and its exit
 * status. startvkn builds the command line, hands the child the write ends and returns the process
 * with the read ends. finish drains those, waits for the process and closes the handles it was
 * given, so a started run is passed to it just once.
 */
#include <stdexcept>

#include <windows.h>

#include "testutil.h"

namespace {

// One argument as the Windows C runtime splits a command line.
std::string quoted(const std::string &arg) {
  // Wraps the argument in quotes and puts a backslash before each quote inside: a"b becomes
  // "a\"b", and an empty argument still counts as one.
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

startedrun startvkn(const std::string &dir, const std::vector<std::string> &args,
                    const runoptions &options) {
  if (options.terminal || options.filesizelimit >= 0 || options.unprivileged ||
      !options.prefix.empty() || !options.environment.empty())
    throw std::runtime_error("no pseudo-terminal, file-size limit, user, wrapper or environment here");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readend, writeend;
  if (!CreatePipe(&readend, &writeend, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(readend, HANDLE_FLAG_INHERIT, 0);
  // Without a second pipe both streams share the first, and errread stays null, which tells finish
  // there is nothing separate to read.
  HANDLE errread = nullptr, errwrite = writeend;
  if (options.errorsapart) {
    if (!CreatePipe(&errread, &errwrite, &inherit, 0))
      throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(errread, HANDLE_FLAG_INHERIT, 0);
  }
  std::string command = quoted(options.program);
  for (const std::string &arg : args)
    command += " " + quoted(arg);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeend;
  startup.hStdError = errwrite;
  PROCESS_INFORMATION process;
  // Wine under load now and then fails to start a process; it starts on
  // a later try
  bool started = false;
  // The waits double from 200 ms to 3200 ms.
  for (int attempt = 0; attempt < 5 && !started; attempt++) {
    started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             dir.c_str(), &startup, &process) != 0;
    if (!started)
      Sleep(200 << attempt);
  }
  if (!started) {
    CloseHandle(readend);
    CloseHandle(writeend);
    if (errread != nullptr) {
      CloseHandle(errread);
      CloseHandle(errwrite);
    }
    throw std::runtime_error("CreateProcess failed: " + command);
  }
  // The child has its own copies by now. With one still open here, the reads in finish would never
  // see the end of the pipe.
  CloseHandle(writeend);
  if (errread != nullptr)
    CloseHandle(errwrite);
  CloseHandle(process.hThread);
  return {process.hProcess, readend, errread};
}

processrun finish(const startedrun &started) {
  processrun run{0, "", "", 0};
  char chunk[4096];
  DWORD n;
  // ReadFile fails once the last write end is closed, which ends the loop.
  while (ReadFile(started.output, chunk, sizeof chunk, &n, nullptr) && n > 0)
    run.output.append(chunk, n);
  CloseHandle(started.output);
  // the few lines a run writes there fit in the pipe while output is read
  if (started.errors != nullptr) {
    while (ReadFile(started.errors, chunk, sizeof chunk, &n, nullptr) && n > 0)
      run.errors.append(chunk, n);
    CloseHandle(started.errors);
  }
  if (WaitForSingleObject(started.process, runtimelimit * 1000) != WAIT_OBJECT_0)
    TerminateProcess(started.process, 255);
  DWORD status = 255;
  GetExitCodeProcess(started.process, &status);
  CloseHandle(started.process);
  run.status = static_cast<int>(status);
  return run;
}
