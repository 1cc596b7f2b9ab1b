// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in input method: romaji typed on the terminal become a reading,
// converted to kanji by the engine (kanaconv.h), shown by the machine on the
// terminal's bottom line with the candidate window above it (overlay.h).
// Committed text reaches the program as one text entry (scan code FFh, its
// code page 932 bytes). While a reading or a conversion is under way the
// converter owns the keys it uses; otherwise keys pass unchanged.
//
// Keys while composing: SPACE converts, then gives the next candidate of the
// current segment, from the third press with the numbered window (9 a page,
// ROLL UP / ROLL DOWN page, 1-9 choose, ↑ ↓ step); ← → move between
// segments (in a reading: the caret), SHIFT+← → shorten or lengthen the
// current segment; RETURN commits; ESC goes back from a conversion to its
// reading, then drops the reading; BS deletes (in a conversion: back to the
// reading); F6-F10 turn the reading or the current segment into hiragana,
// katakana, half-width katakana, full-width letters, half-width letters.
// Any other key commits what is there and then goes to the program.
// Characters code page 932 cannot hold (an entry of scan ScanRefused) are
// named on the bottom line until the next key, which acts as usual; what is
// being composed stays as it is, and the program gets nothing.
// While on, CTRL+f.6 / f.7 / f.9 / f.10 choose the mode あ / カ / Ａ / A.
#pragma once
#include <vector>

#include "platform/crt/keyboard.h"

constexpr int FepModeHiragana = 0;
constexpr int FepModeKatakana = 1;
constexpr int FepModeFullWidth = 2;  // full-width letters and digits
constexpr int FepModeHalfWidth = 3;  // keys go to the program as they are

// Starts the converter; false when no engine is installed (then the driver
// is not offered). The engine itself is opened when the converter is first
// switched on: a start opens none, as most never convert (opening one takes
// longer than the rest of a start).
bool builtinStart();
void builtinEnd();
// On and off (CTRL+XFER through the program, fepOn / fepOff). Off drops a
// reading or conversion under way.
void builtinSetOn(bool on);
int builtinMode();
// One typed key in; what the program gets for it appended to out (a
// KeyConverter, keyboard.h).
void builtinKey(const KeyEntry& typed, std::vector<KeyEntry>& out);
