// SPDX-License-Identifier: GPL-3.0-or-later
// The list screen: cursor line, information line and one command per key,
// for the directory catalogue and (with archiveMode 1) the archive one.
#include "frame/list.h"

#include <cstdio>
#include <cstring>

#include "archive/browse.h"
#include "archive/pack.h"
#include "commands/copytitles.h"
#include "commands/drives.h"
#include "commands/help.h"
#include "commands/rename.h"
#include "commands/sort.h"
#include "commands/titlelist.h"
#include "commands/viewer.h"
#include "docs/listing.h"
#include "docs/settings.h"
#include "frame/edittitle.h"
#include "frame/loader.h"
#include "frame/search.h"
#include "frame/startup.h"
#include "platform/dos/dos.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

// The state of one run of the loop; cursor = top + row.
struct ListRun {
    FrameState& frame;
    ProgramContext& ctx;  // frame.program
    FileEntry** entries;
    int16_t* countRef;
    int16_t cursor;
    int16_t row;
    uint16_t key;
    bool leave;
    bool note;   // a command's note stands on row 24 until the next key
    int rows;    // the screen's rows the page was laid out for
};

using ListAction = void (*)(ListRun&);

FileEntry* rowUnderCursor(ListRun& run)
{
    return run.entries[run.cursor];
}

// Commands that prompt on row 24 run with the key labels held back and
// get them redrawn afterwards.
void beginPrompting(ProgramContext& ctx)
{
    ctx.screen.labels.suppressed = 1;
}

// The prompt's line, wider than the labels' block, goes whole.
void endPrompting(ProgramContext& ctx)
{
    ctx.screen.labels.suppressed = 0;
    clearRow(lastRow());
    drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, 0, 1);
}

void doNothing(ListRun&) {}

void enterRow(ListRun& run)
{
    if (*run.countRef == 0)
        return;
    FileEntry* row = rowUnderCursor(run);
    if (row->kind == KindArchive) {
        ListLoop loop{[](void* owner, FileEntry** entries, int16_t* countRef) {
                          runListScreen(*static_cast<FrameState*>(owner), entries, countRef);
                      },
                      &run.frame};
        browseArchive(run.ctx, run.cursor, loop);
        // A search from the view went to a document: its folder is shown next.
        if (run.frame.appMode != ModeList)
            run.leave = true;
    } else if (row->kind == KindDirectory) {
        if (changeDirectory(run.ctx, row->name) != 0) {
            drawKeyLabels(run.ctx.screen.labels, run.ctx.list.archiveMode, 0, 1);
            return;
        }
        run.frame.appMode = ModePath;
        run.leave = true;
    } else {
        editTitle(run.ctx, run.cursor);
    }
}

void moveRow(ListRun& run)
{
    if (*run.countRef == 0)
        return;
    moveCursor(run.ctx.list, run.entries, &run.cursor, &run.row, run.key, *run.countRef);
}

void copyCommand(ListRun& run)
{
    beginPrompting(run.ctx);
    copyTitles(run.ctx, &run.cursor, &run.row);
    endPrompting(run.ctx);
}

void clearCommand(ListRun& run)
{
    beginPrompting(run.ctx);
    clearTitles(run.ctx, &run.cursor, &run.row);
    endPrompting(run.ctx);
}

void sortCommand(ListRun& run)
{
    if (run.ctx.list.docEnd < 2 || sortCatalogue(run.ctx) != 0)
        return;
    drawPage(run.entries, 0, *run.countRef);
    *run.ctx.list.currentTop = 0;
    *currentPageNo(run.ctx.list) = 1;
    run.cursor = 0;
    run.row = 0;
}

void renameInDirectory(ListRun& run)
{
    FileEntry* row = rowUnderCursor(run);
    if (run.ctx.list.docEnd == 0 || row->kind == KindDirectory || row->kind == KindArchive)
        return;
    beginPrompting(run.ctx);
    renameEntry(run.ctx, run.cursor);
    endPrompting(run.ctx);
}

void renameInArchive(ListRun& run)
{
    beginPrompting(run.ctx);
    renameEntry(run.ctx, run.cursor);
    endPrompting(run.ctx);
}

