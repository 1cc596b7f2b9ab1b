// SPDX-License-Identifier: GPL-3.0-or-later
// Entering a directory, changing drive, the DOS shell and starting the
// application of a document.
#include "commands/drives.h"

#include <cstdio>
#include <cstring>

#include "docs/catalogue.h"
#include "platform/programs/command.h"
#include "platform/dos/dos.h"
#include "platform/input/fep.h"
#include "platform/crt/keyboard.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr char EscChar = 0x1B;

// Program started for each document kind (index = kind; 0 none).
const char* const Applications[4] = {nullptr, "VEK", "HANA", "SNS"};

// Selects a drive by letter and keeps driveCount current.
void selectDrive(ListState& list, char letter)
{
    list.driveCount = static_cast<int16_t>(dosSelectDisk(letter - 'A'));
}

void showInvalidDrive()
{
    const char* text = " ドライブ指定が不正です ";
    showRowText(text, AttrRedReverse);
    dosConsoleRead();
    clearRow(lastRow());
}

// The next byte typed; mouse presses before it are passed over (a click
// outside the prompt does nothing), characters code page 932 cannot hold
// are named on row 24 until the next key.
uint8_t readTypedByte(ScreenState& screen)
{
    KeyEntry press;
    std::u32string refused;
    keySetTextRoom(1);  // a drive letter
    for (;;) {
        if (biosKeyWaiting() == 0)
            continue;
        if (biosWaitingMouse(press)) {
            biosDropKey();
        } else if (biosWaitingRefused(refused)) {
            biosDropKey();
            sayRefused(screen, refused);
        } else {
            keySetTextRoom(-1);
            return dosConsoleRead();
        }
    }
}

// The drive prompt loop: 0 when another drive is now current (currentDrive
// set), 1 when nothing changed; then the old drive is selected again,
// whatever an attempt on the way left selected.
int promptDrive(ProgramContext& ctx)
{
    auto last = static_cast<signed char>(0x40 + ctx.list.driveCount);
    char line[32];
    snprintf(line, sizeof line, "[   ]   < A: - %c: >", last);
    bool otherSelected = false;  // a failed attempt left another drive selected
    for (;;) {
        putText(30, 13, line, AttrWhite);
        setCursorPos(32, 13);
        showCursor();
        auto c = static_cast<signed char>(readTypedByte(ctx.screen));
        if (c >= 'a' && c <= 'z')
            c = static_cast<signed char>(c - 0x20);
        if (c >= 'A' && c <= last) {  // signed: bytes from 80h up never match
            putCell(32, 13, static_cast<uint8_t>(c), AttrWhite);
            hideCursor();
            if (c == ctx.list.currentDrive)
                break;
            // Room for a host-deep path, not only the 80 bytes of a DOS one.
            char path[sizeof ctx.list.currentPath] = "";
            CriticalAnswer answer = attemptOnce(ctx.screen.critical, [&] {
                selectDrive(ctx.list, c);
                dosGetCwd(path, sizeof path);
            });
            otherSelected = true;
            if (answer.code != -1) {
                if (!answer.abandoned)
                    continue;
                break;
            }
            if (path[0] != c)
                break;
            ctx.list.currentDrive = c;
            return 0;
        }
        if (c == EscChar) {
            hideCursor();
            break;
        }
        showInvalidDrive();
    }
    if (otherSelected)
        selectDrive(ctx.list, ctx.list.currentDrive);
    return 1;
}

// Hands the screen to a program (the caller has saved it): input method
// off, "cls".
void beginProgram()
{
    fepSuspend();
    comRun("cls");
}

}  // namespace

int changeDirectory(ProgramContext& ctx, const char* name)
{
    if (ctx.list.archiveMode == 1)
        return 1;
    // A directory that cannot be made current (gone, or deeper than a DOS
    // path holds) is said, and the list stays as it is: the program never
    // shows one folder while it reads and writes another.
    if (dosChdir(name) != 0) {
        char message[80];
        snprintf(message, sizeof message, "ディレクトリに移動出来ませんでした : %s", name);
        showMessage(ctx.screen, message);
        return 1;
    }
    clearListArea();
    ctx.list.returnToParent = 0;
    if (strcmp(name, "..") == 0) {
        ctx.list.returnToParent = 1;
        const char* sep = strrchr(ctx.list.currentPath, '\\');
        snprintf(ctx.list.returnName, sizeof ctx.list.returnName, "%.12s", sep ? sep + 1 : ctx.list.currentPath);
    }
    return 0;
}

int changeDrive(ProgramContext& ctx)
{
    if (ctx.list.archiveMode == 1)
        return 1;
    SavedScreen screen(ctx.screen);
    drawBox(23, 10, 56, 14, 4, AttrCyan);
    putText(25, 11, "変更ドライブを入力してください", AttrYellow);
    return promptDrive(ctx);
}

void runDosShell(ProgramContext& ctx)
{
    SavedScreen screen(ctx.screen);
    beginProgram();
    putText(0, 0, "EXIT で ZAM に戻ります", AttrWhite);
    showCursor();
    comRunShell();
    fepResume();
    hideCursor();
    // Whatever the user did in the shell, the program's drive and directory come back.
    selectDrive(ctx.list, ctx.list.currentPath[0]);
    dosChdir(ctx.list.currentPath);
}

int launchApplication(ProgramContext& ctx, int index)
{
    const FileEntry* e = ctx.list.dir.entries[index];
    if (ctx.list.archiveMode == 1 || e->kind < KindIchitaro || e->kind > KindSanshiro)
        return 0;
    // The name comes from the directory search (an 8.3 name without blanks)
    // and is passed as one word; no shell ever reads the line.
    char line[32];
    snprintf(line, sizeof line, "%s", Applications[e->kind]);
    appendNameWord(line, sizeof line, e->name);
    // An application that is not there is said, and nothing else happens.
    if (comFindProgram(line) == 0) {
        reportProgram(ctx.screen, ComNotFound, line);
        return 0;
    }
    int status = 0;
    {
        SavedScreen screen(ctx.screen);
        beginProgram();
        status = comRun(line);
        fepResume();
        hideCursor();
        static const char Prompt[] = "何かキーを押してください\n";
        dosWrite(1, Prompt, sizeof Prompt - 1);
        dosConsoleRead();
    }
    reportProgram(ctx.screen, status, line);
    return 1;
}
