// SPDX-License-Identifier: GPL-3.0-or-later
// compareText: Shift-JIS characters compared as lead x 256 + trail.
#include <gtest/gtest.h>

#include "commands/sort.h"
#include "lib/broken_leads.h"

namespace {

struct TextCase {
    const char* a;
    const char* b;
    int expected;
};

const TextCase TextCases[] = {
    {"", "", 0},
    {"", "A", -1},
    {"REPORT.JSW", "REPORT.JSW", 0},
    {"A.JSW", "A1.JSW", -1},          // the dot (2Eh) before the digit
    {"AB.JSW", "ABC.JSW", -1},
    {"a", "Z", 1},                    // case-sensitive
    {"\xB1", "Z", 1},                 // half-width katakana after ASCII
    {"\xDF", "\x82\xA0", -1},         // ... and before every double-byte character
    {"\x7E", "\x81\x40", -1},
    {"あ", "ア", -1},                 // 82A0h before 8341h
    {"\x82\xA0", "\x82\xA2", -1},     // the trail byte decides
    {"\xE0\x40", "\x9F\xFC", 1},      // leads E0h-FCh after 81h-9Fh
    {"会議録", "会議録", 0},
    {"会議", "会議録", -1},
    {"AB\x82", "AB", 0},              // a lone lead byte before the NUL is the end
    {"AB\x82", "ABC", -1},
    {"AB\x82", "AB\x82", 0},
};

TEST(CompareText, OrdersByShiftJisCharacters)
{
    for (const TextCase& c : TextCases) {
        EXPECT_EQ(compareText(c.a, c.b), c.expected) << "a=" << c.a << " b=" << c.b;
        EXPECT_EQ(compareText(c.b, c.a), -c.expected) << "reversed a=" << c.a << " b=" << c.b;
    }
}

// A broken lead byte is a character of one byte (88h before the half-width
// B1h), never a pair with the byte after it.
TEST(CompareText, ABrokenLeadByteIsOneCharacter)
{
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        std::string text = withBrokenLead(c, "", "A");
        EXPECT_EQ(compareText(text.c_str(), "\xB1"), -1) << c.what;
        EXPECT_EQ(compareText(text.c_str(), "\x88"), endsCString(c) ? 0 : 1) << c.what;
    }
}

}  // namespace
