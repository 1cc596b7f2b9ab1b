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
// would not fit whole.
void writeMarkedTargets(ProgramContext& ctx, const char* source)
{
    FileEntry** entries = dirCatalogue.entries;
    for (int i = 0; i < dirCatalogue.count; i++) {
        if (entries[i]->mark != 2)
            continue;
        char field[TitleBufferSize];
        fillTitleField(field, source, titleFieldOf(entries[i]->name).titleLength);
        writeTitle(ctx, i, field);
    }
}

void endCommand()
{
    clearMarks(dirCatalogue.entries, 3, dirCatalogue.count);
    drawPage(dirCatalogue.entries, *currentTop, dirCatalogue.count);
}

}  // namespace

void copyTitles(ProgramContext& ctx, int16_t* cursor, int16_t* row)
{
    FileEntry** entries = dirCatalogue.entries;
    int count = dirCatalogue.count;
    if (archiveMode == 1 || docEnd < 2)
        return;

    showRowText(" コピー元のファイルを指定して下さい　RETURN : 決定   ESC : キャンセル ", AttrLabel);
    if (selectRows(ctx, entries, cursor, row, 1, count) == 1)
        return;
    showRowText(" コピー先のファイルを指定して下さい　SPACE : 選択／解除　 RETURN : 決定 ", AttrHint);
    if (selectRows(ctx, entries, cursor, row, 2, count) == 0) {
        SavedScreen screen;
        if (askConfirm("タイトルをコピーします") == 0) {
            showWorkBox("コピー処理中です");
            char source[TitleBufferSize] = {};
            for (int i = 0; i < count; i++) {
                if (entries[i]->mark == 1) {
                    strncpy(source, entries[i]->title, sizeof source - 1);
                    break;
                }
            }
            writeMarkedTargets(ctx, source);
        }
    }
    endCommand();
}

void clearTitles(ProgramContext& ctx, int16_t* cursor, int16_t* row)
{
    if (archiveMode == 1 || docEnd < 1)
        return;

    showRowText(" クリアするデータファイルを指定して下さい　SPACE : 選択／解除   RETURN : 決定 ", AttrHint);
    if (selectRows(ctx, dirCatalogue.entries, cursor, row, 2, dirCatalogue.count) == 1)
        return;
    if (askConfirm("タイトルをクリアします") == 0) {
        showWorkBox("クリア処理中です");
        writeMarkedTargets(ctx, "");
    }
    endCommand();
}
