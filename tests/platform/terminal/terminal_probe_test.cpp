#include <gtest/gtest.h>

#include "platform/terminal/terminal_probe.h"

TEST(TerminalProbe, FindsTheCursorReportAmongOtherInput)
{
    ProbeReply r = findCursorReport("ab\x1b[A\x1b[1;3Rq");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.column, 3);
    EXPECT_EQ(r.start, 5u);
    EXPECT_EQ(r.end, 11u);
    EXPECT_FALSE(findCursorReport("\x1b[1;3").found);
    EXPECT_FALSE(findCursorReport("\x1b[3R").found);
    EXPECT_FALSE(findCursorReport("\x1b[1;2P").found);
}
