// SPDX-License-Identifier: GPL-3.0-or-later
// List lines, pages, cursor motion and the date and time texts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "docs/listing.h"
#include "docs/rows.h"
#include "screen/cells.h"
#include "screen/keys.h"

namespace {

std::string titleCells(int row)
{
    return bytesAt(17, row, 60);
}

class ListLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.list.archiveMode = 0;
        ctx.list.currentTop = &ctx.list.dir.top;
        releaseCatalogue(&ctx.list.dir);
        clearScreen(' ', AttrWhite);
    }
    void TearDown() override { releaseCatalogue(&ctx.list.dir); }
    ProgramContext ctx;
    void add(int16_t kind, const char* name, const char* title, uint8_t attrib = 0x20)
    {
        appendRow(&ctx.list.dir, makeRow(kind, name, title, attrib));
    }
};

TEST_F(ListLines, NamesArePaddedAroundTheDot)
{
    struct Case {
        const char* name;
        uint8_t attrib;
        const char* shown;
    };
    const Case cases[] = {
        {"..", 0x10, "..          "},
        {"OLD.JSW", 0x10, "OLD.JSW     "},  // a directory is shown as found
        {"A.B", 0x20, "A       .B  "},
        {"REPORT.JSW", 0x20, "REPORT  .JSW"},
        {"12345678.JAC", 0x21, "12345678.JAC"},
    };
    for (const Case& c : cases) {
        releaseCatalogue(&ctx.list.dir);
        add(KindIchitaro, c.name, "");
        ctx.list.dir.entries[0]->attrib = c.attrib;
        drawListLine(ctx.list.dir.entries, 0, 0, AttrWhite, 9);
        EXPECT_EQ(bytesAt(2, 9, 12), c.shown) << c.name;
        EXPECT_STREQ(ctx.list.dir.entries[0]->name, c.name) << "the row keeps its name";
    }
}

TEST_F(ListLines, TitleIsPaddedToSixtyCellsAndHighlightAddsReverse)
{
    putText(77, 9, "|||", AttrCyan);
    add(KindIchitaro, "REPORT.JSW", "abc");
    drawListLine(ctx.list.dir.entries, 0, 1, AttrYellow, 9);
    EXPECT_EQ(titleCells(9), "abc" + std::string(57, ' '));
    EXPECT_EQ(attrAt(2, 9), AttrYellow | AttrReverseBit);
    EXPECT_EQ(attrAt(76, 9), AttrYellow | AttrReverseBit);
    EXPECT_EQ(bytesAt(77, 9, 3), "|||");
    EXPECT_EQ(attrAt(14, 9), AttrWhite) << "columns 14-16 are not touched";
}

TEST_F(ListLines, LongHanakoTitleIsNeverCutInsideACharacter)
{
    const std::string a58(58, 'a');
    const std::string a59(59, 'a');
    struct Case {
        int16_t kind;
        std::string title;
        int bytesShown;  // of the title; the rest of the 60 cells is blank
    };
    const Case cases[] = {
        // bytes 59-60 are one character: 59 bytes and a space
        {KindHanako, a59 + "漢bbb", 59},
        // bytes 58-59 are one character whose second byte lies in the lead range (亜 889Fh)
        {KindHanako, a58 + "亜bbbb", 60},
        {KindHanako, std::string(64, 'c'), 60},
        // 60 bytes of an Ichitaro title, the last character at bytes 58-59
        {KindIchitaro, a58 + "漢", 60},
    };
    for (const Case& c : cases) {
        releaseCatalogue(&ctx.list.dir);
        clearScreen(' ', AttrWhite);
        add(c.kind, c.kind == KindHanako ? "FIG.JSH" : "DOC.JSW", c.title.c_str());
        drawListLine(ctx.list.dir.entries, 0, 0, AttrWhite, 9);
        std::string expected = c.title.substr(0, c.bytesShown);
        expected.resize(60, ' ');
        putText(17, 11, expected.c_str(), AttrWhite);
        for (int col = 17; col < 77; ++col)
            EXPECT_EQ(codeAt(col, 9), codeAt(col, 11)) << c.title.size() << " bytes, column " << col;
    }
}

