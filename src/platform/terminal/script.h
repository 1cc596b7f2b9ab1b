// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted console: keys from a file, screens written to a file.
#pragma once
#include <string>
#include <vector>

#include "platform/crt/keyboard.h"

// One step of a key script: a key to queue, or a change of the held SHIFT.
struct ScriptStep {
    bool isShift = false;
    KeyEntry entry;      // the key (isShift false)
    uint8_t shift = 0;   // the held shift state (isShift true)
};

// Parses one line of a key file into steps (none for blank lines and "#"
// comments). false with a message in error for a line it cannot read.
bool parseScriptLine(const std::string& line, std::vector<ScriptStep>& steps, std::string& error);
// The key of a name with its prefixes (S-F1, C-U, q, Q, RETURN), as the
// terminal decoder gives it.
bool scriptKey(const std::string& name, KeyEntry& out, std::string& error);

// The screen dump: "=== screen N ===", 25 rows of 80 characters (one per
// cell; a right half is U+2060), "--- attr ---", 25 rows of 80 two-digit
// hex attributes, "--- code ---", 25 rows of 80 four-digit hex codes,
// "cursor: on|off COL ROW", "=== end ===".
std::string screenDump(int number);

// Opens the scripted console from ZAMORAX_SCRIPT / ZAMORAX_SCREENS: 0, or an
// exit status with a message on stderr.
int scriptOpen(const char* keyFile, const char* screensFile);
void scriptClose();
bool scriptPump(bool wait);
