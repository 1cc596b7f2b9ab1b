// SPDX-License-Identifier: GPL-3.0-or-later
// Rename the document under the cursor; its extension always stays.
#include "commands/rename.h"

#include <cstdio>
#include <cstring>

#include "docs/catalogue.h"
#include "platform/dos/dos.h"
#include "platform/crt/keyboard.h"
#include "platform/dos/memory.h"
#include "platform/text/sjis.h"
#include "screen/editor.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr int BaseLimit = 9;  // editLine keeps the base name to 8 bytes

void showInvalidName()
{
    const char* text = " ファイル名が不正です ";
    showRowText(text, AttrRedReverse);
    dosConsoleRead();
}

// One attempt: the box, the edit, the question and the DOS rename.
// 0 done or given up (leave the command), 1 edit again.
int renameAttempt(ProgramContext& ctx, FileEntry* e)
{
    const char* note = " 注意：拡張子は変更出来ません ";
    drawBox(28, 11, 51, 13, 4, AttrCyan);
    putText(30, 11, "【ファイル名の変更】", AttrCyan);
    showRowText(note, AttrLabel);

    const char* dot = strchr(e->name, '.');
    const char* ext = dot ? dot + 1 : "";
    size_t baseLength = dot ? static_cast<size_t>(dot - e->name) : strlen(e->name);
    if (baseLength > BaseLimit - 1)
        baseLength = BaseLimit - 1;
    char base[BaseLimit] = {};
    memcpy(base, e->name, baseLength);

    int16_t editModified = 0;
    if (editLine(ctx.screen, 34, 12, base, BaseLimit, &editModified) != 1 || editModified == 0)
        return 0;
    clearRow(lastRow());
    putText(21, lastRow(), "変更してもよろしいですか？", AttrYellow);
    if (askYesNo(ctx.screen, 50, lastRow(), AttrYellow) != 0)
        return 1;
    if (strlen(base) >= BaseLimit)
        return 0;
    if (base[0] == '\0' || hasForbiddenNameChar(base, 0)) {
        showInvalidName();
        return 1;
    }

    char newName[16];
    snprintf(newName, sizeof newName, "%s.%s", base, ext);
    // The row's copy is made before DOS renames, so a failed allocation
    // can never leave the row naming a file that no longer exists. DOS is
    // given the upper-cased name too (the full-width letters included), so
    // the file is named as the row shows it.
    char* stored = sysStrdup(newName);
    if (stored == nullptr)
        return 0;
    dosUpperTypedName(stored);

    int result = -1;
    if (retryOnCriticalError(ctx.screen.critical, [&] { result = dosRename(e->name, stored); }).abandoned) {
        sysFree(stored);
        return 0;
    }
    if (result != 0) {
        sysFree(stored);
        showInvalidName();
        return 1;
    }
    // Whatever DOS made of the name is what the row holds from now on.
    DosFindData found;
    if (dosFindFirst(stored, AttrReadOnly | AttrHidden | AttrSystem, &found) == 0) {
        if (std::strlen(found.name) <= std::strlen(stored))
            std::strcpy(stored, found.name);
        dosFindClose(&found);
    }
    // What keeps titles elsewhere forgets the old name and learns the new.
    ctx.titleWritten.tell(e->name);
    sysFree(e->name);
    e->name = stored;
    ctx.titleWritten.tell(e->name);
    return 0;
}

}  // namespace

int hasForbiddenNameChar(const char* text, int allowDot)
{
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p; p += sjisCharLength(p)) {
        if (*p == '.' ? allowDot == 0 : dosForbiddenNameByte(*p) == 1)
            return 1;
    }
    return 0;
}

void renameEntry(ProgramContext& ctx, int index)
{
    if (ctx.list.archiveMode == 1)
        return;
    SavedScreen screen(ctx.screen);
    while (renameAttempt(ctx, ctx.list.dir.entries[index]) == 1) {
    }
}
