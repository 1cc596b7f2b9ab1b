// SPDX-License-Identifier: GPL-3.0-or-later
// The readable text of a word processor's file, found without knowing its
// format: the first stretch of Shift-JIS text among its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Characters a stretch must have to be the text; shorter ones are noise of
// the binary parts (about one byte pair in eight is a valid kanji by chance).
constexpr int MinRunChars = 4;

// The text of data[from, size) as Shift-JIS lines, each ended by "\n". Text
// is made of characters (printable ASCII 20h-7Eh, the tab, half-width
// katakana A1h-DFh and every double-byte character of CP932 but the
// user-defined ones) and line breaks (CR LF, LF, CR, form feed). The text
// is the first stretch of them that holds at least MinRunChars characters
// other than blanks; it ends at the first byte that is neither (a NUL, any
// other control byte, 1Ah, a stray byte, a lead byte with no character):
// what follows it is never read. Empty lines at its start and end are left
// out; "" when there is no such stretch.
std::string readableText(const uint8_t* data, size_t size, size_t from);

// Why a document of this kind (kindOfName) holds no text the converter can
// read, for the message; nullptr for the kinds that hold text (Ichitaro
// documents, and files of no document kind).
const char* textlessKindReason(int16_t kind);
