// SPDX-License-Identifier: GPL-3.0-or-later
// Cells, texts, boxes, the list area and the Shift-JIS to JIS conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include "lib/broken_leads.h"
#include "platform/text/sjis.h"
#include "screen/cells.h"
#include "screen/text.h"

namespace {

constexpr uint16_t KanLeft = 0x4114;   // 漢, Shift-JIS 8ABFh, JIS 3441h
constexpr uint16_t KanRight = 0x4194;

class TextScreen : public ::testing::Test {
protected:
    void SetUp() override { clearScreen(' ', AttrWhite); }
};

TEST_F(TextScreen, DoubleByteCharacterTakesTwoCellsWithJisCodes)
{
    putText(10, 3, "漢x", AttrYellow);
    EXPECT_EQ(codeAt(10, 3), KanLeft);
    EXPECT_EQ(codeAt(11, 3), KanRight);
    EXPECT_EQ(codeAt(12, 3), 'x');
    EXPECT_EQ(attrAt(11, 3), AttrYellow);
    EXPECT_EQ(vramGetAttr(3 * 80 + 10), AttrYellow * 0x0101) << "attribute in both bytes of the word";
}

TEST_F(TextScreen, NecHalfWidthRowsTakeOneCellAndRuledLinesTwo)
{
    struct Case {
        const char* text;
        uint16_t first;
        int cells;
    };
    const Case cases[] = {
        {"\x85\x40" "A", 0x2109, 1},  // JIS 2921h, first of the one-cell rows
        {"\x86\x9E" "A", 0x7E0B, 1},  // JIS 2B7Eh, last of them
        {"\x86\x9F" "A", 0x210C, 2},  // JIS 2C21h, first two-cell code after them
        {"\x86\xA3" "A", 0x250C, 2},  // the frame's heavy horizontal line
    };
    for (const Case& c : cases) {
        clearScreen(' ', AttrWhite);
        putText(0, 0, c.text, AttrWhite);
        EXPECT_EQ(codeAt(0, 0), c.first) << c.text;
        if (c.cells == 2) {
            EXPECT_EQ(codeAt(1, 0), c.first | 0x80) << c.text;
        }
        EXPECT_EQ(codeAt(c.cells, 0), 'A') << c.text;
        EXPECT_EQ(textWidth(c.text), c.cells + 1) << c.text;
    }
}

TEST_F(TextScreen, OverwritingEitherHalfBlanksTheOtherHalfKeepingItsAttribute)
{
    putText(20, 5, "漢", AttrCyan);
    putCell(21, 5, 'a', AttrRed);
    EXPECT_EQ(codeAt(20, 5), 0x20);
    EXPECT_EQ(attrAt(20, 5), AttrCyan);
    EXPECT_EQ(codeAt(21, 5), 'a');
    EXPECT_EQ(attrAt(21, 5), AttrRed);

    putText(30, 5, "漢", AttrCyan);
    putCell(30, 5, 'b', AttrRed);
    EXPECT_EQ(codeAt(30, 5), 'b');
    EXPECT_EQ(codeAt(31, 5), 0x20);
    EXPECT_EQ(attrAt(31, 5), AttrCyan);

    // A double-width character written one cell to the right of another
    // cuts it: the left half of the old one is blanked.
    putText(40, 5, "漢", AttrCyan);
    putText(41, 5, "漢", AttrYellow);
    EXPECT_EQ(codeAt(40, 5), 0x20);
    EXPECT_EQ(codeAt(41, 5), KanLeft);
    EXPECT_EQ(codeAt(42, 5), KanRight);
}

TEST_F(TextScreen, TextPastColumn79ContinuesOnTheNextRow)
{
    putText(75, 2, "0123456789", AttrWhite);
    EXPECT_EQ(bytesAt(75, 2, 5), "01234");
    EXPECT_EQ(bytesAt(0, 3, 5), "56789");
    EXPECT_EQ(codeAt(5, 3), ' ');

    // A double-width character that starts at column 79 ends at column 0 below.
    putText(79, 10, "漢", AttrWhite);
    EXPECT_EQ(codeAt(79, 10), KanLeft);
    EXPECT_EQ(codeAt(0, 11), KanRight);
}

TEST_F(TextScreen, EmptyTextChangesNothing)
{
    putText(3, 3, "漢字", AttrYellow);
    Planes before = Planes::now();
    uint8_t conCol = conCursorColumn();
    putText(3, 3, "", AttrRed);
    EXPECT_TRUE(Planes::now() == before);
    EXPECT_EQ(conCursorColumn(), conCol);
}

TEST_F(TextScreen, LoneLeadByteBeforeTheNulIsOneSpaceAndNothingBeyondIsRead)
{
    // The byte after the NUL would make a pair if it were read.
    const char text[] = {'A', '\x8A', '\0', '\xBF', 'Z', '\0'};
    putText(0, 1, "XXXX", AttrWhite);
    putText(0, 1, text, AttrYellow);
    EXPECT_EQ(codeAt(0, 1), 'A');
    EXPECT_EQ(codeAt(1, 1), ' ');
    EXPECT_EQ(attrAt(1, 1), AttrYellow);
    EXPECT_EQ(codeAt(2, 1), 'X');
    EXPECT_EQ(textWidth(text), 2);
}

// A broken lead byte is one blank cell, and the byte after it is drawn as a
// character of its own: as if the text were drawn in two pieces.
TEST_F(TextScreen, ABrokenLeadByteIsOneBlankCell)
{
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        std::string text = withBrokenLead(c, "A", "\x88\x9F" "B");
        std::string rest = text.c_str() + 2;
        clearScreen(' ', AttrWhite);
        putText(0, 2, "A", AttrYellow);
        putCell(1, 2, ' ', AttrYellow);
        putText(2, 2, rest.c_str(), AttrYellow);
        Planes pieces = Planes::now();
        clearScreen(' ', AttrWhite);
        putText(0, 2, text.c_str(), AttrYellow);
        EXPECT_TRUE(Planes::now() == pieces);
        EXPECT_EQ(textWidth(text.c_str()), 2 + textWidth(rest.c_str()));
    }
}

