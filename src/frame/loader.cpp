// SPDX-License-Identifier: GPL-3.0-or-later
// Directory loading: directories, then documents, then LZH archives, each
// group in the order DOS finds the names, at most 1024 rows.
#include "frame/loader.h"

#include <cstdio>
#include <cstring>

#include "commands/drives.h"
#include "docs/catalogue.h"
#include "docs/kinds.h"
#include "docs/listing.h"
#include "docs/titles.h"
#include "frame/list.h"
#include "frame/startup.h"
#include "platform/dos/memory.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr uint16_t AllAttributes = 0xFFFF;
constexpr int ProgressRow = 12;

// The running count as "%3d) " writes it; its length.
int formatCount(int count, char out[16])
{
    char digits[8];
    int n = 0;
    unsigned v = count < 0 ? 0u : static_cast<unsigned>(count);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 7);
    int length = 0;
    for (int pad = 3 - n; pad > 0; --pad)
        out[length++] = ' ';
    while (n > 0)
        out[length++] = digits[--n];
    out[length++] = ')';
    out[length++] = ' ';
    out[length] = '\0';
    return length;
}

// One row of the running count: " text (nnn) " centred on row 12.
// A pass's line shorter than the one before it blanks what that one drew.
// Within a pass only the count's changed digits are drawn again while
// the line keeps its width (the text before it stands where it was drawn).
void showProgress(LoadProgress& drawn, int rows, const char* text, TextAttr attr, bool whole)
{
    char count[16];
    int length = formatCount(rows, count);
    int width = drawn.countColumn - drawn.lastColumn + length;
    if (!whole && width == drawn.lastWidth) {
        for (int k = 0; k < length; ++k)
            if (count[k] != drawn.shown[k])
                putCell(drawn.countColumn + k, ProgressRow, static_cast<unsigned char>(count[k]), attr);
        std::memcpy(drawn.shown, count, static_cast<size_t>(length) + 1);
        return;
    }
    char line[80];
    std::snprintf(line, sizeof line, " %s (%s", text, count);
    width = textWidth(line);
    int column = centerColumn(line);
    if (column > drawn.lastColumn || column + width < drawn.lastColumn + drawn.lastWidth)
        blankSpan(drawn.lastColumn, ProgressRow, drawn.lastWidth);
    putText(column, ProgressRow, line, attr);
    drawn.lastColumn = column;
    drawn.lastWidth = width;
    drawn.countColumn = column + width - length;
    std::memcpy(drawn.shown, count, static_cast<size_t>(length) + 1);
}

// The three passes: what each searches for and how it shows progress.
enum PassGroup { GroupDirectories, GroupDocuments, GroupArchives };

// What a pass can take, from the name and kind alone: the search asks the
// host nothing more of the rest.
bool directoryWanted(const char* name, bool directory) { return directory && std::strcmp(name, ".") != 0; }
bool documentWanted(const char* name, bool) { return documentTypeIndex(name) != 0; }
bool archiveWanted(const char* name, bool directory) { return !directory && kindOfName(name) == KindArchive; }

struct LoadPass {
    PassGroup group;
    const char* pattern;
    uint16_t mask;
    DosFindWant want;
    bool opens;            // reads each row's title
    const char* progress;  // nullptr: no progress line
    TextAttr attr;
};

const LoadPass LoadPasses[] = {
    {GroupDirectories, "*.*", AttrDirectory, directoryWanted, false, nullptr, 0},
    {GroupDocuments, "*.*", AllAttributes, documentWanted, true, "データファイルの読み込み中です", AttrLabel},
    {GroupArchives, "*.LZH", AllAttributes, archiveWanted, false, "圧縮ファイルの読み込み中です", AttrHint},
};

// Pass 1 takes every directory but "." (so ".." is listed) and passes over
// plain files. Pass 2 takes every name of a document's extension: a
// directory named so is found again there, a row of the directory kind.
// Pass 3 takes files only. A volume label is no row.
bool passTakes(PassGroup group, const DosFindData& found)
{
    if (group == GroupDirectories)
        return (found.attrib & AttrDirectory) && std::strcmp(found.name, ".") != 0;
    if (found.attrib & AttrVolume)
        return false;
    if (group == GroupDocuments)
        return documentTypeIndex(found.name) != 0;
    return !(found.attrib & AttrDirectory);
}

const char* noMemoryText(PassGroup group, int rowsOfPass)
{
    if (group == GroupDirectories)
        return "メモリ不足でディレクトリ情報が読み込めません";
    if (group == GroupArchives && rowsOfPass == 0)
        return "メモリ不足で圧縮データが読み込めません";
    return "メモリ不足でデータが読み込めません";
}

