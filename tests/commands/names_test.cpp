// SPDX-License-Identifier: GPL-3.0-or-later
// hasForbiddenNameChar: the single-byte characters DOS refuses in names.
#include <gtest/gtest.h>

#include "commands/rename.h"
#include "platform/dos/dos.h"
#include "lib/broken_leads.h"

namespace {

struct NameCase {
    const char* text;
    int allowDot;
    int expected;
};

const NameCase NameCases[] = {
    {"MEMO", 0, 0},
    {"memo", 0, 0},
    {"$(ID)", 0, 0},
    {"A&B`~!", 0, 0},
    {"\xB1\xB2", 0, 0},     // half-width katakana
    {"表ソ", 0, 0},         // 5Ch as a second byte is not looked at
    {"A\\B", 0, 1},
    {"A:B", 0, 1},
    {"A.B", 0, 1},
    {"A.B", 1, 0},
    {"A B", 0, 1},
    {"\x01", 0, 1},
    {"A\x7F", 0, 1},
    {"A|B", 0, 1},
    {"A;B", 0, 1},
    {"\"*+,/<=>?[]", 0, 1},
    {"会*", 0, 1},
};

TEST(ForbiddenNameChar, ChecksSingleBytesOnly)
{
    for (const NameCase& c : NameCases)
        EXPECT_EQ(hasForbiddenNameChar(c.text, c.allowDot), c.expected) << c.text;
    for (const char* one : {"\"", "*", "+", ",", "/", ":", ";", "<", "=", ">", "?", "[", "\\", "]", "|"})
        EXPECT_EQ(hasForbiddenNameChar(one, 1), 1) << one;
}

// The byte after a broken lead byte is looked at like any other.
TEST(ForbiddenNameChar, TheByteAfterABrokenLeadByteIsChecked)
{
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        std::string name = withBrokenLead(c, "A", "B");
        int refused = !endsCString(c) && c.after != "." && dosForbiddenNameByte(uint8_t(c.after[0]));
        EXPECT_EQ(hasForbiddenNameChar(name.c_str(), 1), refused) << c.what;
    }
}

}  // namespace
