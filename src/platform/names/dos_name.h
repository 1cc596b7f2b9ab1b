// SPDX-License-Identifier: GPL-3.0-or-later
// What the system itself asks of DOS names (through dos.h): the bytes a
// name may hold, a typed name as DOS stores it, the 8.3 name a listing
// gives a name, and what a search or a listing takes of a folder's names.
#pragma once
#include <cstdint>

// 1 when DOS refuses the single byte b in a file name: a control byte
// (00h-1Fh, 7Fh), the space, or one of " * + , / : ; < = > ? [ \ ] |;
// else 0. The dot, the separator of base and extension, is left to the
// caller, and so is the second byte of a double-byte character.
int dosForbiddenNameByte(uint8_t b);
// A name typed for a new file as DOS stores it, in place: the ASCII a-z,
// and the full-width ａ-ｚ (8281h-829Ah) to Ａ-Ｚ (8260h-8279h), in upper
// case; other double-byte characters stay as they are.
void dosUpperTypedName(char* name);
// The 8.3 name a directory listing gives a file named sjisName (Shift-JIS,
// no directory): the name in upper case when that fits 8.3 ("report.jsw"
// is REPORT.JSW), else its alias numbered n ("Long Name Doc.jsw", 1:
// LONGNA~1.JSW); n 0 is 1 for such a name, and a name that fits 8.3 gets
// its alias only for n of 1 or more (a.jsw beside A.JSW: A~1.JSW). out: 13
// bytes. 0 when the name is its own, 1 an alias.
int dosShortNameOf(const char* sjisName, int n, char out[13]);

// What one search or listing takes of a folder, by an entry's DOS name and
// whether it is a directory (dosFindFirstWhere).
using DosFindWant = bool (*)(const char* dosName, bool directory);
