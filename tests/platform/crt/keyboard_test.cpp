// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/crt/keyboard.h"
#include "platform/text/sjis.h"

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

namespace {

long long fakeNow = 0;
long long fakeClock() { return fakeNow; }

// The program's key loop: look at the key, act on it, then empty the buffer.
uint8_t takeKeyAndFlush()
{
    if (!biosKeyWaiting())
        return 0;
    uint8_t scan = biosWaitingScan();
    while (dosConsoleStatus())
        biosDropKey();
    return scan;
}

std::vector<uint8_t> takeAll()
{
    std::vector<uint8_t> scans;
    while (uint8_t s = takeKeyAndFlush())
        scans.push_back(s);
    return scans;
}

}  // namespace

// Keys that arrive together are all acted on, in order, although the
// program empties the buffer after each one.
TEST(Keyboard, AFlushAfterAKeyKeepsTheKeysTypedBehindIt)
{
    keyQueueClear();
    keySetClock(fakeClock);
    fakeNow = 1000;
    for (int i = 0; i < 10; ++i)
        keyQueuePush(KeyEntry{0x3D, 0, ""});
    keyQueuePush(KeyEntry{0x10, 0, "q"});
    std::vector<uint8_t> expected(10, 0x3D);
    expected.push_back(0x10);
    EXPECT_EQ(takeAll(), expected);

    // Text keys are taken byte by byte; a flush after one keeps the next.
    keyQueuePush(KeyEntry{0x1D, 0, "a"});
    keyQueuePush(KeyEntry{0xFF, 0, "\x8a\xbf"});
    EXPECT_EQ(dosConsoleRead(), 'a');
    EXPECT_EQ(dosConsoleStatus(), 0);
    EXPECT_EQ(dosConsoleRead(), 0x8A);
    EXPECT_EQ(dosConsoleStatus(), 1);  // the rest of the same entry
    EXPECT_EQ(dosConsoleRead(), 0xBF);
    EXPECT_EQ(keyQueueCount(), 0);
    keySetClock(nullptr);
}

// A key that was only looked at (the FEP toggle) and keys waiting before
// any was taken are what a flush drops.
TEST(Keyboard, AFlushBeforeAnyKeyIsTakenEmptiesTheBuffer)
{
    keyQueueClear();
    keyQueuePush(KeyEntry{0xB5, 0x10, ""});
    keyQueuePush(KeyEntry{0x10, 0, "q"});
    EXPECT_EQ(biosWaitingScan(), 0xB5);
    EXPECT_EQ(dosConsoleStatus(), 1);
    biosDropKey();
    EXPECT_EQ(dosConsoleStatus(), 0);
    EXPECT_EQ(biosWaitingScan(), 0x10);  // still there for the next look
    keyQueueClear();
}

// Auto-repeat the screen did not follow: repeats of the movement key just
// taken that waited 100 ms or more are merged into it; a fresh repeat, a
// different key and everything after it stay.
TEST(Keyboard, StaleRepeatsOfAMovementKeyAreMerged)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, long long>> keys;  // scan, arrival
        std::vector<uint8_t> acted;
    };
    const std::vector<Case> cases = {
        {"stale repeats", {{0x3D, 0}, {0x3D, 10}, {0x3D, 20}, {0x3D, 30}}, {0x3D}},
        {"fresh repeats", {{0x3D, 950}, {0x3D, 960}, {0x3D, 970}}, {0x3D, 0x3D, 0x3D}},
        {"stale then fresh", {{0x37, 0}, {0x37, 10}, {0x37, 990}}, {0x37, 0x37}},
        {"another key stops it", {{0x3D, 0}, {0x3A, 10}, {0x3D, 20}}, {0x3D, 0x3A, 0x3D}},
        {"letters never merge", {{0x10, 0}, {0x10, 10}}, {0x10, 0x10}},
    };
    keySetClock(fakeClock);
    for (const Case& c : cases) {
        keyQueueClear();
        for (const auto& [scan, at] : c.keys) {
            fakeNow = at;
            keyQueuePush(KeyEntry{scan, 0, scan == 0x10 ? "q" : ""});
        }
        fakeNow = 1000;
        EXPECT_EQ(takeAll(), c.acted) << c.what;
    }
    keySetClock(nullptr);
}

// What the user is told of refused characters: each once, by its code, as
// many as fit, "…" when not all do.
TEST(Keyboard, TheNoteOfRefusedCharacters)
{
    auto note = [](const std::u32string& chars, int cells) {
        std::string s;
        for (char32_t c : refusedNote(chars, cells))
            appendUtf8(s, c);
        return s;
    };
    const std::string words = reinterpret_cast<const char*>(u8"シフトJISにない文字は入力出来ません :");
    const struct {
        std::u32string chars;
        int cells;
        const char8_t* tail;
    } cases[] = {
        {U"\U0001F600", 78, u8" U+1F600"},
        {U"\uD55C\u20A9\U0001F600\uD55C", 78, u8" U+D55C U+20A9 U+1F600"},
        {U"\U0010FFFD", 78, u8" U+10FFFD"},
        {U"\uD55C\u20A9\U0001F600", 37 + 14 + 3, u8" U+D55C U+20A9 …"},
        {U"\uD55C\u20A9", 37 + 14, u8" U+D55C U+20A9"},  // the last fits without the room for "…"
    };
    for (const auto& c : cases)
        EXPECT_EQ(note(c.chars, c.cells), words + reinterpret_cast<const char*>(c.tail)) << c.cells;
}
