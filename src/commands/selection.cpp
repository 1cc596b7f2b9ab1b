// SPDX-License-Identifier: GPL-3.0-or-later
// Multi-file selection on the catalogue on screen: marks rows in place.
#include "commands/selection.h"

#include "docs/listing.h"
#include "screen/keys.h"

namespace {

// Directories (".." included) and LZH archives are never marked.
bool isMarkableKind(const FileEntry* e)
{
    return e->kind != KindDirectory && e->kind != KindArchive;
}

bool isMotionKey(uint16_t code)
{
    switch (code) {
    case KeyRollUp: case KeyRollDown: case KeyUp: case KeyLeft:
    case KeyRight: case KeyDown: case KeyHome:
        return true;
    default:
        return false;
    }
}

}  // namespace

void clearMarks(FileEntry** entries, uint16_t mask, int count)
{
    for (int i = 0; i < count; i++)
        if (entries[i]->mark & mask)
            entries[i]->mark = 0;
}

// markValue 1: one row, chosen by RETURN. markValue 2: SPACE toggles, RETURN
// confirms (or marks the cursor row when nothing is marked). 0 confirmed,
// 1 cancelled (all marks removed, page redrawn from the current top).
int selectRows(ProgramContext& ctx, FileEntry** entries, int16_t* cursor, int16_t* row, uint16_t markValue, int count)
{
    int marked = 0;  // rows marked by this call, less those unmarked again
    for (;;) {
        FileEntry* e = entries[*cursor];
        TextAttr attr = markAttr(e->mark);
        showInfo(ctx, entries, *cursor, count);
        drawListLine(entries, *cursor, 1, attr, FirstListRow + *row);

        uint8_t ch = 0;
        uint16_t code = readKey(ctx.screen, &ch);
        if (code == KeyEsc) {
            clearMarks(entries, 3, count);
            drawPage(entries, *ctx.list.currentTop, count);
            return 1;
        }
        if (code == KeyReturn) {
            if (marked > 0)
                break;
            if (isMarkableKind(e) && e->mark == 0) {
                e->mark = markValue;
                marked = 1;
                drawListLine(entries, *cursor, 1, attr, FirstListRow + *row);
                break;
            }
        } else if (isMotionKey(code)) {
            moveCursor(ctx.list, entries, cursor, row, code, count);
        } else if (markValue != 1 && ch == ' ' && isMarkableKind(e)) {
            // Recognised by its character, so it works with the KANA lock on.
            if (e->mark == 0) {
                e->mark = markValue;
                marked++;
                drawListLine(entries, *cursor, 1, attr, FirstListRow + *row);
            } else if (e->mark == markValue) {
                e->mark = 0;
                marked--;
                drawListLine(entries, *cursor, 0, AttrWhite, FirstListRow + *row);
            }
        }
        flushKeys();
    }
    flushKeys();
    return 0;
}