TEST_F(TextScreen, TextWidthCountsCells)
{
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"", 0},
        {"REPORT.JSW", 10},
        {"漢字", 4},
        {"ｶﾅ", 2},                    // half-width katakana, one byte each
        {"\x85\x40\x86\x9E", 2},     // NEC one-cell rows
        {"\x86\xA3\x86\xA5", 4},     // ruled lines
        {"一太郎 Doc", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textWidth(c.text), c.width) << c.text;
}

TEST_F(TextScreen, ConsoleCursorBytesFollowEveryCellAndWrap)
{
    setConCursor(78, 3);
    putText(0, 0, "ab", AttrWhite);
    EXPECT_EQ(conCursorColumn(), 0);
    EXPECT_EQ(conCursorRow(), 4);
    setConCursor(79, 24);
    putCell(0, 0, 'c', AttrWhite);
    EXPECT_EQ(conCursorColumn(), 0);
    EXPECT_EQ(conCursorRow(), 0);
}

TEST_F(TextScreen, DrawBoxFramesBlanksInsideAndRepairsCutCharacters)
{
    // A wide character across the left edge at column 19/20, one inside at 30/31.
    putText(19, 12, "漢", AttrYellow);
    putText(30, 12, "漢", AttrYellow);
    putText(0, 12, "keep", AttrYellow);
    drawBox(20, 11, 60, 13, 4, AttrRed);

    EXPECT_EQ(codeAt(20, 11), 0x9C);
    EXPECT_EQ(codeAt(60, 11), 0x9D);
    EXPECT_EQ(codeAt(20, 13), 0x9E);
    EXPECT_EQ(codeAt(60, 13), 0x9F);
    for (int col = 21; col < 60; ++col) {
        EXPECT_EQ(codeAt(col, 11), 0x95);
        EXPECT_EQ(codeAt(col, 13), 0x95);
        EXPECT_EQ(attrAt(col, 13), AttrRed);
        EXPECT_EQ(codeAt(col, 12), ' ') << col;
        EXPECT_EQ(attrAt(col, 12), AttrWhite) << col;
    }
    EXPECT_EQ(codeAt(20, 12), 0x96);
    EXPECT_EQ(codeAt(60, 12), 0x96);
    EXPECT_EQ(attrAt(60, 12), AttrRed);
    EXPECT_EQ(codeAt(19, 12), ' ') << "left half of the cut character";
    EXPECT_EQ(attrAt(19, 12), AttrYellow);
    EXPECT_EQ(bytesAt(0, 12, 4), "keep");
    EXPECT_EQ(codeAt(61, 12), ' ');
    EXPECT_EQ(codeAt(20, 10), ' ');

    drawBox(0, 0, 4, 3, 0, AttrCyan);
    EXPECT_EQ(codeAt(0, 0), 0x98);
    EXPECT_EQ(codeAt(4, 3), 0x9B);
}