// After a directory row: the return check puts the page and the cursor on
// the directory just left through "..".
void countRow(ListState& list, PassGroup group, const DosFindData& found)
{
    if (group == GroupArchives)
        return;
    list.docEnd += 1;
    if (group != GroupDirectories)
        return;
    list.dirCount += 1;
    if (list.returnToParent != 0 && std::strcmp(found.name, list.returnName) == 0) {
        list.savedTop = static_cast<int16_t>((list.dirCount - 1) / pageRows() * pageRows());
        list.savedCursor = static_cast<int16_t>(list.dirCount - 1);
    }
}

// No pass adds a row once the catalogue holds 1024. True when a name the
// pass would take was left out so.
bool runPass(FrameState& frame, const LoadPass& pass)
{
    ProgramContext& ctx = frame.program;
    DosFindData found;
    int rowsOfPass = 0;
    // All that the three passes can take: one reading of the folder serves them.
    DosFindScope scope{pass.want, isListedName, pass.opens};
    for (int r = dosFindFirstWhere(pass.pattern, pass.mask, scope, &found); r == 0;
         r = dosFindNext(&found)) {
        if (!passTakes(pass.group, found))
            continue;
        if (ctx.list.dir.count >= DirCapacity) {
            dosFindClose(&found);
            return true;
        }
        if (addRow(ctx, &found) != 0)
            fatalError(ctx.screen, noMemoryText(pass.group, rowsOfPass), 1);
        ++rowsOfPass;
        countRow(ctx.list, pass.group, found);
        if (pass.progress != nullptr)
            showProgress(frame.progress, ctx.list.dir.count, pass.progress, pass.attr, rowsOfPass == 1);
    }
    return false;
}

// Nothing to list: say so, then ask whether to end; No offers a drive change.
void askOnEmpty(FrameState& frame)
{
    ProgramContext& ctx = frame.program;
    showMessage(ctx.screen, "対象ファイルがありません。何かキーを押してください");
    SavedScreen screen(ctx.screen);
    if (askQuit(ctx.screen) == 0)
        frame.appMode = ModeEnd;
    else if (changeDrive(ctx) == 0)
        frame.appMode = ModePath;
}

void releaseRow(FileEntry* row)
{
    sysFree(row->name);
    sysFree(row->title);
    sysFree(row);
}

}  // namespace

int addRow(ProgramContext& ctx, const DosFindData* found)
{
    auto* row = static_cast<FileEntry*>(sysAlloc(sizeof(FileEntry)));
    if (row == nullptr)
        return -1;
    int16_t index = ctx.list.dir.count;
    ctx.list.dir.entries[index] = row;
    row->mark = 0;
    row->kind = (found->attrib & AttrDirectory) ? KindDirectory : kindOfName(found->name);
    row->name = sysStrdup(found->name);
    row->title = nullptr;
    row->member = nullptr;
    row->unread = 0;
    row->attrib = found->attrib;
    row->time = found->time;
    row->date = found->date;
    row->size = found->size;
    if (row->name != nullptr)
        row->title = readTitle(ctx, found, index);
    if (row->title == nullptr) {
        ctx.list.dir.entries[index] = nullptr;
        releaseRow(row);
        return -1;
    }
    ctx.list.dir.count = static_cast<int16_t>(index + 1);
    return 0;
}

void loadDirectory(FrameState& frame)
{
    ProgramContext& ctx = frame.program;
    releaseCatalogue(&ctx.list.dir);
    ctx.list.dirCount = 0;
    ctx.list.dir.count = 0;
    ctx.list.docEnd = 0;
    ctx.list.reloadRequested = 0;
    ctx.list.savedTop = 0;
    ctx.list.savedCursor = 0;
    clearListArea();

    bool leftOut = false;
    for (const LoadPass& pass : LoadPasses)
        leftOut = runPass(frame, pass) || leftOut;

    if (ctx.list.returnToParent == 1) {
        ctx.list.dir.pageNo = static_cast<int16_t>(ctx.list.savedTop / pageRows() + 1);
        ctx.list.dir.top = ctx.list.savedTop;
    } else {
        ctx.list.dir.pageNo = 1;
        ctx.list.dir.top = 0;
    }
    if (drawPage(ctx.list.dir.entries, ctx.list.dir.top, ctx.list.dir.count) == 0) {
        frame.appMode = ModeList;
        if (leftOut) {
            // The rows the list does not hold are said before it runs.
            char tooMany[80];
            std::snprintf(tooMany, sizeof tooMany, "対象ファイルが多いため、%d番目以降のファイルを表示出来ません",
                          DirCapacity + 1);
            showMessage(ctx.screen, tooMany);
            drawKeyLabels(ctx.screen.labels, 0, ctx.screen.labels.suppressed, 1);
        }
        return;
    }
    askOnEmpty(frame);
}
