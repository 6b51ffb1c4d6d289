#ifndef VKN_CONSOLEKIND_H
#define VKN_CONSOLEKIND_H

// How a console shows colours and text: plain UTF-8 with LF line ends (a log
// or a pipe), by ANSI sequences (a terminal), by the cell attributes of a
// Windows console or a PC screen, or plain DOS text (code page 437 with CR
// LF line ends). Shared by the console, its captures and the platform's
// console files.
enum class consolekind { plain, ansi, attributes, dostext };

#endif
