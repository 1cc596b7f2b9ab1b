// SPDX-License-Identifier: GPL-3.0-or-later
// Edit title: a one-line window over the list, the input method on while
// typing, a question before the title field of the file is written.
#include "frame/edittitle.h"

#include <cstring>

#include "docs/catalogue.h"
#include "docs/titles.h"
#include "platform/input/fep.h"
#include "screen/editor.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr int TitleBufferSize = 80;

// One pass through the edit field. 0 when the command is done (written,
// cancelled, or ended without a change), 1 to edit again (No).
int editPass(ProgramContext& ctx, int index, char* title)
{
    drawBox(0, 10, 79, 12, 4, AttrCyan);
    putText(2, 10, "【編集タイトル】", AttrCyan);
    int titleLength = titleFieldOf(ctx.list.dir.entries[index]->name).titleLength;
    fepOn();
    int16_t editModified = 0;
    int result = editLine(ctx.screen, 2, 11, title, titleLength + 1, &editModified);
    fepOff();
    if (result != 1 || editModified != 1)
        return 0;
    clearRow(lastRow());
    ctx.screen.labels.suppressed = 1;
    putText(20, lastRow(), "変更してもよろしいですか？", AttrYellow);
    if (askYesNo(ctx.screen, 50, lastRow(), AttrYellow) == 0) {
        writeTitle(ctx, index, title);
        return 0;
    }
    ctx.screen.labels.suppressed = 0;
    drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, 0, 1);
    return 1;
}

}  // namespace

void editTitle(ProgramContext& ctx, int index)
{
    if (ctx.list.archiveMode == 1)
        return;
    if (ctx.list.dir.entries[index]->unread) {
        // Its title was never seen: nothing is typed over it.
        showMessage(ctx.screen, unreadText(ctx.list.dir.entries[index]->name).text);
        drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, 0, 1);
        return;
    }
    SavedScreen screen(ctx.screen);
    // Zero-filled, so the field is written as the text followed by NULs.
    char title[TitleBufferSize] = {};
    const char* current = ctx.list.dir.entries[index]->title;
    size_t length = std::strlen(current);
    if (length > TitleBufferSize - 1)
        length = TitleBufferSize - 1;
    std::memcpy(title, current, length);
    while (editPass(ctx, index, title) == 1) {
    }
    screen.restore();
    ctx.screen.labels.suppressed = 0;
    drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, 0, 1);
}
