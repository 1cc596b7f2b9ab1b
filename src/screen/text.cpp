// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 text screen: CRT services, cell and text drawing with the
// double-width repairs, boxes and the list area blanking.
#include "screen/text.h"

#include <cstring>

#include "platform/crt/crt.h"
#include "platform/text/sjis.h"

namespace {

bool isRightHalf(CellCode code)
{
    return (code & 0xFF00) != 0 && (code & 0x0080) != 0;
}

}  // namespace

// Writes `width` (0-80) spaces in E1h from (col, row).
void blankSpan(int col, int row, int width)
{
    if (width <= 0)
        return;
    if (width > TextColumns)
        width = TextColumns;
    char spaces[TextColumns + 1];
    std::memset(spaces, ' ', static_cast<size_t>(width));
    spaces[width] = '\0';
    putText(col, row, spaces, AttrWhite);
}

void setTextMode(uint8_t mode)
{
    crtSetMode(mode);
}

void showCursor()
{
    crtCursorOn();
}

void hideCursor()
{
    crtCursorOff();
}

void setCursorPos(int col, int row)
{
    crtSetCursorAddress(col, row);
}

void setCursorShape(int top, int bottom)
{
    gdcSetCursorForm(top, bottom);
}

void clearScreen(uint8_t ch, TextAttr attr)
{
    crtClearText(ch, attr);
}

void putCell(int col, int row, CellCode code, TextAttr attr)
{
    int index = row * TextColumns + col;
    // Overwriting either half of a double-width character blanks the other
    // half; the other half keeps its attribute.
    if (isRightHalf(vramGetChar(index)))
        vramPutChar(index - 1, 0x0020);
    vramPutChar(index, code);
    if (isRightHalf(vramGetChar(index + 1)))
        vramPutChar(index + 1, 0x0020);
    vramPutAttr(index, static_cast<uint16_t>(attr * 0x0101));

    // The console driver's cursor follows every cell written.
    int conCol = conCursorColumn() + 1;
    int conRow = conCursorRow();
    if (conCol >= TextColumns) {
        conCol = 0;
        conRow = conRow >= crtRows() - 1 ? 0 : conRow + 1;
    }
    setConCursor(static_cast<uint8_t>(conCol), static_cast<uint8_t>(conRow));
}

// A broken lead byte (one with no trail byte after it, the NUL included:
// the stepping rule of sjis.h) is drawn as one space and counted as one
// cell; the byte after it is a character of its own, and the NUL is never
// passed.
void putText(int col, int row, const char* text, TextAttr attr)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        if (sjisCharLength(p) == 1) {
            putCell(col++, row, isSjisLead(*p) ? 0x0020 : *p, attr);
            ++p;
            continue;
        }
        CellCode cells[2];
        int width = sjisToCells(static_cast<uint16_t>(p[0] << 8 | p[1]), cells);
        p += 2;
        for (int k = 0; k < width; ++k)
            putCell(col++, row, cells[k], attr);
    }
}

int textWidth(const char* text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    int width = 0;
    while (*p != 0) {
        if (sjisCharLength(p) == 1) {
            width += 1;
            p += 1;
            continue;
        }
        unsigned code = p[0] << 8 | p[1];
        width += (code >= 0x8540 && code <= 0x869E) ? 1 : 2;
        p += 2;
    }
    return width;
}

void clearRow(int row)
{
    blankSpan(0, row, TextColumns);
}

SavedRow saveRow(int row)
{
    SavedRow saved;
    saved.row = row;
    for (int col = 0; col < TextColumns; ++col) {
        saved.codes[col] = vramGetChar(row * TextColumns + col);
        saved.attrs[col] = vramGetAttr(row * TextColumns + col);
    }
    return saved;
}

void restoreRow(const SavedRow& saved)
{
    for (int col = 0; col < TextColumns; ++col) {
        vramPutChar(saved.row * TextColumns + col, saved.codes[col]);
        vramPutAttr(saved.row * TextColumns + col, saved.attrs[col]);
    }
}

void drawBox(int left, int top, int right, int bottom, int style, TextAttr attr)
{
    for (int col = left + 1; col < right; ++col)
        putCell(col, top, 0x95, attr);
    for (int col = left + 1; col < right; ++col)
        putCell(col, bottom, 0x95, attr);
    for (int row = top + 1; row < bottom; ++row)
        putCell(left, row, 0x96, attr);
    for (int row = top + 1; row < bottom; ++row)
        putCell(right, row, 0x96, attr);
    putCell(left, top, static_cast<CellCode>(0x98 + style), attr);
    putCell(right, top, static_cast<CellCode>(0x99 + style), attr);
    putCell(left, bottom, static_cast<CellCode>(0x9A + style), attr);
    putCell(right, bottom, static_cast<CellCode>(0x9B + style), attr);
    for (int row = top + 1; row < bottom; ++row)
        blankSpan(left + 1, row, right - left - 1);
}

int lastRow() { return crtRows() - 1; }

void clearListArea()
{
    for (int row = 7; row <= lastRow() - 2; ++row) {
        blankSpan(2, row, 12);
        blankSpan(17, row, 60);
    }
}
