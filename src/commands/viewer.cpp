// SPDX-License-Identifier: GPL-3.0-or-later
// The document viewer: the first lines of an Ichitaro document as plain
// text, made by the external converter (VIWTOOL) and shown in a box.
#include "commands/viewer.h"

#include <cstdio>

#include "commands/rename.h"
#include "docs/catalogue.h"
#include "docs/settings.h"
#include "platform/programs/command.h"
#include "platform/dos/dos.h"
#include "platform/crt/keyboard.h"
#include "platform/dos/memory.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr int SlotSize = 256;
constexpr int SourceLimit = 128;   // bytes of a read line that reach the slot
constexpr int ReadLimit = 512;     // a read line holds at most 511 bytes
constexpr int ShownCells = 74;
constexpr int DocJsw = 2;
constexpr int DocJaw = 3;

// The box needs 1 to 21 lines to stay on the screen.
int viewLines(const SettingsRecord& settings)
{
    int n = settings.VIWLINE;
    return n < 1 ? 1 : (n > 21 ? 21 : n);
}

// Runs the converter on `name` and fills the slots with its first lines,
// their number in *got. The run's status (comRun's convention), its
// command line in command.
int readConvertedLines(const SettingsRecord& settings, char* slots, int lines, const char* name, char* command,
                       size_t size, int* got)
{
    *got = 0;
    snprintf(command, size, "%s", settings.VIWTOOL);
    appendNameWord(command, size, name);
    DosFile* text = comRunCaptured(command);
    if (text == nullptr)
        return comLastStatus();
    char line[ReadLimit];
    for (; *got < lines && dosFgets(line, sizeof line, text); ++*got)
        expandLine(slots + *got * SlotSize, line);
    dosFclose(text);
    return comLastStatus();
}

void showLines(char* slots, int lines)
{
    for (int i = 0; i < lines; i++) {
        char* slot = slots + i * SlotSize;
        if (slot[0] == '\0')
            continue;
        if (textWidth(slot) > ShownCells)
            slot[splitsAt(slot, ShownCells - 1) ? ShownCells - 1 : ShownCells] = '\0';
        putText(2, lastRow() - 2 - lines + i, slot, AttrWhite);
    }
}

}  // namespace

// Copies one line (up to NUL or LF, at most 128 source bytes) into a
// 256-byte slot; a tab becomes 1 to 8 spaces up to the next multiple of 8.
void expandLine(char* slot, const char* text)
{
    int out = 0;
    for (int in = 0; in < SourceLimit && text[in] != '\0' && text[in] != '\n'; in++) {
        if (text[in] == '\t') {
            do
                slot[out++] = ' ';
            while (out % 8 != 0 && out < SlotSize - 1);
        } else {
            slot[out++] = text[in];
        }
        if (out >= SlotSize - 1)
            break;
    }
    slot[out] = '\0';
}

void viewDocument(ProgramContext& ctx, int index)
{
    if (ctx.list.archiveMode == 1)
        return;
    const FileEntry* e = ctx.list.dir.entries[index];
    int type = documentTypeIndex(e->name);
    if (type != DocJsw && type != DocJaw)
        return;
    if (hasForbiddenNameChar(e->name, 1))
        return;

    int lines = viewLines(ctx.settings);
    auto* slots = static_cast<char*>(sysAlloc(static_cast<size_t>(lines) * SlotSize));
    if (slots == nullptr)
        fatalError(ctx.screen, "メモリ不足で作業領域が作成できません", 1);
    for (int i = 0; i < lines * SlotSize; i++)
        slots[i] = '\0';

    // A converter that cannot run, or fails without a line, is said on row
    // 24 with no box; what one that failed did print is shown first.
    char command[sizeof ctx.settings.VIWTOOL + 16];
    int got = 0;
    int status = readConvertedLines(ctx.settings, slots, lines, e->name, command, sizeof command, &got);
    if (status == 0 || got > 0) {
        SavedScreen screen(ctx.screen);
        // Its bottom edge on the frame's (row 23 of the 25-row screen).
        int top = lastRow() - 3 - lines;
        drawBox(0, top, 79, lastRow() - 1, 4, AttrYellow);
        putText(30, top, " 文書ファイルの表示 ", AttrYellow);
        showLines(slots, lines);
        dosConsoleRead();
    }
    sysFree(slots);
    reportProgram(ctx.screen, status, command);
}