TEST_F(TextScreen, ClearRowAndListAreaTouchOnlyTheirCells)
{
    for (int row = 0; row < 25; ++row)
        putText(0, row, "################################################################################",
                AttrYellow);
    clearRow(24);
    EXPECT_EQ(bytesAt(0, 24, 80), std::string(80, ' '));
    EXPECT_EQ(attrAt(79, 24), AttrWhite);
    EXPECT_EQ(bytesAt(0, 23, 80), std::string(80, '#'));

    clearListArea();
    const std::string expected = "##" + std::string(12, ' ') + "###" + std::string(60, ' ') + "###";
    for (int row = 7; row <= 22; ++row)
        EXPECT_EQ(bytesAt(0, row, 80), expected) << row;
    EXPECT_EQ(attrAt(2, 7), AttrWhite);
    EXPECT_EQ(attrAt(14, 7), AttrYellow);
    EXPECT_EQ(bytesAt(0, 6, 80), std::string(80, '#'));
    EXPECT_EQ(bytesAt(0, 23, 80), std::string(80, '#'));
}

TEST(SjisToCells, AgreesWithIconvOnEveryDoubleByteCode)
{
    iconv_t cd = iconv_open("EUC-JP", "SHIFT_JIS");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int compared = 0;
    for (unsigned s1 = 0x81; s1 <= 0xFC; ++s1) {
        if (!isSjisLead(static_cast<uint8_t>(s1)))
            continue;
        for (unsigned s2 = 0x40; s2 <= 0xFC; ++s2) {
            if (s2 == 0x7F)
                continue;
            char in[2] = {static_cast<char>(s1), static_cast<char>(s2)};
            char out[8];
            char* inp = in;
            char* outp = out;
            size_t inLeft = 2;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
                continue;
            auto e1 = static_cast<uint8_t>(out[0]);
            auto e2 = static_cast<uint8_t>(out[1]);
            if (sizeof out - outLeft != 2 || e1 < 0xA1)
                continue;  // not a JIS X 0208 character
            // The cell holds the JIS column in its high byte, the row less 20h in its low byte.
            uint16_t expected = static_cast<uint16_t>((e2 & 0x7F) << 8 | ((e1 & 0x7F) - 0x20));
            uint16_t cells[2];
            sjisToCells(static_cast<uint16_t>(s1 << 8 | s2), cells);
            ASSERT_EQ(cells[0], expected) << std::hex << s1 << s2;
            ++compared;
        }
    }
    iconv_close(cd);
    EXPECT_GT(compared, 6800);  // JIS X 0208 has 6879 characters
}

}  // namespace
