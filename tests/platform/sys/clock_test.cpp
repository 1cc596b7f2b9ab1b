// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sys/clock.h"

// Reads the calendar under a pinned clock and checks its six BCD bytes: year, month with weekday
// (3 and 4), day, hour, minute, second.
TEST(Clock, PinnedByTheEnvironment)
{
    setenv("ZAMORAX_CLOCK", "1998-03-05 09:07:42", 1);
    uint8_t buf[6];
    biosReadCalendar(buf);
    EXPECT_EQ(buf[0], 0x98);
    EXPECT_EQ(buf[1], 0x34);  // March, a Thursday
    EXPECT_EQ(buf[2], 0x05);
    EXPECT_EQ(buf[3], 0x09);
    EXPECT_EQ(buf[4], 0x07);
    EXPECT_EQ(buf[5], 0x42);
}
