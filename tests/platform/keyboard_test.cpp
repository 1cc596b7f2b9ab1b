#include <gtest/gtest.h>

#include "platform/keyboard.h"

// No console is open in these tests: the queue holds what is pushed.
TEST(Keyboard, ConsoleInputTakesTheBytesOfTheHeadEntry)
{
    keyQueueClear();
    keyQueuePush(KeyEntry{0xFF, 0, "\x8a\xbf"});
    keyQueuePush(KeyEntry{0x3A, 0x01, ""});
    EXPECT_EQ(biosKeyWaiting(), 1);
    EXPECT_EQ(biosWaitingScan(), 0xFF);
    EXPECT_EQ(dosConsoleRead(), 0x8A);
    EXPECT_EQ(dosConsoleStatus(), 1);
    EXPECT_EQ(biosWaitingScan(), 0xFF);  // still the same entry
    EXPECT_EQ(dosConsoleRead(), 0xBF);
    EXPECT_EQ(biosWaitingScan(), 0x3A);
    EXPECT_EQ(biosShiftState(), 0x01);
    EXPECT_EQ(dosConsoleRead(), 0x00);  // a key without bytes gives one 00h
    EXPECT_EQ(biosKeyWaiting(), 0);
    EXPECT_EQ(dosConsoleStatus(), 0);
    EXPECT_EQ(biosWaitingScan(), 0);
}

TEST(Keyboard, ShiftStateWithNoKeyIsTheHeldOne)
{
    keyQueueClear();
    keySetHeldShift(ShiftBitShift);
    EXPECT_EQ(biosShiftState(), ShiftBitShift);
    keyQueuePush(KeyEntry{0x10, 0, "q"});
    EXPECT_EQ(biosShiftState(), 0);
    biosDropKey();
    EXPECT_EQ(biosShiftState(), ShiftBitShift);
    keySetHeldShift(0);
}

TEST(Keyboard, DroppingAPartlyReadEntry)
{
    keyQueueClear();
    keyQueuePush(KeyEntry{0xFF, 0, "ab"});
    keyQueuePush(KeyEntry{0xFF, 0, "cd"});
    EXPECT_EQ(dosConsoleRead(), 'a');
    biosDropKey();
    EXPECT_EQ(dosConsoleRead(), 'c');  // the next entry from its first byte
    keyQueueClear();
}
