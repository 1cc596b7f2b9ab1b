// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point, the mode loop, the main frame and the path line.
#include "frame/startup.h"

#include <cstdio>
#include <cstring>

#include "commands/drives.h"
#include "docs/catalogue.h"
#include "docs/program.h"
#include "docs/settings.h"
#include "frame/list.h"
#include "frame/loader.h"
#include "frame/search.h"
#include "frame/trust.h"
#include "platform/crt/console.h"
#include "platform/programs/command.h"
#include "platform/dos/dos.h"
#include "platform/input/fep.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/text.h"

namespace {

// One stretch of a frame row: count times the character code (a space, or
// a two-cell NEC ruled line of row 86h).
struct FrameRun {
    uint16_t code;
    int count;
};

constexpr uint16_t Space = 0x20;
constexpr int MaxRuns = 7;

// Rows below 0 count from the bottom: -2 the row above the labels.
struct FrameRow {
    int firstRow;
    int lastRow;
    FrameRun runs[MaxRuns];
};

const FrameRow FrameRows[] = {
    {0, 0, {{0x86B1, 1}, {0x86A3, 11}, {Space, 30}, {0x86A3, 3}, {Space, 16}, {0x86A3, 1}, {0x86B5, 1}}},
    {1, 1, {{0x86A5, 1}, {Space, 76}, {0x86A5, 1}}},
    {2, 2, {{0x86C2, 1}, {0x86A2, 38}, {0x86CA, 1}}},
    {3, 3, {{0x86A5, 1}, {Space, 76}, {0x86A5, 1}}},
    {4, 4, {{0x86C5, 1}, {0x86A3, 6}, {0x86D5, 1}, {0x86A3, 31}, {0x86CD, 1}}},
    {5, -3, {{0x86A5, 1}, {Space, 12}, {0x86A5, 1}, {Space, 62}, {0x86A5, 1}}},
    {-2, -2, {{0x86B9, 1}, {0x86A3, 6}, {0x86DD, 1}, {0x86A3, 31}, {0x86BD, 1}}},
};

struct FrameText {
    int col;
    int row;
    const char* text;
    TextAttr attr;
};

const FrameText FrameTexts[] = {
    {25, 0, "ZAMORAX  V" ZAMORAX_VERSION, AttrYellow},
    {3, 1, "PATH :", AttrWhite},
    {3, 3, "INFO :", AttrWhite},
    {2, 5, "ﾛ FileName ﾛ", AttrYellow},
    {17, 5, "ﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛ T I T L E ﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛﾛ", AttrYellow},
};

// The path line runs from column 9 up to the frame's right edge (column 78).
constexpr int PathColumn = 9;
constexpr int PathRoom = 64 - PathColumn;  // up to the page indicator (column 65), one blank before it

void makeFrameLine(const FrameRow& row, char* out)
{
    char* p = out;
    for (const FrameRun& run : row.runs) {
        for (int i = 0; i < run.count; ++i) {
            if (run.code > 0xFF)
                *p++ = static_cast<char>(run.code >> 8);
            *p++ = static_cast<char>(run.code & 0xFF);
        }
    }
    *p = '\0';
}

void runDirectoryList(FrameState& frame)
{
    ProgramContext& ctx = frame.program;
    setArchiveMode(ctx, 0);
    ctx.list.currentTop = &ctx.list.dir.top;
    runListScreen(frame, ctx.list.dir.entries, &ctx.list.dir.count);
}

struct ModeStep {
    int16_t mode;
    void (*step)(FrameState& frame);
};

const ModeStep ModeSteps[] = {
    {ModeFrame, drawFrame},
    {ModePath, showPath},
    {ModeLoad, loadDirectory},
    {ModeList, runDirectoryList},
};

void runModeLoop(FrameState& frame)
{
    while (frame.appMode != ModeEnd) {
        const ModeStep* found = nullptr;
        for (const ModeStep& s : ModeSteps) {
            if (s.mode == frame.appMode)
                found = &s;
        }
        if (found == nullptr)
            return;
        found->step(frame);
    }
}

// Selects the drive of startDir; DOS reports the number of drives.
void selectStartDrive(FrameState& frame)
{
    frame.program.list.driveCount = static_cast<int16_t>(dosSelectDisk(frame.startDir[0] - 'A'));
}

}  // namespace

