// SPDX-License-Identifier: GPL-3.0-or-later
// Cell codes to characters, and the width rule for terminals.
#include "platform/terminal/cellview.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

#include "platform/crt/overlay.h"
#include "platform/text/sjis.h"

namespace {

constexpr uint8_t AttrShown = 0x01;

// Right arm of the box characters U+2500-U+254B: 0 none, 1 light, 2 heavy.
// A ruled line drawn narrow in the left cell of its pair continues into the
// right cell with that arm.
constexpr char RightArm[] =
    "1200120012001212"
    "0000121200001211"
    "1222000000001122"
    "1122112211221122"
    "111121222122";

bool isBoxLine(char32_t ch) { return ch >= 0x2500 && ch <= 0x254B; }

// What the right cell of a pair shows when its character is drawn in the left cell alone. U+251C
// has a light right arm (entry 1Ch is '1'), so U+2500 follows it; U+2502 has none, so a space
// does.
char32_t rightColumnFill(char32_t ch)
{
    if (!isBoxLine(ch))
        return U' ';
    if (ch == U'┄' || ch == U'┅' || ch == U'┈' || ch == U'┉')
        return ch;  // dashed lines go on dashed
    // RightArm has 76 entries for U+2500-U+254B; the isBoxLine test above keeps the index within
    // them.
    switch (RightArm[ch - 0x2500]) {
    case '1': return U'─';
    case '2': return U'━';
    default: return U' ';
    }
}

// One-cell graphics on terminals that draw them two columns wide.
char32_t asciiFallback(char32_t ch)
{
    if (isBoxLine(ch)) {
        switch (ch) {
        case U'─': case U'━': case U'┄': case U'┅': case U'┈': case U'┉': return U'-';
        case U'│': case U'┃': case U'┆': case U'┇': case U'┊': case U'┋': return U'|';
        default: return U'+';
        }
    }
    // These come before the ranges below: U+2550 lies within U+2550-U+2570 and would otherwise
    // become '+' instead of '='.
    switch (ch) {
    case U'═': return U'=';
    case U'╱': return U'/';
    case U'╲': return U'\\';
    case U'╳': return U'X';
    case U'▔': return U'-';
    case U'▕': return U'|';
    case U'○': return U'o';
    case U'‾': return U'~';
    case U'«': return U'<';
    case U'»': return U'>';
    default: break;
    }
    if ((ch >= 0x2581 && ch <= 0x258F) || (ch >= 0x25E2 && ch <= 0x25E5))
        return U'#';
    if (ch >= 0x2550 && ch <= 0x2570)
        return U'+';
    // Anything else becomes '*', plain letters included, so the caller must first set aside what
    // alwaysNarrow accepts.
    return U'*';
}

// One-cell glyphs that every terminal draws one column wide.
bool alwaysNarrow(char32_t ch)
{
    return ch < 0x7F || (ch >= 0xFF61 && ch <= 0xFF9F) || ch == U'¥';
}

// Characters with no glyph: the user-defined rows (F040h-F9FCh), which CP932
// reads as private-use characters.
bool isPrivateUse(char32_t ch) { return ch >= 0xE000 && ch <= 0xF8FF; }

// The character of a double-byte cell code (the row low, j2 high; sjis.h).
char32_t doubleByteChar(uint16_t code)
{
    // Bit 7 marks the right half and is no part of the character. A code with no character gives
    // 0, as private use does, and viewCell shows either as Blank.
    uint16_t sjis = cellToSjis(static_cast<uint16_t>(code & 0xFF7F));
    char32_t ch = sjis == 0 ? 0 : sjisCodeToUnicode(sjis);
    return isPrivateUse(ch) ? 0 : ch;
}

// NEC rows 9-11 (JIS 2921h-2B7Eh): one cell each.
bool isHalfWidthRow(uint16_t code)
{
    unsigned row = code & 0x7F;
    return row >= 0x09 && row <= 0x0B;
}

bool shown(const uint16_t* attrs, int index) { return (attrs[index] & AttrShown) != 0; }

}  // namespace

// Sorts a code by its form: high byte 0 is a single-byte character, rows 9-11 are one cell each,
// and anything else is half of a pair. A pair counts only when both halves are there, shown and in
// one row, so the left and the right cell come to the same verdict.
CellView viewCell(const uint16_t* codes, const uint16_t* attrs, int index)
{
    constexpr CellView Blank{CellShape::Blank, 0};
    if (index < 0 || index >= MaxTextCells || !shown(attrs, index))
        return Blank;
    uint16_t code = codes[index];
    int col = index % TextColumns;
    if ((code >> 8) == 0) {
        char32_t ch = sjisByteToUnicode(static_cast<uint8_t>(code));
        return ch == 0 ? Blank : CellView{CellShape::Single, ch};
    }
    if (isHalfWidthRow(code)) {
        if (code & 0x80)
            return Blank;
        char32_t ch = necCodeToUnicode(cellToSjis(code));
        return ch == 0 ? Blank : CellView{CellShape::Single, ch};
    }
    // The right half is the left one's code with bit 7 set: JIS 2422h is 2204h on the left and
    // 2284h on the right.
    if (code & 0x80) {
        auto left = static_cast<uint16_t>(code & 0xFF7F);
        // At column 0 the cell before belongs to the row above, or lies outside the planes, so it
        // is never looked at.
        if (col == 0 || codes[index - 1] != left || !shown(attrs, index - 1))
            return Blank;
        char32_t ch = doubleByteChar(left);
        return ch == 0 ? Blank : CellView{CellShape::PairRight, ch};
    }
    auto right = static_cast<uint16_t>(code | 0x80);
    // In the last column the next cell would be in the row below, or past the end of the planes.
    if (col == TextColumns - 1 || codes[index + 1] != right || !shown(attrs, index + 1))
        return Blank;
    char32_t ch = doubleByteChar(code);
    return ch == 0 ? Blank : CellView{CellShape::PairLeft, ch};
}

