// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/helpers.h"
#include "platform/terminal/cellview.h"
#include "platform/text/sjis.h"

namespace {

struct Planes {
    uint16_t codes[TextCellCount];
    uint16_t attrs[TextCellCount];
    Planes()
    {
        for (int i = 0; i < TextCellCount; ++i) {
            codes[i] = ' ';
            attrs[i] = 0xE1E1;
        }
    }
    // A Shift-JIS double-byte character as the cell pair of the text screen.
    int pair(int col, int row, uint16_t sjis)
    {
        uint16_t cells[2];
        int width = sjisToCells(sjis, cells);
        for (int k = 0; k < width; ++k)
            codes[row * 80 + col + k] = cells[k];
        return col + width;
    }
    std::string text(int row, bool wide = false)
    {
        TermCell cells[TextColumns];
        layoutRow(codes, attrs, row, wide, cells);
        return rowText(cells);
    }
    // Terminal columns the laid-out row takes (narrow-ambiguous terminal).
    int columns(int row)
    {
        TermCell cells[TextColumns];
        layoutRow(codes, attrs, row, false, cells);
        int n = 0;
        for (const TermCell& c : cells) {
            if (c.kind == TermKind::Covered)
                continue;
            n += glyphColumns(c.ch);
        }
        return n;
    }
};

}  // namespace

TEST(CellView, MainFrameRuledLinesFillBothCells)
{
    Planes p;
    int col = p.pair(0, 0, 0x86B1);  // ┏
    while (col < 78)
        col = p.pair(col, 0, 0x86A3);  // ━
    p.pair(78, 0, 0x86B5);  // ┓
    p.pair(0, 1, 0x86A5);   // ┃
    p.pair(78, 1, 0x86A5);
    EXPECT_EQ(p.text(0), utf8(u8"┏━") + [] { std::string s; for (int i = 0; i < 38; ++i) s += utf8(u8"━━"); return s; }() + utf8(u8"┓ "));
    EXPECT_EQ(p.text(1), utf8(u8"┃ ") + std::string(76, ' ') + utf8(u8"┃ "));
    EXPECT_EQ(p.columns(0), 80);
}

TEST(CellView, AmbiguousWideAndHalfWidthCharactersKeepTheirColumns)
{
    Planes p;
    int col = p.pair(0, 5, 0x8163);  // … (ambiguous width): the next cell padded
    col = p.pair(col, 5, 0x8ABF);    // 漢 (wide)
    p.codes[5 * 80 + col++] = 0xB1;  // ｱ
    col = p.pair(col, 5, 0x8540);    // NEC half-width !
    p.codes[5 * 80 + col++] = 0x95;  // ─ one cell
    p.codes[5 * 80 + col] = 'A';
    EXPECT_EQ(p.text(5), utf8(u8"… 漢ｱ!─A") + std::string(72, ' '));
    EXPECT_EQ(p.columns(5), 80);

    TermCell cells[TextColumns];
    layoutRow(p.codes, p.attrs, 5, true, cells);
    EXPECT_EQ(cells[0].kind, TermKind::Overlay);  // drawn wide over two spaces
    EXPECT_EQ(cells[1].kind, TermKind::Covered);
    EXPECT_EQ(cells[2].kind, TermKind::Wide);
    EXPECT_EQ(cells[3].kind, TermKind::Covered);
    EXPECT_EQ(cells[4].ch, U'ｱ');
    EXPECT_EQ(cells[6].ch, U'-');  // one-cell graphics fall back to ASCII
}

TEST(CellView, EveryDoubleByteCodeTakesItsTwoColumns)
{
    for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
            Planes p;
            uint16_t left = static_cast<uint16_t>(j2 << 8 | (j1 - 0x20));
            p.codes[10] = left;
            if (j1 < 0x29 || j1 > 0x2B)
                p.codes[11] = left | 0x80;
            ASSERT_EQ(p.columns(0), 80) << std::hex << j1 << j2;
        }
    }
}

