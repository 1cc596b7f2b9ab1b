// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of ZAM.CFG.
#pragma once
#include <cstdint>

// The settings in force: one record, made with the defaults (as a start
// without ZAM.CFG has them) by whoever runs the program and handed to what
// reads or changes them.
struct SettingsRecord {
    int16_t DATE = 0;
    char MELTOOL[80] = "lha e -m";
    char PAKTOOL[80] = "lha u -m";
    char VIWTOOL[80] = "jstxt -p";
    int16_t VIWLINE = 10;
    int16_t FPMODE = 0;
    int16_t MOUSE = 1;   // 0: the mouse is left to the terminal
    int16_t WINDOW = 1;  // 0: the 25-row screen on any terminal
};

// Where the settings in force were read from (readSettings' result).
constexpr int SettingsFromNowhere = 0;
constexpr int SettingsFromStartDir = 1;
constexpr int SettingsFromPath = 2;
constexpr int SettingsFromUserFolder = 3;
constexpr int SettingsFromSystemFolder = 4;

void resetSettings(SettingsRecord& settings);  // the defaults
// Finds ZAM.CFG (current directory, PATH, the user's settings folder, the
// system's) and reads it into settings. digest (65 bytes, may be null) gets
// the SHA-256 of the text read, as hex. Returns where the file was found.
int readSettings(SettingsRecord& settings, char* digest = nullptr);
// MELTOOL, PAKTOOL and VIWTOOL are the defaults.
bool toolsAreDefault(const SettingsRecord& settings);
void resetTools(SettingsRecord& settings);  // puts the defaults back into those three
// One line of the file (without its newline).
void applySettingsLine(SettingsRecord& settings, const char* line);
// The PATH candidate for one element (length bytes, not NUL-terminated):
// the element, a backslash unless it already ends in one, then "ZAM.CFG".
// out holds 256 bytes; false when the candidate would exceed 255 characters.
bool makeSettingsCandidate(const char* element, int length, char* out);
