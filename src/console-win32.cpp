#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console-platform.h"
#include "pctext.h"

namespace {

HANDLE handle = INVALID_HANDLE_VALUE;
// standard output when it is a console, which takes each write of
// consolewrite in one WriteFile: the C library sends an unbuffered stream's
// bytes in pieces (the first byte of an fwrite alone), and the console
// decodes each piece on its own
HANDLE console = INVALID_HANDLE_VALUE;

// what the console was before the run changed it
HANDLE changed = INVALID_HANDLE_VALUE;
DWORD savedmode = 0;
UINT savedcodepage = 0;

// Runs at exit and at the start of each consoleprepare, so a second preparation saves the
// console's earlier settings, not the run's own; clearing changed makes a repeated call do
// nothing.
void restore() {
  if (changed == INVALID_HANDLE_VALUE)
    return;
  SetConsoleMode(changed, savedmode);
  SetConsoleOutputCP(savedcodepage);
  changed = INVALID_HANDLE_VALUE;
}

}  // namespace

consolekind consoleprepare() {
  restore();
  // the same bytes as everywhere: no LF to CR LF on the way out
  _setmode(_fileno(stdout), _O_BINARY);
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  DWORD mode;
  console = INVALID_HANDLE_VALUE;
  if (!GetConsoleMode(h, &mode))
    return consolekind::plain;
  console = h;
  UINT codepage = GetConsoleOutputCP();
  if (SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    static bool registered = false;
    if (!registered)
      registered = std::atexit(restore) == 0;
    changed = h;
    savedmode = mode;
    savedcodepage = codepage;
    SetConsoleOutputCP(CP_UTF8);
    return consolekind::ansi;
  }
  handle = h;
  return consolekind::attributes;
}

namespace {

// Windows's code for the write the C library could not make.
long writefault() {
  // Callers zero the last error before writing, so a code found here is no leftover from an
  // earlier call.
  DWORD code = GetLastError();
  return code != 0 ? static_cast<long>(code) : ERROR_WRITE_FAULT;
}

}  // namespace

long consolewrite(const char *bytes, std::size_t size) {
  SetLastError(0);
  if (console == INVALID_HANDLE_VALUE)
    return std::fwrite(bytes, 1, size, stdout) == size ? 0 : writefault();
  // after anything the C library still holds, in the order written
  if (std::fflush(stdout) != 0)
    return writefault();
  while (size > 0) {
    const DWORD piece = size < 0x40000000 ? static_cast<DWORD>(size) : 0x40000000;
    DWORD done = 0;
    if (!WriteFile(console, bytes, piece, &done, nullptr))
      return writefault();
    if (done == 0)
      return ERROR_WRITE_FAULT;
    bytes += done;
    size -= done;
  }
  return 0;
}

long consoleflush() {
  SetLastError(0);
  return std::fflush(stdout) == 0 ? 0 : writefault();
}

void attributecolors(int fore, int back) {
  // The background sits above the four foreground bits: 7 on 1 gives 0x17.
  SetConsoleTextAttribute(handle, static_cast<WORD>(fore | back << 4));
}

void attributeclear(bool screen, int fore, int back) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle, &info))
    return;
  COORD from = info.dwCursorPosition;
  // In a buffer 80 wide with the cursor at X 10, this is 70 cells, the cursor's own included.
  DWORD cells = info.dwSize.X - from.X;
  if (screen) {
    from.X = 0;
    from.Y = 0;
    cells = static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y;
  }
  DWORD done;
  FillConsoleOutputCharacterW(handle, L' ', cells, from, &done);
  FillConsoleOutputAttribute(handle, static_cast<WORD>(fore | back << 4), cells, from, &done);
  if (screen)
    SetConsoleCursorPosition(handle, from);
}

void attributewrite(const char *text) {
  wchar_t wide[128];
  DWORD n = 0;
  DWORD done;
  for (const char *p = text; *p != 0; p++) {
    wide[n++] = static_cast<wchar_t>(cp437tounicode(static_cast<unsigned char>(*p)));
    // A full buffer or the text's last character sends the batch, so nothing is left over after
    // the loop.
    if (n == sizeof wide / sizeof wide[0] || p[1] == 0) {
      WriteConsoleW(handle, wide, n, &done, nullptr);
      n = 0;
    }
  }
}
