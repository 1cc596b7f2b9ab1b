// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/crt/crt.h"
#include "platform/dos/dos.h"

TEST(Crt, WritesOutsideThePlanesAreDropped)
{
    crtClearText(' ', 0xE1);
    crtTakeDirtyRows();
    unsigned before = crtChangeCount();
    vramPutChar(-1, 0x41);
    vramPutChar(TextCellCount, 0x41);
    vramPutAttr(TextCellCount + 5, 0xE1);
    EXPECT_EQ(crtChangeCount(), before);
    EXPECT_EQ(crtTakeDirtyRows(), 0u);
    EXPECT_EQ(vramGetChar(-1), 0);
    EXPECT_EQ(vramGetChar(TextCellCount), 0);
    EXPECT_EQ(vramGetChar(TextCellCount - 1), ' ');
    EXPECT_EQ(vramGetAttr(0), 0xE1E1);
}

TEST(Crt, OnlyRealChangesMarkRows)
{
    crtClearText(' ', 0xE1);
    crtTakeDirtyRows();
    vramPutChar(85, ' ');  // the same value: no change
    EXPECT_EQ(crtTakeDirtyRows(), 0u);
    vramPutChar(85, 'A');          // row 1
    vramPutAttr(24 * 80 + 79, 0xC5C5);  // row 24
    EXPECT_EQ(crtTakeDirtyRows(), (1u << 1) | (1u << 24));
    EXPECT_EQ(crtTakeDirtyRows(), 0u);

    uint16_t saved[TextCellCount];
    vramSaveChars(saved);
    saved[3 * 80] = 'Z';
    vramLoadChars(saved);
    EXPECT_EQ(crtTakeDirtyRows(), 1u << 3);
}

// A taller screen: its new rows blank in E1h, cells below it dropped, the
// copies as long as its rows; clamped to 25..MaxTextRows.
TEST(Crt, RowsInUseFollowTheWindow)
{
    crtClearText(' ', 0xE1);
    vramPutChar(40 * 80, 'X');                 // below 25 rows: dropped
    EXPECT_EQ(vramGetChar(40 * 80), 0);
    crtSetRows(41);
    EXPECT_EQ(crtRows(), 41);
    EXPECT_EQ(crtTakeDirtyRows(), (uint64_t{1} << 41) - 1);
    EXPECT_EQ(vramGetChar(40 * 80), ' ');
    EXPECT_EQ(vramGetAttr(40 * 80 + 79), 0xE1E1);
    vramPutChar(40 * 80, 'X');
    EXPECT_EQ(crtTakeDirtyRows(), uint64_t{1} << 40);
    static uint16_t saved[MaxTextCells];
    vramSaveChars(saved);
    EXPECT_EQ(saved[40 * 80], 'X');
    saved[40 * 80] = 'Y';
    vramLoadChars(saved);
    EXPECT_EQ(vramGetChar(40 * 80), 'Y');
    EXPECT_EQ(vramGetChar(41 * 80), 0);
    for (auto [asked, got] : {std::pair{10, TextRows}, std::pair{99, MaxTextRows}, std::pair{25, 25}}) {
        crtSetRows(asked);
        EXPECT_EQ(crtRows(), got) << asked;
    }
    EXPECT_EQ(vramGetChar(40 * 80), 0);
}

TEST(Crt, CursorStateAndConsoleBytes)
{
    crtSetCursorAddress(79, 24);
    EXPECT_EQ(crtCursorColumn(), 79);
    EXPECT_EQ(crtCursorRow(), 24);
    EXPECT_EQ(conCursorColumn(), 79);
    EXPECT_EQ(conCursorRow(), 24);
    crtSetCursorAddress(80, 3);  // not a cell: ignored
    crtSetCursorAddress(3, -1);
    EXPECT_EQ(crtCursorColumn(), 79);
    EXPECT_EQ(crtCursorRow(), 24);
    unsigned before = crtChangeCount();
    crtCursorOn();
    EXPECT_TRUE(crtCursorShown());
    EXPECT_GT(crtChangeCount(), before);
    gdcSetCursorForm(13, 14);
    EXPECT_EQ(crtCursorTopLine(), 13);
    gdcSetCursorForm(16, 14);
    EXPECT_EQ(crtCursorTopLine(), 13);
    crtCursorOff();
    EXPECT_FALSE(crtCursorShown());
}

namespace {
int presents = 0;
void countPresent()
{
    ++presents;
    crtNotePresented();
}
}  // namespace

TEST(Crt, LongDrawingPresentsAboutThirtyTimesASecond)
{
    crtSetPresentHook(countPresent);
    crtNotePresented();
    presents = 0;
    for (int i = 0; i < 1000; ++i)
        vramPutChar(i, 'x');
    EXPECT_EQ(presents, 0);  // no time has passed
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (int i = 0; i < 1000; ++i)
        vramPutChar(i, 'y');
    EXPECT_EQ(presents, 1);
    crtSetPresentHook(nullptr);
}

// A screen drawn right after the hook is set (the first one, at start) is
// not shown half drawn: the first present comes a present's interval later.
TEST(Crt, TheFirstScreenIsNotPresentedHalfDrawn)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // any earlier present is long past
    presents = 0;
    crtSetPresentHook(countPresent);
    for (int i = 0; i < 1000; ++i)
        vramPutChar(i, 'x');
    EXPECT_EQ(presents, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    for (int i = 0; i < 1000; ++i)
        vramPutChar(i, 'y');
    EXPECT_EQ(presents, 1);
    crtSetPresentHook(nullptr);
}

// Console output is drawn and echoed as one step: no present in the middle
// (after a child program it would take the normal screen back before the
// echo); the next plane writes after it present as usual.
TEST(Crt, NoPresentInTheMiddleOfConsoleOutput)
{
    crtClearText(' ', 0xE1);
    setConCursor(0, 0);
    crtSetPresentHook(countPresent);
    crtNotePresented();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    presents = 0;
    const std::string text(400, 'x');
    EXPECT_EQ(dosWrite(1, text.data(), static_cast<unsigned>(text.size())), 400);
    EXPECT_EQ(presents, 0);
    for (int i = 0; i < 600; ++i)
        vramPutChar(i, 'y');
    EXPECT_EQ(presents, 1);
    crtSetPresentHook(nullptr);
}
