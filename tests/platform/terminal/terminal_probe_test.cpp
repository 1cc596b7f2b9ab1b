// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/terminal/terminal_probe.h"

// Checks that terminal replies are picked out of input that may also hold typed keys. The cursor
// report is only located, by its offsets, while the keyboard protocol answers are cut out of the
// string itself and everything else must stay in order.
TEST(TerminalProbe, FindsTheCursorReportAmongOtherInput)
{
    ProbeReply r = findCursorReport("ab\x1b[A\x1b[1;3Rq");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.column, 3);
    // "ab" and the three bytes of the UP key come first, so the six-byte report starts at 5; end
    // is one past its R.
    EXPECT_EQ(r.start, 5u);
    EXPECT_EQ(r.end, 11u);
    EXPECT_FALSE(findCursorReport("\x1b[1;3").found);
    EXPECT_FALSE(findCursorReport("\x1b[3R").found);
    EXPECT_FALSE(findCursorReport("\x1b[1;2P").found);
}

TEST(TerminalProbe, TheKeyboardProtocolsAnsweredAreTakenOutOfTheInput)
{
    const struct {
        std::string input;
        bool kitty, otherKeys;
        std::string rest;
    } cases[] = {
        {"\x1b[?0u", true, false, ""},
        {"a\x1b[?1uq", true, false, "aq"},
        {"\x1b[>4;0m", false, true, ""},
        {"\x1b[>4m\x1b[?15u", true, true, ""},
        {"x\x1b[A\x1b[?1;2c", false, false, "x\x1b[A\x1b[?1;2c"},  // a device report, no protocol
        {"\x1b[>1;2m\x1b[?u", false, false, "\x1b[>1;2m\x1b[?u"},  // no answer of either
        {"\x1b[?", false, false, "\x1b[?"},
    };
    for (const auto& c : cases) {
        // A copy, because the call changes its argument and the messages print the original.
        std::string input = c.input;
        KeyboardReplies r = takeKeyboardReplies(input);
        EXPECT_EQ(r.kitty, c.kitty) << ::testing::PrintToString(c.input);
        EXPECT_EQ(r.modifyOtherKeys, c.otherKeys) << ::testing::PrintToString(c.input);
        EXPECT_EQ(input, c.rest) << ::testing::PrintToString(c.input);
    }
}
