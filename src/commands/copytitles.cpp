// SPDX-License-Identifier: GPL-3.0-or-later
// Copy one document's title onto marked documents, and clear titles.
#include "commands/copytitles.h"

#include <cstring>

#include "commands/selection.h"
#include "docs/catalogue.h"
#include "docs/listing.h"
#include "docs/titles.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr int TitleBufferSize = 80;

// Writes `source` into every row marked 2, in index order. Each target gets
// at most its own field length, cut before a double-byte character that
// would not fit whole. A target whose title this user may not read is left
// as it is, and said after the others are written.
void writeMarkedTargets(ProgramContext& ctx, const char* source)
{
    FileEntry** entries = ctx.list.dir.entries;
    for (int i = 0; i < ctx.list.dir.count; i++) {
        if (entries[i]->mark != 2 || entries[i]->unread)
            continue;
        char field[TitleBufferSize];
        fillTitleField(field, source, titleFieldOf(entries[i]->name).titleLength);
        writeTitle(ctx, i, field);
    }
    for (int i = 0; i < ctx.list.dir.count; i++)
        if (entries[i]->mark == 2 && entries[i]->unread)
            showMessage(ctx.screen, unreadText(entries[i]->name).text);
}

void endCommand(ProgramContext& ctx)
{
    clearMarks(ctx.list.dir.entries, 3, ctx.list.dir.count);
    drawPage(ctx.list.dir.entries, *ctx.list.currentTop, ctx.list.dir.count);
}

}  // namespace

void copyTitles(ProgramContext& ctx, int16_t* cursor, int16_t* row)
{
    FileEntry** entries = ctx.list.dir.entries;
    int count = ctx.list.dir.count;
    if (ctx.list.archiveMode == 1 || ctx.list.docEnd < 2)
        return;

    showRowText(" コピー元のファイルを指定して下さい　RETURN : 決定   ESC : キャンセル ", AttrLabel);
    if (selectRows(ctx, entries, cursor, row, 1, count) == 1)
        return;
    showRowText(" コピー先のファイルを指定して下さい　SPACE : 選択／解除　 RETURN : 決定 ", AttrHint);
    if (selectRows(ctx, entries, cursor, row, 2, count) == 0) {
        SavedScreen screen(ctx.screen);
        if (askConfirm(ctx.screen, "タイトルをコピーします") == 0) {
            showWorkBox("コピー処理中です");
            char source[TitleBufferSize] = {};
            const FileEntry* from = nullptr;
            for (int i = 0; i < count && from == nullptr; i++)
                if (entries[i]->mark == 1)
                    from = entries[i];
            // A title never read is not copied: nothing is written.
            if (from != nullptr && from->unread) {
                showMessage(ctx.screen, unreadText(from->name).text);
            } else {
                if (from != nullptr)
                    strncpy(source, from->title, sizeof source - 1);
                writeMarkedTargets(ctx, source);
            }
        }
    }
    endCommand(ctx);
}

void clearTitles(ProgramContext& ctx, int16_t* cursor, int16_t* row)
{
    if (ctx.list.archiveMode == 1 || ctx.list.docEnd < 1)
        return;

    showRowText(" クリアするデータファイルを指定して下さい　SPACE : 選択／解除   RETURN : 決定 ", AttrHint);
    if (selectRows(ctx, ctx.list.dir.entries, cursor, row, 2, ctx.list.dir.count) == 1)
        return;
    if (askConfirm(ctx.screen, "タイトルをクリアします") == 0) {
        showWorkBox("クリア処理中です");
        writeMarkedTargets(ctx, "");
    }
    endCommand(ctx);
}