// Whatever a program did to the folder shows when it returns.
void shellCommand(ListRun& run)
{
    runDosShell(run.ctx);
    if (run.ctx.list.archiveMode == 0)
        run.ctx.list.reloadRequested = ReloadKeepingCursor;
}

void refreshCommand(ListRun& run)
{
    run.ctx.list.reloadRequested = ReloadKeepingCursor;
}

void driveCommand(ListRun& run)
{
    if (changeDrive(run.ctx) == 0) {
        run.frame.appMode = ModePath;
        run.leave = true;
    }
}

void packCommand(ListRun& run)
{
    beginPrompting(run.ctx);
    if (packFiles(run.ctx, &run.cursor, &run.row) == 0)
        run.ctx.list.reloadRequested = 1;
    endPrompting(run.ctx);
}

void launchCommand(ListRun& run)
{
    if (launchApplication(run.ctx, run.cursor) == 1)
        run.ctx.list.reloadRequested = ReloadKeepingCursor;
}

void viewCommand(ListRun& run)
{
    viewDocument(run.ctx, run.cursor);
}

void extractCommand(ListRun& run)
{
    beginPrompting(run.ctx);
    if (extractMembers(run.ctx, &run.cursor, &run.row) == 0)
        run.ctx.list.reloadRequested = 1;
    endPrompting(run.ctx);
    clearListArea();
    drawPage(run.entries, *run.ctx.list.currentTop, *run.countRef);
}

void helpCommand(ListRun& run)
{
    showHelp(run.ctx.screen, run.ctx.list.archiveMode);
}

void titleListCommand(ListRun& run)
{
    if (writeTitleList(run.ctx) == 1) {
        beginPrompting(run.ctx);
        run.note = true;
    } else {
        endPrompting(run.ctx);
    }
}

// "/": the title search; a result gone to is shown by the mode loop (from
// the archive view, once the view and the directory list have been left),
// in a frame drawn anew: the window may have changed its rows while a
// screen of the old ones lay below.
void searchCommand(ListRun& run)
{
    if (searchTitlesOnScreen(run.frame) == 1) {
        run.frame.appMode = ModeFrame;
        run.leave = true;
    }
}

void toggleIndicator(ListRun& run)
{
    run.ctx.settings.FPMODE = run.ctx.settings.FPMODE == 0 ? 1 : 0;
}

void quitProgram(ListRun& run)
{
    run.frame.appMode = ModeEnd;
    run.leave = true;
}

void leaveArchive(ListRun& run)
{
    run.leave = true;
}

void actOnKey(ListRun& run);

// A click: on a label of row 24 (while the labels show) that function
// key; on a row of the page the cursor goes there, and a double click on
// the cursor row is RETURN. Anywhere else nothing.
void clickList(ListRun& run)
{
    const MouseClick& click = run.ctx.screen.click;
    int line = click.row - FirstListRow;
    if (click.row == lastRow()) {
        run.key = run.ctx.screen.labels.suppressed == 0 ? labelKeyAt(click.col) : 0;
    } else if (line >= 0 && line < pageRows() && click.col < 79 && *run.countRef > 0) {
        int target = run.cursor - run.row + line;
        if (target >= *run.countRef)
            return;
        if (target == run.cursor) {
            run.key = click.twice ? KeyReturn : 0;
        } else {
            FileEntry* row = rowUnderCursor(run);
            drawListLine(run.entries, run.cursor, 0, markAttr(row->mark), FirstListRow + run.row);
            run.cursor = static_cast<int16_t>(target);
            run.row = static_cast<int16_t>(line);
            return;
        }
    } else {
        return;
    }
    if (run.key != 0 && run.key != KeyMouse)
        actOnKey(run);
}

// ESC in the directory list: "終了しますか？"; No or ESC restores the screen.
void askExit(ListRun& run)
{
    SavedScreen screen(run.ctx.screen);
    if (askQuit(run.ctx.screen) == 0) {
        run.frame.appMode = ModeEnd;
        run.leave = true;
    }
}

// Whole key codes, modifier bits included: a key pressed with KANA, GRPH
// or an unexpected SHIFT or CTRL matches no entry.
struct ListKey {
    uint16_t code;
    ListAction inDirectory;
    ListAction inArchive;
};

