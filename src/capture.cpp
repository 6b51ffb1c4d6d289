#include "capture.h"

#include "console.h"
#include "stdfcts.h"

int capturerun(const std::function<void()> &code, std::string *transcript, bool terminal) {
  consolecapture(transcript, terminal);
  int status = 0;
  try {
    code();
  } catch (const fatalexit &fatal) {
    status = fatal.status;
  }
  consolerelease();
  return status;
}