TEST_F(ListLines, DrawPageClearsAndDrawsTheRowsOfThePage)
{
    putText(2, 7, "############", AttrWhite);
    EXPECT_EQ(drawPage(ctx.list.dir.entries, 0, 0), 1);
    EXPECT_EQ(bytesAt(2, 7, 12), std::string(12, ' '));

    fillCatalogue(&ctx.list.dir, 20, "T");
    ctx.list.dir.entries[17]->mark = 1;
    ctx.list.dir.entries[18]->mark = 2;
    putText(17, 12, "stale", AttrWhite);
    EXPECT_EQ(drawPage(ctx.list.dir.entries, 16, 20), 0);
    EXPECT_EQ(bytesAt(2, 7, 12), "F016    .JSW");
    EXPECT_EQ(titleCells(10).substr(0, 4), "T019");
    EXPECT_EQ(attrAt(2, 7), AttrWhite) << "no highlight";
    EXPECT_EQ(attrAt(2, 8), AttrYellow) << "source mark";
    EXPECT_EQ(attrAt(2, 9), AttrGreen) << "target mark";
    EXPECT_EQ(titleCells(12), std::string(60, ' '));
}

struct Motion {
    const char* what;
    int count;
    int cursor, row;
    uint16_t key;
    int wantCursor, wantRow, wantPageNo;
    bool redrawn;
    bool oldLinePlain;  // the old cursor line is drawn again without highlight
};

void PrintTo(const Motion& m, std::ostream* os)
{
    *os << m.what;
}

class CursorMotion : public ListLines, public ::testing::WithParamInterface<Motion> {};

