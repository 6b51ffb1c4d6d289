#ifndef VKN_CONTROLBYTES_H
#define VKN_CONTROLBYTES_H

// The control bytes the programs name, once for all: as an int, the type a
// byte read is (with -1 for the end), which compares alike with a char, an
// unsigned char and a byte read.
const int NUL = 0;
const int ENQ = 5;  // asks the terminal for its answerback
const int BEL = 7;
const int BS = 8;
const int HT = 9;
const int LF = 10;
const int VT = 11;
const int FF = 12;
const int CR = 13;
const int CAN = 0x18;
const int SUB = 0x1a;  // Ctrl-Z: the end of a DOS text file
const int ESC = 0x1b;
const int DEL = 0x7f;

#endif
