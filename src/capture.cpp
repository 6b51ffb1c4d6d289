/*
 * Runs code with its console output appended to a string, and turns a fatal exit into a returned
 * status by throwing from the exit hook.
 */
#include "capture.h"

#include "stdfcts.h"

namespace {

// Thrown by the hook that takes the process's end while code runs.
struct fatalexit {
  int status;
};

// Throwing unwinds the code at the fatal report, so the process lives on.
[[noreturn]] void throwexit(int status) { throw fatalexit{status}; }

void gather(void *transcript, const char *bytes, std::size_t size) {
  static_cast<std::string *>(transcript)->append(bytes, size);
}

}  // namespace

int capturerun(const std::function<void()> &code, std::string *transcript, consolekind how) {
  consolecapture(transcript != nullptr ? gather : nullptr, transcript, how);
  // The hook replaced here is kept, to be put back after the run.
  void (*outer)(int) = fatalhook(throwexit);
  int status = 0;
  try {
    code();
  } catch (const fatalexit &fatal) {
    status = fatal.status;
  }
  fatalhook(outer);
  consolerelease();
  return status;
}

int capturerun(const std::function<void()> &code, std::string *transcript, bool terminal) {
  return capturerun(code, transcript, terminal ? consolekind::ansi : consolekind::plain);
}
