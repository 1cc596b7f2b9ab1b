// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal output from a shadow of the screen: changed cells only, in runs
// left to right, with the shortest cursor moves and rendition changes.
#include "platform/terminal/termout.h"

#include <algorithm>

#include "platform/text/sjis.h"

namespace {

// Unchanged cells up to this many between two changed runs are written
// again rather than jumped over (a jump costs 4 to 8 bytes).
constexpr int MergeGap = 3;

constexpr int AnsiColour[8] = {0, 4, 1, 5, 2, 6, 3, 7};  // PC-98 colour number to ECMA-48

// The look of a laid-out cell: a space that is not reversed or underlined
// shows only the background, whatever its colour.
uint8_t lookOf(const TermCell& c)
{
    if ((c.attr & 0x01) == 0)
        return 0;
    if (c.ch == U' ' && (c.attr & 0x0C) == 0)
        return 0;
    return c.attr;
}

ShownCell wanted(const TermCell& c)
{
    switch (c.kind) {
    case TermKind::Covered: return ShownCell{0, 0, 0};
    case TermKind::Wide:
    case TermKind::Overlay: return ShownCell{c.ch, lookOf(c), 2};
    case TermKind::Narrow: break;
    }
    return ShownCell{c.ch, lookOf(c), 1};
}

Rendition renditionOf(const TermOut& t, uint8_t look)
{
    Rendition r;
    int colour = look >> 5;
    r.fg = t.colours ? colour : -1;
    r.bg = t.colours;
    r.bold = !t.brightColours && colour != 0;
    r.blink = (look & 0x02) != 0;
    r.reverse = (look & 0x04) != 0;
    r.underline = (look & 0x08) != 0;
    return r;
}

void addParam(std::string& p, const char* value)
{
    if (!p.empty())
        p += ';';
    p += value;
}

void setRendition(TermOut& t, const Rendition& want, std::string& out)
{
    Rendition have = t.rendition;
    std::string p;
    if (!t.renditionKnown) {
        p = "0";
        have = Rendition{};
    }
    if (want.fg != have.fg && want.fg >= 0) {
        int code = (t.brightColours && want.fg != 0 ? 90 : 30) + AnsiColour[want.fg];
        addParam(p, std::to_string(code).c_str());
    }
    if (want.bg && !have.bg)
        addParam(p, "40");
    if (want.bold != have.bold)
        addParam(p, want.bold ? "1" : "22");
    if (want.blink != have.blink)
        addParam(p, want.blink ? "5" : "25");
    if (want.reverse != have.reverse)
        addParam(p, want.reverse ? "7" : "27");
    if (want.underline != have.underline)
        addParam(p, want.underline ? "4" : "24");
    if (!p.empty())
        out += "\x1b[" + p + "m";
    t.rendition = want;
    t.renditionKnown = true;
}

// A blank needs only the black background, not reversed, not underlined.
void renditionFor(TermOut& t, uint8_t look, std::string& out)
{
    if (look != 0) {
        setRendition(t, renditionOf(t, look), out);
        return;
    }
    if (t.renditionKnown && t.rendition.bg == t.colours && !t.rendition.reverse && !t.rendition.underline)
        return;
    Rendition want = t.renditionKnown ? t.rendition : Rendition{};
    want.bg = t.colours;
    want.reverse = false;
    want.underline = false;
    setRendition(t, want, out);
}

std::string cup(int row, int col)
{
    if (col == 0)
        return "\x1b[" + std::to_string(row + 1) + "H";
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::string forward(int n)
{
    if (n <= 0)
        return std::string();
    return n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
}

}  // namespace

void termOutCleared(TermOut& t, bool blanksKnown)
{
    ShownCell cell = blanksKnown ? ShownCell{U' ', 0, 1} : ShownCell{};
    t.shown.assign(static_cast<size_t>(std::max(TextRows, t.rows)) * TextColumns, cell);
    t.curRow = 0;
    t.curCol = 0;
    t.renditionKnown = false;
}

void termOutBlankRendition(TermOut& t)
{
    t.rendition = Rendition{};
    t.rendition.bg = t.colours;
    t.renditionKnown = true;
}

void termOutMove(TermOut& t, int row, int col, std::string& out, bool printing)
{
    if (t.curRow == row && t.curCol == col)
        return;
    if (printing && t.wrapsAtMargin && t.cols == TextColumns && t.curCol == TextColumns && row == t.curRow + 1 &&
        col == 0 && row < t.rows) {
        t.curRow = row;
        t.curCol = 0;
        return;
    }
    std::string best = cup(row, col);
    if (t.curRow >= 0 && t.curCol >= 0) {
        std::string way;
        if (row == t.curRow && col > t.curCol && t.curCol < TextColumns)
            way = forward(col - t.curCol);
        else if (row == t.curRow)
            way = "\r" + forward(col);
        else if (row == t.curRow + 1 && row < t.rows)
            way = "\r\n" + forward(col);  // LF below the last row would scroll: never used there
        if (!way.empty() && way.size() < best.size())
            best = way;
    }
    out += best;
    t.curRow = row;
    t.curCol = col;
}

// The changed cells of a row up to lastCol, in runs left to right: unchanged
// gaps of up to MergeGap cells between two runs are written again.
static void writeRuns(TermOut& t, int termRow, const ShownCell want[TextColumns],
                      const bool changed[TextColumns], int lastCol, ShownCell* shown, std::string& out)
{
    int c = 0;
    while (c <= lastCol) {
        if (!changed[c]) {
            ++c;
            continue;
        }
        int end = c;  // one past the run, unchanged gaps of up to MergeGap known cells included
        for (;;) {
            while (end <= lastCol && changed[end])
                ++end;
            int gap = end;
            while (gap <= lastCol && !changed[gap] && gap - end < MergeGap + 1)
                ++gap;
            if (gap <= lastCol && changed[gap] && gap - end <= MergeGap) {
                end = gap;
                continue;
            }
            break;
        }
        termOutMove(t, termRow, c, out, want[c].width == 1 || (want[c].width == 2 && c + 1 <= lastCol));
        for (int k = c; k < end; ++k) {
            if (want[k].width == 0)
                continue;
            if (want[k].width == 2 && k + 1 > lastCol)
                break;
            renditionFor(t, want[k].look, out);
            appendUtf8(out, want[k].ch);
            shown[k] = want[k];
            if (want[k].width == 2)
                shown[k + 1] = want[k + 1];
            t.curCol += want[k].width;
        }
        c = end;
    }
}

void termOutRow(TermOut& t, int termRow, const TermCell cells[TextColumns], std::string& out)
{
    if (termRow < 0 || termRow >= t.rows || static_cast<size_t>(termRow + 1) * TextColumns > t.shown.size())
        return;
    ShownCell* shown = &t.shown[static_cast<size_t>(termRow) * TextColumns];
    ShownCell want[TextColumns];
    bool changed[TextColumns];
    for (int c = 0; c < TextColumns; ++c) {
        want[c] = wanted(cells[c]);
        changed[c] = !(want[c] == shown[c]) || (shown[c].ch == 0 && shown[c].width == 1);
    }
    // A wide character is written whole: a change in either column rewrites
    // both, old or new, and what an old wide one covered.
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = TextColumns - 1; c > 0; --c) {
            if (changed[c] && (want[c].width == 0 || shown[c].width == 0))
                changed[c - 1] = true;
        }
        for (int c = 0; c + 1 < TextColumns; ++c) {
            if (changed[c] && (want[c].width == 2 || shown[c].width == 2))
                changed[c + 1] = true;
        }
    }
    int lastCol = TextColumns - 1;
    if (!t.lastCellSafe && termRow == t.rows - 1 && t.cols == TextColumns)
        lastCol = TextColumns - 2;  // the bottom-right cell would scroll the terminal
    // Blanks from blankFrom to the end of the row: where erasing them is
    // shorter than writing them, the changed ones among them are erased.
    int blankFrom = TextColumns;
    while (blankFrom > 0 && want[blankFrom - 1] == ShownCell{U' ', 0, 1})
        --blankFrom;
    if (!t.eraseLine.empty() && t.cols == TextColumns) {
        int first = blankFrom, last = -1;
        for (int k = blankFrom; k < TextColumns; ++k) {
            if (changed[k]) {
                first = last < 0 ? k : first;
                last = k;
            }
        }
        if (last >= 0 && last - first + 1 > static_cast<int>(t.eraseLine.size())) {
            std::fill(changed + first, changed + TextColumns, false);
            writeRuns(t, termRow, want, changed, lastCol, shown, out);
            termOutMove(t, termRow, first, out);
            renditionFor(t, 0, out);
            out += t.eraseLine;
            std::fill(shown + first, shown + TextColumns, ShownCell{U' ', 0, 1});
            return;
        }
    }
    writeRuns(t, termRow, want, changed, lastCol, shown, out);
}