bool fitScreenToWindow(const SettingsRecord& settings)
{
    int rows = consoleRows();
    int wanted = settings.WINDOW == 0 || rows <= TextRows ? TextRows : (rows > MaxTextRows ? MaxTextRows : rows);
    if (wanted == crtRows())
        return false;
    crtSetRows(wanted);
    return true;
}

void paintFrame()
{
    clearScreen(' ', AttrWhite);
    char line[2 * 80 + 1];
    auto at = [](int row) { return row < 0 ? crtRows() + row : row; };
    for (const FrameRow& row : FrameRows) {
        makeFrameLine(row, line);
        for (int r = at(row.firstRow); r <= at(row.lastRow); ++r)
            putText(0, r, line, AttrCyan);
    }
    for (const FrameText& t : FrameTexts)
        putText(t.col, t.row, t.text, t.attr);
}

void drawFrame(FrameState& frame)
{
    fitScreenToWindow(frame.program.settings);
    paintFrame();
    frame.appMode = ModePath;
}

void paintPath(ProgramContext& ctx)
{
    // The path's room is blanked first (never the page indicator).
    char blank[PathRoom + 1];
    std::snprintf(blank, sizeof blank, "%*s", PathRoom, "");
    putText(PathColumn, 1, blank, AttrWhite);
    dosGetCwd(ctx.list.currentPath, sizeof ctx.list.currentPath);
    // A deep path is shown as far as it fits on the row, never wrapped
    // over the frame; currentPath itself stays whole.
    char shown[PathRoom + 1];
    int length = static_cast<int>(std::strlen(ctx.list.currentPath));
    if (length > PathRoom)
        length = splitsAt(ctx.list.currentPath, PathRoom - 1) ? PathRoom - 1 : PathRoom;
    std::memcpy(shown, ctx.list.currentPath, length);
    shown[length] = '\0';
    putText(PathColumn, 1, shown, AttrWhite);
}

void showPath(FrameState& frame)
{
    paintPath(frame.program);
    frame.appMode = ModeLoad;
}

void restoreStartState(FrameState& frame)
{
    fepEnd();
    if (frame.startDir[0] != '\0') {
        selectStartDrive(frame);
        dosChdir(frame.startDir);
    }
    comRun("cls");
    showCursor();
}

namespace {

int runProgram(FrameState& frame)
{
    ProgramContext& ctx = frame.program;
    setFatalHook(ctx.screen, {[](void* owner) { restoreStartState(*static_cast<FrameState*>(owner)); }, &frame});
    setTextMode(0);
    frame.appMode = ModeFrame;
    hideCursor();
    fepStart();
    // The start directory, under the critical-error retry rule: any key
    // but ESC in the error box reads it again, ESC ends with code 1.
    // Not on any mapped drive, nothing can be listed or restored either.
    int got = -1;
    CriticalAnswer answer = retryOnCriticalError(ctx.screen.critical, [&] {
        got = dosGetCwd(frame.startDir, sizeof frame.startDir);
    });
    if (answer.abandoned || got != 0) {
        frame.startDir[0] = '\0';
        fepEnd();
        showCursor();
        return 1;
    }
    selectStartDrive(frame);
    ctx.list.currentDrive = frame.startDir[0];
    char digest[65];
    int from = readSettings(ctx.settings, digest);
    trustStartSettings(ctx, from, digest);
    consoleSetMouse(ctx.settings.MOUSE != 0);
    runModeLoop(frame);
    restoreStartState(frame);
    return 0;
}

}  // namespace

int zamoraxMain()
{
    FrameState frame;
    installTitleIndexHook(frame.program);
    // The box answers into the program's screen.
    CriticalHandlerScope handler(onCriticalError, &frame.program.screen);
    return runProgram(frame);
}
