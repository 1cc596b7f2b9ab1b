// SPDX-License-Identifier: GPL-3.0-or-later
// The function-key label line, its cache, and the clock field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/crt/keyboard.h"
#include "screen/cells.h"
#include "screen/keyqueue.h"
#include "screen/text.h"

namespace {

// The clock is pinned before anything reads it.
const int clockPinned = setenv("ZAMORAX_CLOCK", "1998-03-05 09:07:42", 1);

// Screen column of label k (1-10).
int labelColumn(int k)
{
    return k <= 5 ? 4 + 7 * (k - 1) : 42 + 7 * (k - 6);
}

class Labels : public ::testing::Test {
protected:
    void SetUp() override
    {
        keySetHeldShift(0);
        clearScreen(' ', AttrWhite);
    }
    void TearDown() override { keySetHeldShift(0); }
    LabelLine labels;
};

TEST_F(Labels, FourSetsWithGapsNotShown)
{
    const std::string blank = "      ";
    struct Case {
        int archive;
        uint8_t shift;
        const char* labels[10];
    };
    const Case cases[] = {
        {0, 0, {" Copy ", "Delete", " Sort ", "Rename", " eXec ", "Logdsk", " Pack ", " Just ", " View ", " Help "}},
        {0, ShiftBitShift, {"Titlst", "", "", "", "", "", "", "", "", ""}},
        {1, 0, {"", "", "", "", " eXec ", "", "", "", " Melt ", " Help "}},
        {1, ShiftBitShift, {"", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        keySetHeldShift(c.shift);
        drawKeyLabels(labels, c.archive, 0, 1);
        for (int k = 1; k <= 10; ++k) {
            std::string want = c.labels[k - 1][0] ? c.labels[k - 1] : blank;
            EXPECT_EQ(bytesAt(labelColumn(k), 24, 6), want) << "set " << c.archive * 2 + (c.shift ? 1 : 0) << " f" << k;
            EXPECT_EQ(attrAt(labelColumn(k), 24), AttrLabel);
            EXPECT_EQ(attrAt(labelColumn(k) + 5, 24), AttrLabel);
        }
        for (int col : {10, 17, 24, 31, 38, 39, 40, 41, 48, 69}) {
            EXPECT_EQ(codeAt(col, 24), 0) << col;
            EXPECT_EQ(attrAt(col, 24), AttrNotShown) << col;
        }
        EXPECT_EQ(attrAt(3, 24), AttrWhite);
        EXPECT_EQ(attrAt(76, 24), AttrWhite);
    }
}

TEST_F(Labels, CacheRedrawsOnlyWhenTheSetChangesOrOnForce)
{
    drawKeyLabels(labels, 0, 0, 1);
    clearRow(24);
    drawKeyLabels(labels, 0, 0, 0);
    EXPECT_EQ(bytesAt(4, 24, 6), "      ") << "same set: not redrawn";
    EXPECT_EQ(attrAt(4, 24), AttrWhite);

    drawKeyLabels(labels, 0, 0, 1);
    EXPECT_EQ(bytesAt(4, 24, 6), " Copy ");

    keySetHeldShift(ShiftBitShift);
    drawKeyLabels(labels, 0, 0, 0);
    EXPECT_EQ(bytesAt(4, 24, 6), "Titlst") << "SHIFT held: set 1";
    keySetHeldShift(0);
    drawKeyLabels(labels, 0, 0, 0);
    EXPECT_EQ(bytesAt(4, 24, 6), " Copy ") << "SHIFT released: set 0 again";
}

TEST_F(Labels, SuppressedDrawsNothingEvenWhenForced)
{
    drawKeyLabels(labels, 1, 0, 1);
    clearRow(24);
    Planes before = Planes::now();
    drawKeyLabels(labels, 0, 1, 1);
    keySetHeldShift(ShiftBitShift);
    drawKeyLabels(labels, 0, 1, 0);
    EXPECT_TRUE(Planes::now() == before);
}

TEST_F(Labels, ShiftOfTheWaitingKeyChoosesTheSet)
{
    pushKey(0x82, ShiftBitShift, nullptr, 0);  // SHIFT+f.1 typed ahead
    drawKeyLabels(labels, 0, 0, 1);
    EXPECT_EQ(bytesAt(4, 24, 6), "Titlst");
    biosDropKey();
}

TEST_F(Labels, WideCharacterAcrossTheBlockEdgeLosesItsOuterHalf)
{
    putText(3, 24, "漢", AttrYellow);
    putText(75, 24, "漢", AttrYellow);
    drawKeyLabels(labels, 0, 0, 1);
    EXPECT_EQ(codeAt(3, 24), ' ');
    EXPECT_EQ(codeAt(76, 24), ' ');
    EXPECT_EQ(bytesAt(70, 24, 6), " Help ");
}

TEST(Clock, PinnedClockShowsYearMonthDayHourMinute)
{
    ASSERT_EQ(clockPinned, 0);
    clearScreen(' ', AttrWhite);
    drawClock();
    EXPECT_EQ(bytesAt(61, 0, 14), "98-03-05 09:07");
    EXPECT_EQ(attrAt(61, 0), AttrYellow);
    EXPECT_EQ(attrAt(74, 0), AttrYellow);
    EXPECT_EQ(codeAt(75, 0), ' ');
}

}  // namespace
