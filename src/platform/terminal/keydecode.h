// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal input bytes to PC-98 key entries: a function of the bytes (and
// of what is left pending from earlier bytes) whose one other effect is the
// log's line for bytes it drops.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/crt/keyboard.h"

struct KeyDecoder {
    std::string pending;  // an incomplete sequence from earlier input
    bool inPaste = false; // between ESC [200~ and ESC [201~
    std::string paste;    // pasted bytes so far (UTF-8)
    // The terminal speaks the kitty keyboard protocol, where the ESC key is
    // a sequence too: what waits is always the start of a sequence, kept
    // until the rest arrives, however long that takes.
    bool escapeIsSequence = false;
    // Characters CP932 cannot hold, typed or pasted, not reported yet.
    std::u32string refused;
};

// Decodes bytes; complete keys are appended to out, an incomplete sequence
// at the end stays pending. Unknown sequences are dropped whole, each a
// "key" line of the log. An ESC that
// starts no sequence (CSI, SS3) is the ESC key: ESC ESC is two ESCs, ESC and
// a letter are ESC and the letter, never ALT+letter. No sequence takes more
// than 32 bytes, and a long paste is handed on in pieces of at most 64 KiB,
// so what waits stays small whatever arrives. Characters CP932 cannot hold
// are left out of the text they came in (and logged as above when nothing
// else came with them); the keys of the same bytes stay as they are, and one
// entry of scan ScanRefused after them names those characters (after a
// paste's end for those in a paste).
void decodeKeys(KeyDecoder& decoder, const char* data, size_t len, std::vector<KeyEntry>& out);
// Input went quiet (about 25 ms): a pending lone ESC is the ESC key, ESC [
// and ESC O are ESC and that key, any other incomplete sequence is dropped
// (a "key" line of the log).
// A paste stays open until its end marker.
void decodeFlush(KeyDecoder& decoder, std::vector<KeyEntry>& out);
// true when bytes wait for more input (the caller then waits ~25 ms); never
// with escapeIsSequence.
bool decodePending(const KeyDecoder& decoder);

// The entry of one printable ASCII character (20h-7Eh) typed on the PC-98
// JIS layout: its key's scan code, SHIFT where that layout needs it (CAPS,
// not SHIFT, for upper-case letters); false for other bytes.
bool asciiKeyEntry(char ch, KeyEntry& out);
// The character of a key of that layout with or without SHIFT; 0 when none.
char layoutCharacter(uint8_t scan, bool shift);
// Text (UTF-8) as one input-method entry: its CP932 bytes, characters CP932
// cannot hold and control characters dropped. false when nothing is left.
bool textEntry(const std::string& utf8, KeyEntry& out);
