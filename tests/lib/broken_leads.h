// SPDX-License-Identifier: GPL-3.0-or-later
// A Shift-JIS lead byte followed by each class of byte that is no trail
// byte, and by nothing: the cases every walk over Shift-JIS text is held to
// (the stepping rule of platform/text/sjis.h reads each lead byte here as a
// broken character of one byte, and the byte after it as a character of
// its own).
#pragma once
#include <string>
#include <vector>

constexpr char BrokenLead = '\x88';  // the lead byte of 亜 (889Fh)

struct BrokenLeadCase {
    const char* what;
    std::string after;  // the byte after the lead byte; empty: the text ends there
};

inline const std::vector<BrokenLeadCase>& brokenLeadCases()
{
    static const std::vector<BrokenLeadCase> cases = {
        {"before NUL", std::string(1, '\0')},
        {"before a line feed", "\n"},
        {"before a tab", "\t"},
        {"before ESC", "\x1b"},
        {"before a blank", " "},
        {"before a double quote", "\""},
        {"before a star", "*"},
        {"before a slash", "/"},
        {"before a colon", ":"},
        {"before a dot", "."},
        {"before a digit", "7"},
        {"before DEL", "\x7f"},
        {"before FDh", "\xfd"},
        {"before FFh", "\xff"},
        {"at the end", ""},
    };
    return cases;
}

// Text with the case's broken lead byte between before and rest (rest is
// left out when the case ends the text).
inline std::string withBrokenLead(const BrokenLeadCase& c, const std::string& before, const std::string& rest)
{
    return before + BrokenLead + c.after + (c.after.empty() ? std::string() : rest);
}

// What the case's byte is to NUL-terminated text: it ends the text.
inline bool endsCString(const BrokenLeadCase& c) { return c.after.empty() || c.after[0] == '\0'; }