// Every double-byte character of CP932 (the NEC row 13 and both IBM
// extension blocks included) is shown as itself from its cells; the
// user-defined rows F0h-F9h, which have no glyph, show blank.
TEST(CellView, EveryCp932CharacterShowsAsItself)
{
    int shown = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isSjisLead(uint8_t(lead)) || lead == 0x85 || lead == 0x86)
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            auto code = static_cast<uint16_t>(lead << 8 | trail);
            char32_t ch = isSjisTrail(uint8_t(trail)) ? sjisCodeToUnicode(code) : 0;
            if (ch == 0)
                continue;
            Planes p;
            p.pair(10, 0, code);
            CellView v = viewCell(p.codes, p.attrs, 10);
            bool userDefined = lead >= 0xF0 && lead <= 0xF9;
            ASSERT_EQ(v.shape, userDefined ? CellShape::Blank : CellShape::PairLeft) << std::hex << code;
            ASSERT_EQ(v.ch, userDefined ? 0 : ch) << std::hex << code;
            shown += userDefined ? 0 : 1;
        }
    }
    EXPECT_EQ(shown, 7724);  // JIS X 0208 6879, NEC row 13 83, NEC-selected IBM 374, IBM 388
    Planes p;
    int col = p.pair(0, 1, 0xFBFC);  // 髙 (IBM)
    col = p.pair(col, 1, 0x8BB4);    // 橋
    col = p.pair(col, 1, 0xEEEF);    // ⅰ (NEC-selected IBM): ambiguous width, padded
    EXPECT_EQ(p.text(1), utf8(u8"髙橋ⅰ ") + std::string(74, ' '));
    EXPECT_EQ(p.columns(1), 80);
}

TEST(CellView, BrokenPairsHiddenCellsAndControlCodesShowBlank)
{
    Planes p;
    p.pair(0, 2, 0x8ABF);
    p.codes[2 * 80 + 0] = 'x';          // left half overwritten: the right half is an orphan
    p.pair(10, 2, 0x8ABF);
    p.codes[2 * 80 + 11] = 'y';         // right half overwritten
    p.pair(20, 2, 0x8ABF);
    p.attrs[2 * 80 + 21] = 0;           // half not shown
    p.codes[2 * 80 + 30] = 0x07;        // control codes never reach the terminal
    p.codes[2 * 80 + 31] = 0x1B;
    p.codes[2 * 80 + 32] = 0x7F;
    p.codes[2 * 80 + 33] = 'z';
    p.attrs[2 * 80 + 33] = 0x00;        // not shown
    p.pair(79, 2, 0x8ABF);              // right half would be at 0,3
    std::string expect = "x " + std::string(8, ' ') + " y" + std::string(68, ' ');
    EXPECT_EQ(p.text(2), expect);
    EXPECT_EQ(viewCell(p.codes, p.attrs, 2 * 80 + 1).shape, CellShape::Blank);
    EXPECT_EQ(viewCell(p.codes, p.attrs, 3 * 80 + 0).shape, CellShape::Blank);
    TermCell cells[TextColumns];
    layoutRow(p.codes, p.attrs, 2, false, cells);
    EXPECT_EQ(cells[33].attr, 0);
    EXPECT_EQ(cells[30].attr, 0xE1);
}

TEST(CellView, CellShapes)
{
    Planes p;
    p.pair(0, 0, 0x86A3);
    EXPECT_EQ(viewCell(p.codes, p.attrs, 0).shape, CellShape::PairLeft);
    EXPECT_EQ(viewCell(p.codes, p.attrs, 0).ch, U'━');
    EXPECT_EQ(viewCell(p.codes, p.attrs, 1).shape, CellShape::PairRight);
    p.codes[2] = 0xF1;  // 円: one cell on the PC-98, wide elsewhere
    EXPECT_EQ(viewCell(p.codes, p.attrs, 2).shape, CellShape::Blank);
    p.codes[3] = 0x21 << 8 | 0x89;  // a NEC half-width code with the right-half bit: no such cell
    EXPECT_EQ(viewCell(p.codes, p.attrs, 3).shape, CellShape::Blank);
}
