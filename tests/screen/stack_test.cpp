// SPDX-License-Identifier: GPL-3.0-or-later
// The stack of saved screens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/memory.h"
#include "screen/cells.h"
#include "screen/child.h"
#include "screen/screen.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

class StackLevels : public ::testing::Test {
protected:
    void SetUp() override { clearScreen(' ', AttrWhite); }
    ScreenState screen;
};

void drawScreenA()
{
    putText(0, 0, "screen A", AttrYellow);
    putText(19, 12, "漢字の見出し", AttrCyan);  // cut by the box below
    putText(70, 24, "end", AttrRedReverse);
}

TEST_F(StackLevels, PushDrawPopRestoresEveryCellAndAttribute)
{
    drawScreenA();
    Planes a = Planes::now();
    int blocks = dosBlocksInUse();

    ASSERT_EQ(pushScreen(screen), 0);
    EXPECT_EQ(dosBlocksInUse(), blocks + 3);
    drawBox(20, 11, 60, 13, 4, AttrRed);
    putText(25, 12, "終了しますか？", AttrWhite);
    EXPECT_FALSE(Planes::now() == a);

    ASSERT_EQ(popScreen(screen), 0);
    EXPECT_TRUE(Planes::now() == a);
    EXPECT_EQ(dosBlocksInUse(), blocks);
}

TEST_F(StackLevels, NestedLevelsComeBackInOrderAndAnEmptyPopChangesNothing)
{
    drawScreenA();
    Planes a = Planes::now();
    ASSERT_EQ(pushScreen(screen), 0);
    drawBox(10, 5, 70, 20, 4, AttrCyan);
    putText(12, 6, "screen B", AttrWhite);
    Planes b = Planes::now();
    ASSERT_EQ(pushScreen(screen), 0);
    clearScreen(' ', AttrWhite);

    ASSERT_EQ(popScreen(screen), 0);
    EXPECT_TRUE(Planes::now() == b);
    ASSERT_EQ(popScreen(screen), 0);
    EXPECT_TRUE(Planes::now() == a);
    EXPECT_EQ(popScreen(screen), -1);
    EXPECT_TRUE(Planes::now() == a);
}

// The allocation that fails is counted from the start of a fresh process,
// so each case runs in a child of its own.
class StackFaults : public ::testing::TestWithParam<int> {};

TEST_P(StackFaults, FailedAllocationGivesBackWhatThePushTook)
{
    std::string faults = "memblock@" + std::to_string(GetParam());
    expectChildExit(faults.c_str(), [&] {
        ScreenState screen;
        putText(0, 0, "below", AttrWhite);
        Planes before = Planes::now();
        int blocks = dosBlocksInUse();
        bool ok = pushScreen(screen) == -1 && dosBlocksInUse() == blocks && Planes::now() == before &&
                  popScreen(screen) == -1;
        // The next push works again and builds on an empty stack.
        ok = ok && pushScreen(screen) == 0 && popScreen(screen) == 0 && popScreen(screen) == -1;
        std::exit(ok ? 0 : 1);
    }, 0);
}

INSTANTIATE_TEST_SUITE_P(FirstSecondThird, StackFaults, ::testing::Values(1, 2, 3));

TEST_F(StackLevels, SavedScreensGiveBackTheirOwnLevelOnce)
{
    drawScreenA();
    Planes a = Planes::now();
    int blocks = dosBlocksInUse();
    {
        SavedScreen outer(screen);
        putText(0, 1, "outer", AttrWhite);
        Planes b = Planes::now();
        {
            SavedScreen inner(screen);
            clearScreen(' ', AttrWhite);
            inner.restore();
            EXPECT_TRUE(Planes::now() == b);
            inner.restore();  // already given back: pops nothing
            EXPECT_TRUE(Planes::now() == b);
        }
        EXPECT_TRUE(Planes::now() == b) << "the inner scope's end pops nothing more";
    }
    EXPECT_TRUE(Planes::now() == a);
    EXPECT_EQ(dosBlocksInUse(), blocks);
    EXPECT_EQ(takeLostScreen(screen), 0);
}

// A dialog whose save failed must not pop the level an outer dialog saved;
// it reports the screen as lost, once.
TEST(SavedScreenFaults, AFailedSaveLeavesTheOuterLevelAndReportsTheLoss)
{
    expectChildExit("memblock@4", [&] {
        ScreenState screen;
        putText(0, 0, "list", AttrWhite);
        Planes list = Planes::now();
        bool ok = takeLostScreen(screen) == 0;
        {
            SavedScreen view(screen);
            putText(0, 0, "view", AttrWhite);
            Planes shown = Planes::now();
            {
                SavedScreen help(screen);  // its first block is the one refused
                ok = ok && !help.saved();
                putText(0, 1, "help", AttrWhite);
            }
            ok = ok && Planes::now() != shown && takeLostScreen(screen) == 1 && takeLostScreen(screen) == 0;
        }
        ok = ok && Planes::now() == list && popScreen(screen) == -1;
        std::exit(ok ? 0 : 1);
    }, 0);
}

}  // namespace
