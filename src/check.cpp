// The kit checker's order of work: the configuration first, then each room
// for the files it names.

#include "check-rooms.h"

namespace checkrooms {

checkreport checker::run() {
  report.index = "index not checked";
  if (readconfiguration()) {
    report.kit = cfg;
    report.kitread = true;
    checkfiles();
  }
  // the configuration's findings are made by the number of the value;
  // each stands at the line that value is on
  for (shelf &s : shelves) {
    if (s.count.file != report.config)
      continue;
    for (auto &kept : s.kept)
      if (kept.second.line >= 1 && kept.second.line <= configfields &&
          atline.count(kept.first) == 0)
        kept.second.line = valueline(kept.second.line);
    if (s.count.firstleft >= 1 && s.count.firstleft <= configfields)
      s.count.firstleft = valueline(s.count.firstleft);
  }
  shelve({report.config, cfg.quotepath, cfg.indexpath, cfg.headerpath, cfg.footerpath,
          cfg.outputpath});
  return report;
}

void checker::checkfiles() {
  checkcolors(4);
  checkoutputs();
  checkheader();
  readquotes();
  checkindex();
}

}  // namespace checkrooms

checkreport checkkit(const std::string &path, long most) {
  return checkrooms::checker(path, most).run();
}
