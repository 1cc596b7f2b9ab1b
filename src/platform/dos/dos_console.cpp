// SPDX-License-Identifier: GPL-3.0-or-later
// DOS console output (handles 1 and 2, the CON device): Shift-JIS text
// written into the text planes at the console driver's cursor, in white.
// CR returns to column 0, LF goes to the next row (column 0), BS steps
// back; writing past the last row scrolls the screen up one row.
#include "platform/crt/console.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos_internal.h"
#include "platform/text/sjis.h"

namespace {

constexpr uint16_t ConAttr = 0xE1E1;

void scrollUp()
{
    int cells = crtRows() * TextColumns;
    for (int i = 0; i < cells - TextColumns; ++i) {
        vramPutChar(i, vramGetChar(i + TextColumns));
        vramPutAttr(i, vramGetAttr(i + TextColumns));
    }
    for (int i = cells - TextColumns; i < cells; ++i) {
        vramPutChar(i, ' ');
        vramPutAttr(i, ConAttr);
    }
}

void newLine(int& col, int& row)
{
    col = 0;
    if (++row >= crtRows()) {
        scrollUp();
        row = crtRows() - 1;
    }
}

}  // namespace

int dosConsoleWrite(const void* buf, unsigned count)
{
    const unsigned char* p = static_cast<const unsigned char*>(buf);
    crtHoldPresent();
    int col = conCursorColumn(), row = conCursorRow();
    if (col >= TextColumns)
        col = TextColumns - 1;
    if (row >= crtRows())
        row = crtRows() - 1;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char b = p[i];
        if (b == '\r') {
            col = 0;
        } else if (b == '\n') {
            newLine(col, row);
        } else if (b == '\b') {
            if (col > 0)
                --col;
        } else if (sjisCharLength(p + i, count - i) == 2) {
            uint16_t cells[2];
            int width = sjisToCells(static_cast<uint16_t>(b << 8 | p[++i]), cells);
            if (col + width > TextColumns)
                newLine(col, row);
            for (int k = 0; k < width; ++k) {
                vramPutChar(row * TextColumns + col + k, cells[k]);
                vramPutAttr(row * TextColumns + col + k, ConAttr);
            }
            col += width;
        } else if (b >= 0x20) {
            vramPutChar(row * TextColumns + col, b);
            vramPutAttr(row * TextColumns + col, ConAttr);
            ++col;
        }
        if (col >= TextColumns)
            newLine(col, row);
    }
    setConCursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
    crtSetCursorAddress(col, row);
    consoleEcho(static_cast<const char*>(buf), count);
    crtReleasePresent();
    return static_cast<int>(count);
}
