#ifndef VKN_CAPTURE_H
#define VKN_CAPTURE_H

#include <functional>
#include <string>

#include "console.h"

// Runs code with the console captured, as a console of kind how (a terminal
// or plain) shows it, and appends what it wrote to transcript; gives the
// exit status a fatal report ended it with, 0 when it returned. The console
// then goes back where it went before. For vkncheck --show, the tests and
// the fuzz harnesses: vkn itself lets a fatal report end the process.
int capturerun(const std::function<void()> &code, std::string *transcript, bool terminal = false);
int capturerun(const std::function<void()> &code, std::string *transcript, consolekind how);

#endif
