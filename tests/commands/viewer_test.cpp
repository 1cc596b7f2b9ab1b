// expandLine: one captured line into a 256-byte slot, tabs expanded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/viewer.h"

namespace {

struct LineCase {
    std::string text;
    std::string expected;
};

std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

const LineCase LineCases[] = {
    {"", ""},
    {"\n", ""},
    {"abc\n", "abc"},
    {"abc\ndef", "abc"},
    {"A\tB", "A" + rep(' ', 7) + "B"},
    {"\tX", rep(' ', 8) + "X"},
    {"1234567\tX", "1234567 X"},                    // one space reaches column 8
    {"12345678\tX", "12345678" + rep(' ', 8) + "X"},  // at a stop: a whole tab
    {"A\t\tB", "A" + rep(' ', 15) + "B"},
    {"\r", "\r"},                                   // other bytes copied unchanged
    {"会議録\t1", "会議録  1"},
    {rep('x', 200), rep('x', 128)},                 // 128 source bytes at most
    {rep('x', 127) + "\tY", rep('x', 127) + " "},   // the 128th byte is the tab, the Y is not taken
    {rep('\t', 128), rep(' ', 255)},                // never more than 255 bytes
};

TEST(ExpandLine, CopiesAndExpandsTabs)
{
    for (const LineCase& c : LineCases) {
        char slot[256];
        memset(slot, 0x55, sizeof slot);
        expandLine(slot, c.text.c_str());
        EXPECT_EQ(std::string(slot), c.expected) << "text=" << c.text;
    }
}

}  // namespace