// Control characters and ASCII are answered without the locale; wcwidth is asked about the rest.
int glyphColumns(char32_t ch)
{
    if (ch < 0x20 || ch == 0x7F)
        return 0;
    if (ch < 0x7F)
        return 1;
    // Made once and kept for the run, so the widths do not depend on the locale the program runs
    // in. Where C.UTF-8 cannot be had, every character from 80h up counts as one column, kanji
    // too.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr)
        return 1;
    // uselocale changes the calling thread only, and the previous locale is put back right after
    // the measurement.
    locale_t previous = uselocale(utf8);
    int w = wcwidth(static_cast<wchar_t>(ch));
    uselocale(previous);
    return w < 0 ? 0 : w;
}

// Fills all of out, going left to right. A PairLeft writes two cells at once, which stays within
// the row because viewCell never gives one in the last column.
void layoutRow(const uint16_t* codes, const uint16_t* attrs, int row, bool ambiguousWide,
               TermCell out[TextColumns])
{
    for (int col = 0; col < TextColumns; ++col) {
        int index = row * TextColumns + col;
        CellView v = viewCell(codes, attrs, index);
        auto attr = static_cast<uint8_t>(shown(attrs, index) ? attrs[index] & 0xFF : 0);
        TermCell blank{U' ', attr, TermKind::Narrow};
        switch (v.shape) {
        case CellShape::Blank:
        case CellShape::PairRight:  // reached only as an orphan; pairs are laid out whole
            out[col] = blank;
            break;
        case CellShape::Single: {
            char32_t ch = v.ch;
            // Replaced before it is measured: glyphColumns counts an ambiguous character as narrow
            // even though this terminal draws it wide.
            if (ambiguousWide && !alwaysNarrow(ch))
                ch = asciiFallback(ch);
            // A glyph that is not exactly one column wide would shift the rest of the row, so a
            // blank with the same attribute stands in.
            out[col] = glyphColumns(ch) == 1 ? TermCell{ch, attr, TermKind::Narrow} : blank;
            break;
        }
        case CellShape::PairLeft: {
            int w = glyphColumns(v.ch);
            auto rightAttr = static_cast<uint8_t>(attrs[index + 1] & 0xFF);
            // One glyph spans both columns, so the covered cell takes the left cell's attribute;
            // where the halves are drawn separately below, the right one keeps its own.
            if (w == 2) {
                out[col] = TermCell{v.ch, attr, TermKind::Wide};
                out[col + 1] = TermCell{0, attr, TermKind::Covered};
            } else if (w == 1 && ambiguousWide) {
                out[col] = TermCell{v.ch, attr, TermKind::Overlay};
                out[col + 1] = TermCell{0, attr, TermKind::Covered};
            } else if (w == 1) {
                out[col] = TermCell{v.ch, attr, TermKind::Narrow};
                out[col + 1] = TermCell{rightColumnFill(v.ch), rightAttr, TermKind::Narrow};
            } else {
                // A character with no width still holds its two columns, as two spaces.
                out[col] = blank;
                out[col + 1] = TermCell{U' ', rightAttr, TermKind::Narrow};
            }
            // The right half is already written; visiting it would overwrite it with a blank.
            ++col;
            break;
        }
        }
    }
}

std::string rowText(const TermCell cells[TextColumns])
{
    std::string text;
    for (int col = 0; col < TextColumns; ++col) {
        // A covered cell has no character of its own, so a row with wide glyphs yields fewer
        // characters than TextColumns.
        if (cells[col].kind != TermKind::Covered)
            appendUtf8(text, cells[col].ch);
    }
    return text;
}

std::string overlayLineText(int n)
{
    const OverlayLine& l = overlayNow().rows[n];
    uint16_t codes[TextColumns], attrs[TextColumns];
    for (int c = 0; c < TextColumns; ++c) {
        // The line's codes and attributes are indexed by screen column, not from first. Cells
        // outside the span get attribute 0 and so come out as spaces.
        bool in = c >= l.first && c < l.first + l.count;
        codes[c] = in ? l.codes[c] : 0x20;
        attrs[c] = in ? l.attrs[c] : 0;
    }
    TermCell cells[TextColumns];
    // The arrays hold a single row, hence row 0. A pair cut by an end of the span has lost its
    // partner and comes out blank.
    layoutRow(codes, attrs, 0, false, cells);
    std::string s = rowText(cells);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