const ListKey ListKeys[] = {
    {KeyReturn, enterRow, doNothing},
    {KeyRollUp, moveRow, moveRow},
    {KeyRollDown, moveRow, moveRow},
    {KeyUp, moveRow, moveRow},
    {KeyLeft, moveRow, moveRow},
    {KeyRight, moveRow, moveRow},
    {KeyDown, moveRow, moveRow},
    {KeyHome, moveRow, moveRow},
    {KeyC, copyCommand, copyCommand},
    {KeyF1, copyCommand, copyCommand},
    {KeyD, clearCommand, clearCommand},
    {KeyF1 + 1, clearCommand, clearCommand},
    {KeyS, sortCommand, doNothing},
    {KeyF1 + 2, sortCommand, doNothing},
    {KeyR, renameInDirectory, renameInArchive},
    {KeyF1 + 3, renameInDirectory, renameInArchive},
    {KeyX, shellCommand, shellCommand},
    {KeyF1 + 4, shellCommand, shellCommand},
    {KeyL, driveCommand, driveCommand},
    {KeyF1 + 5, driveCommand, driveCommand},
    {KeyP, packCommand, packCommand},
    {KeyF1 + 6, packCommand, packCommand},
    {KeyJ, launchCommand, launchCommand},
    {KeyF1 + 7, launchCommand, launchCommand},
    {KeyV, viewCommand, viewCommand},
    {KeyM, viewCommand, extractCommand},
    {KeyF1 + 8, viewCommand, extractCommand},
    {KeyH, helpCommand, helpCommand},
    {KeyHelp, helpCommand, helpCommand},
    {KeyF10, helpCommand, helpCommand},
    {KeyT, titleListCommand, titleListCommand},
    {KeyShiftF1, titleListCommand, titleListCommand},
    {KeyF, toggleIndicator, toggleIndicator},
    {KeySlash, searchCommand, searchCommand},
    {KeyCtrlR, refreshCommand, doNothing},
    {KeyQ, quitProgram, leaveArchive},
    {KeyEsc, askExit, leaveArchive},
    {KeyMouse, clickList, clickList},
};

void actOnKey(ListRun& run)
{
    for (const ListKey& k : ListKeys) {
        if (k.code == run.key) {
            (run.ctx.list.archiveMode == 0 ? k.inDirectory : k.inArchive)(run);
            return;
        }
    }
}

// The row of name in the catalogue, or 0 when it is gone.
int16_t rowOfName(const ListState& list, const char* name)
{
    for (int16_t i = 0; i < list.dir.count; ++i) {
        if (std::strcmp(list.dir.entries[i]->name, name) == 0)
            return i;
    }
    return 0;
}

// A reload asked for by a command (the archiver ran) puts the cursor on
// the first row of the first page; a refresh keeps it on the same name
// where that is still listed. A reload that finds nothing to list
// ends the run, so the mode loop acts on what the quit question left in
// appMode; "stays" means load the same directory again.
void reloadIfRequested(ListRun& run)
{
    if (run.ctx.list.archiveMode != 0 || run.ctx.list.reloadRequested == 0)
        return;
    char name[13] = "";
    if (run.ctx.list.reloadRequested == ReloadKeepingCursor && run.cursor < *run.countRef)
        std::snprintf(name, sizeof name, "%s", run.entries[run.cursor]->name);
    run.ctx.list.returnToParent = 0;
    loadDirectory(run.frame);
    int16_t cursor = name[0] != '\0' ? rowOfName(run.ctx.list, name) : 0;
    auto top = static_cast<int16_t>(cursor / pageRows() * pageRows());
    if (top != run.ctx.list.dir.top) {
        run.ctx.list.dir.top = top;
        run.ctx.list.dir.pageNo = static_cast<int16_t>(top / pageRows() + 1);
        clearListArea();
        drawPage(run.ctx.list.dir.entries, top, run.ctx.list.dir.count);
    }
    run.cursor = cursor;
    run.row = static_cast<int16_t>(cursor - top);
    *run.countRef = run.ctx.list.dir.count;
    run.ctx.list.reloadRequested = 0;
    if (run.ctx.list.dir.count == 0) {
        run.leave = true;
        if (run.frame.appMode == ModeList)
            run.frame.appMode = ModeLoad;
    }
}