TEST_P(CursorMotion, MovesAndRedrawsAsTheKeySays)
{
    const Motion& m = GetParam();
    fillCatalogue(&ctx.list.dir, m.count, "T");
    ctx.list.dir.entries[m.cursor]->mark = 1;  // the old line is redrawn in its mark colour
    int page = m.cursor / 16;
    ctx.list.dir.top = static_cast<int16_t>(16 * page);
    ctx.list.dir.pageNo = static_cast<int16_t>(page + 1);
    drawPage(ctx.list.dir.entries, ctx.list.dir.top, m.count);
    drawListLine(ctx.list.dir.entries, m.cursor, 1, AttrYellow, 7 + m.row);
    for (int i = 0; i < m.count; ++i)
        replaceTitle(ctx.list.dir.entries[i], "X");  // what a redraw would now show

    int16_t cursor = static_cast<int16_t>(m.cursor);
    int16_t row = static_cast<int16_t>(m.row);
    moveCursor(ctx.list, ctx.list.dir.entries, &cursor, &row, m.key, m.count);

    EXPECT_EQ(cursor, m.wantCursor);
    EXPECT_EQ(row, m.wantRow);
    EXPECT_EQ(cursor, ctx.list.dir.top + row) << "cursor = top + row";
    EXPECT_EQ(ctx.list.dir.pageNo, m.wantPageNo);
    bool redrawn = false;
    for (int r = 7; r <= 22; ++r)
        if (r != 7 + m.row && titleCells(r)[0] == 'X')
            redrawn = true;
    EXPECT_EQ(redrawn, m.redrawn);
    if (!m.redrawn) {
        EXPECT_EQ(attrAt(2, 7 + m.row), m.oldLinePlain ? AttrYellow : (AttrYellow | AttrReverseBit));
        EXPECT_EQ(titleCells(7 + m.row)[0], m.oldLinePlain ? 'X' : 'T');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CursorMotion,
    ::testing::Values(
        Motion{"down on the last line of a single page", 16, 15, 15, KeyDown, 15, 15, 1, false, false},
        Motion{"roll down on the only page", 16, 3, 3, KeyRollDown, 15, 15, 1, false, true},
        Motion{"down from line 15 to a page of one", 17, 15, 15, KeyDown, 16, 0, 2, true, false},
        Motion{"up from the top of page 2", 17, 16, 0, KeyUp, 15, 15, 1, true, false},
        Motion{"roll up on the first page", 40, 9, 9, KeyRollUp, 0, 0, 1, false, true},
        Motion{"left on the first page", 40, 9, 9, KeyLeft, 0, 0, 1, false, true},
        Motion{"roll down on the last page", 40, 32, 0, KeyRollDown, 39, 7, 3, false, true},
        Motion{"right on the last page", 40, 35, 3, KeyRight, 39, 7, 3, false, true},
        Motion{"home on the first page", 40, 5, 5, KeyHome, 0, 0, 1, false, true},
        Motion{"home on the last page", 40, 35, 3, KeyHome, 0, 0, 1, true, false},
        Motion{"roll up from page 2", 40, 20, 4, KeyRollUp, 0, 0, 1, true, false},
        Motion{"left from page 3", 40, 36, 4, KeyLeft, 16, 0, 2, true, false},
        Motion{"roll down from page 1", 40, 3, 3, KeyRollDown, 16, 0, 2, true, false},
        Motion{"right from page 2", 40, 20, 4, KeyRight, 32, 0, 3, true, false},
        Motion{"up within the page", 40, 5, 5, KeyUp, 4, 4, 1, false, true},
        Motion{"down within the page", 40, 5, 5, KeyDown, 6, 6, 1, false, true},
        Motion{"up on the first row", 40, 0, 0, KeyUp, 0, 0, 1, false, false},
        Motion{"down on the last row", 40, 39, 7, KeyDown, 39, 7, 3, false, false}),
    [](const ::testing::TestParamInfo<Motion>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(ListLines, ArchiveViewMovesTheArchivePageNumber)
{
    fillCatalogue(&ctx.list.archive, 17, "T");
    ctx.list.archiveMode = 1;
    ctx.list.currentTop = &ctx.list.archive.top;
    ctx.list.archive.top = 0;
    ctx.list.archive.pageNo = 1;
    ctx.list.dir.pageNo = 5;
    ctx.list.dir.top = 64;
    int16_t cursor = 15;
    int16_t row = 15;
    moveCursor(ctx.list, ctx.list.archive.entries, &cursor, &row, KeyDown, 17);
    EXPECT_EQ(ctx.list.archive.pageNo, 2);
    EXPECT_EQ(ctx.list.archive.top, 16);
    EXPECT_EQ(ctx.list.dir.pageNo, 5);
    EXPECT_EQ(ctx.list.dir.top, 64);
    releaseCatalogue(&ctx.list.archive);
}

TEST(ListTexts, MarkColours)
{
    EXPECT_EQ(markAttr(0), AttrWhite);
    EXPECT_EQ(markAttr(1), AttrYellow);
    EXPECT_EQ(markAttr(2), AttrGreen);
    EXPECT_EQ(markAttr(3), AttrWhite);
}

TEST(ListTexts, DatesAndTimes)
{
    auto dosDate = [](int year, int month, int day) {
        return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
    };
    auto dosTime = [](int hour, int minute, int second) {
        return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
    };
    struct DateCase {
        uint16_t date;
        const char* text;
    };
    const DateCase dates[] = {
        {dosDate(1993, 4, 8), "93-04-08"},
        {dosDate(2001, 1, 1), "01-01-01"},
        {dosDate(1980, 1, 1), "80-01-01"},
        {dosDate(2099, 12, 31), "99-12-31"},
        {dosDate(2107, 12, 31), "07-12-31"},
    };
    char buffer[16];
    for (const DateCase& c : dates)
        EXPECT_STREQ(formatDate(c.date, buffer), c.text);

    struct TimeCase {
        uint16_t time;
        const char* text;
    };
    const TimeCase times[] = {
        {dosTime(0, 30, 0), "00:30 AM"},  {dosTime(12, 0, 0), "00:00 PM"}, {dosTime(13, 5, 58), "01:05 PM"},
        {dosTime(23, 59, 0), "11:59 PM"}, {dosTime(11, 59, 0), "11:59 AM"},
    };
    for (const TimeCase& c : times)
        EXPECT_STREQ(formatTime(c.time, buffer), c.text);
}

}  // namespace

// The information line: a shorter text after a longer one leaves nothing of
// it, and a size always takes its seven cells.
TEST_F(ListLines, InfoLineIsWholeAfterALongerOne)
{
    struct Case {
        uint32_t size;
        const char* shown;
    };
    const Case cases[] = {
        {12345678u, "  12056K"}, {0xFFFFFFFFu, " >=4096M"}, {3000000000u, "   2861M"}, {256u, "     256"},
    };
    add(KindIchitaro, "LONGNAME.JSW", "");
    add(KindIchitaro, "A.JSW", "");
    for (const Case& c : cases) {
        ctx.list.dir.entries[0]->size = c.size;
        ctx.list.dir.entries[0]->time = 0x6000;  // 12:00 PM
        showInfo(ctx, ctx.list.dir.entries, 0, ctx.list.dir.count);
        EXPECT_EQ(bytesAt(9 + 15, 3, 8), c.shown) << c.size;
        ctx.list.dir.entries[1]->size = 1;
        showInfo(ctx, ctx.list.dir.entries, 1, ctx.list.dir.count);
        std::string line = bytesAt(9, 3, 55);
        EXPECT_EQ(line.find_last_not_of(' '), std::string("A.JSW                 1  80-01-01   00:00 AM").size() - 1)
            << line;
    }
}
