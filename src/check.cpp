// The kit checker's order of work, as what each room hands the next: the
// configuration first, then the outputs, the header and the footer, the
// quotes measured on the screen between them, and the index against the
// quotes counted.

#include "check-rooms.h"

checkreport checkkit(const std::string &path, long most, bool alike) {
  using namespace checkrooms;
  findings sink(path, most, alike);
  sink.report.index = "index not checked";
  const configuration conf = checkconfiguration(sink);
  if (conf.read) {
    const outputs found = checkoutputs(conf, sink);
    geometry screens(conf, sink);
    const quotes counted = checkquotes(conf, screens, sink);
    checkindex(conf, found, counted, sink);
  }
  const config &cfg = conf.cfg;
  return sink.finish(conf.values, conf.atline,
                     {path, cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
                      cfg.outputpath});
}