// The name a search went to: the cursor on its row (on the page that
// holds it), and for a member, its archive opened on it; in the archive
// view, the cursor on the member. A name no longer there leaves the
// cursor where it is.
void seekRow(ListRun& run)
{
    ListState& list = run.ctx.list;
    int16_t index = -1;
    if (list.archiveMode == 0 && list.seekName[0] != '\0') {
        for (int16_t i = 0; i < list.dir.count && index < 0; ++i)
            if (std::strcmp(list.dir.entries[i]->name, list.seekName) == 0)
                index = i;
        list.seekName[0] = '\0';
    } else if (list.archiveMode == 1 && list.seekMember[0] != '\0') {
        // The stored path, else (a path too long to keep) the file name.
        const char* sought = std::strrchr(list.seekMember, '/');
        sought = sought != nullptr ? sought + 1 : list.seekMember;
        for (int16_t i = 0; i < list.archive.count && index < 0; ++i)
            if (std::strcmp(list.archive.entries[i]->member, list.seekMember) == 0)
                index = i;
        for (int16_t i = 0; i < list.archive.count && index < 0; ++i) {
            const char* stored = list.archive.entries[i]->member;
            const char* slash = std::strrchr(stored, '/');
            if (std::strcmp(slash != nullptr ? slash + 1 : stored, sought) == 0)
                index = i;
        }
        list.seekMember[0] = '\0';
    }
    if (index < 0) {
        list.seekMember[0] = '\0';
        return;
    }
    auto top = static_cast<int16_t>(index / pageRows() * pageRows());
    if (top != *list.currentTop) {
        *list.currentTop = top;
        *currentPageNo(list) = static_cast<int16_t>(top / pageRows() + 1);
        clearListArea();
        drawPage(run.entries, top, *run.countRef);
    }
    run.cursor = index;
    run.row = static_cast<int16_t>(index - top);
    if (list.archiveMode == 0 && list.seekMember[0] != '\0' && run.entries[index]->kind == KindArchive)
        enterRow(run);
    list.seekMember[0] = '\0';
}

// The whole list screen again, after a dialog that could not save the
// screen below it has left its drawing there.
void redrawListScreen(ProgramContext& ctx, FileEntry** entries, int count)
{
    paintFrame();
    paintPath(ctx);
    drawPage(entries, *ctx.list.currentTop, count);
    drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, ctx.screen.labels.suppressed, 1);
}

// The screen changed its rows (the terminal's window did): the page that
// holds the cursor, its page size now, and the whole screen again.
void layOutAgain(ListRun& run)
{
    ProgramContext& ctx = run.ctx;
    run.rows = crtRows();
    int rows = pageRows();
    auto top = static_cast<int16_t>(run.cursor / rows * rows);
    *ctx.list.currentTop = top;
    *currentPageNo(ctx.list) = static_cast<int16_t>(top / rows + 1);
    run.row = static_cast<int16_t>(run.cursor - top);
    ctx.screen.labels.suppressed = 0;
    run.note = false;
    redrawListScreen(ctx, run.entries, *run.countRef);
}

}  // namespace

void runListScreen(FrameState& frame, FileEntry** entries, int16_t* countRef)
{
    ProgramContext& ctx = frame.program;
    ListRun run{frame, ctx, entries, countRef, 0, 0, 0, false, false, crtRows()};
    if (ctx.list.archiveMode == 0 && ctx.list.returnToParent == 1) {
        run.cursor = ctx.list.savedCursor;
        run.row = static_cast<int16_t>(ctx.list.savedCursor - ctx.list.savedTop);
    }
    seekRow(run);
    while (!run.leave) {
        if (takeLostScreen(ctx.screen) == 1)
            redrawListScreen(ctx, entries, *countRef);
        // The rows changed here, or in a screen run from here (the archive
        // view, the search's results) that gave back a screen of the old ones.
        if (fitScreenToWindow(ctx.settings) || run.rows != crtRows())
            layOutAgain(run);
        showInfo(ctx, entries, run.cursor, *countRef);
        drawListLine(entries, run.cursor, 1, AttrWhite, FirstListRow + run.row);
        uint8_t ch = 0;
        ctx.screen.watchRows = true;
        run.key = readKey(ctx.screen, &ch);
        ctx.screen.watchRows = false;
        if (run.note) {
            run.note = false;
            endPrompting(ctx);
        }
        actOnKey(run);
        reloadIfRequested(run);
        flushKeys();
    }
}
