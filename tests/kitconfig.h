#ifndef VKN_KITCONFIG_H
#define VKN_KITCONFIG_H

#include <string>

#include "vknfcts.h"

// The settings of a scratch kit, for the tests and the fuzz harnesses: the
// five files of a run in folder (QUOTES.TXT, QUOTES.IDX, HEADER.ANS,
// FOOTER.ANS, QUOTE.ANS), a white on blue title bar, a yellow quote on
// black, quotes in turn and centred, '%' separators, 25 rows. False when a
// path does not fit the record's 80 bytes.
bool kitconfig(config *cfg, const std::string &folder);

#endif
