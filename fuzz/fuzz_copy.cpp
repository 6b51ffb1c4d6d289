// Copying a header or footer gives exactly the bytes the text rules say:
// CRs dropped, nothing from the first Ctrl-Z on, every LF as CR LF.
#include "fileio.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string in(reinterpret_cast<const char *>(data), size);
  put("HEADER.ANS", in);
  std::string expected;
  for (char c : in) {
    if (c == 0x1a)
      break;
    if (c == '\r')
      continue;
    if (c == '\n')
      expected += '\r';
    expected += c;
  }
  {
    textinput f;
    require(f.open(scratch("HEADER.ANS").c_str()));
    textoutput out;
    require(out.open(scratch("OUT.ANS").c_str()));
    copytext(f, out);
    require(out.close());
  }
  std::string copied = get("OUT.ANS");
  require(copied == expected);
  checktextoutput(copied);
  return 0;
}
