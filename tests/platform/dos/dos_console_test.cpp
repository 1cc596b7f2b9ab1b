// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output (handle 1) is the console: text in the planes at the
// console cursor, one row down per line feed, the screen scrolling at the end.
#include "lib/broken_leads.h"
#include "platform/dos/dos_testing.h"
#include "platform/crt/crt.h"

namespace {

TEST(DosConsole, TextGoesToTheConsoleCursor)
{
    crtClearText(' ', 0xE1);
    setConCursor(5, 3);
    const char text[] = "AB\n何";
    EXPECT_EQ(dosWrite(1, text, sizeof text - 1), static_cast<int>(sizeof text - 1));
    EXPECT_EQ(vramGetChar(3 * 80 + 5), 'A');
    EXPECT_EQ(vramGetChar(3 * 80 + 6), 'B');
    EXPECT_EQ(vramGetChar(4 * 80 + 0), 0x3F12);  // JIS 323Fh, left half
    EXPECT_EQ(vramGetChar(4 * 80 + 1), 0x3F92);  // right half
    EXPECT_EQ(vramGetAttr(4 * 80 + 1) & 0xFF, 0xE1);
    EXPECT_EQ(conCursorColumn(), 2);
    EXPECT_EQ(conCursorRow(), 4);
}

TEST(DosConsole, ALineFeedOnTheLastRowScrolls)
{
    crtClearText(' ', 0xE1);
    vramPutChar(80, 'T');  // row 1
    setConCursor(0, 24);
    EXPECT_EQ(dosWrite(1, "last\r\nnew", 9), 9);
    EXPECT_EQ(vramGetChar(0), 'T');
    EXPECT_EQ(vramGetChar(23 * 80), 'l');
    EXPECT_EQ(vramGetChar(24 * 80), 'n');
    EXPECT_EQ(vramGetChar(24 * 80 + 3), ' ');
}

// A broken lead byte is one cell of its own (its single-byte code): the
// text written at once fills the planes as the lead byte written alone and
// then the rest.
TEST(DosConsole, ABrokenLeadByteIsOneCellAndTheNextByteItsOwn)
{
    auto planesAfter = [](const std::vector<std::string>& writes) {
        crtClearText(' ', 0xE1);
        setConCursor(78, 3);
        for (const std::string& w : writes)
            dosWrite(1, w.data(), static_cast<unsigned>(w.size()));
        std::vector<uint16_t> cells(TextCellCount);
        vramSaveChars(cells.data());
        cells.push_back(conCursorColumn());
        cells.push_back(conCursorRow());
        return cells;
    };
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        std::string text = withBrokenLead(c, "", "AB");
        EXPECT_EQ(planesAfter({text}), planesAfter({text.substr(0, 1), text.substr(1)}));
        EXPECT_EQ(planesAfter({text})[3 * 80 + 78], 0x88);
    }
}

}  // namespace
