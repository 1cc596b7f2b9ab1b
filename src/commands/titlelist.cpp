// SPDX-License-Identifier: GPL-3.0-or-later
// Appends a section listing the directory's documents and their titles (or a
// section a folder of other rows: a search's) to
// ZAMLST.$$$ in the TMP directory (or the current directory), and says
// where it went.
#include "commands/titlelist.h"

#include <cstdio>
#include <cstring>

#include "commands/drives.h"
#include "docs/catalogue.h"
#include "platform/dos/dos.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr int PathSize = 260;

// "%s\ZAMLST.$$$" of the TMP directory, else of currentPath, without a
// doubled backslash. A final 5Ch that is the second byte of a double-byte
// character belongs to the name and stays.
void listFileName(const ProgramContext& ctx, char* out, size_t size)
{
    const char* tmp = dosGetEnv("TMP");
    char dir[PathSize];
    snprintf(dir, sizeof dir, "%s", tmp ? tmp : ctx.list.currentPath);
    int len = static_cast<int>(strlen(dir));
    if (len > 0 && dir[len - 1] == '\\' && !isTrailAt(dir, len - 1))
        dir[len - 1] = '\0';
    snprintf(out, size, "%s\\%s", dir, "ZAMLST.$$$");
}

// Opens the list file for appending under the retry rule; nullptr when the
// user abandoned a critical error or the file did not open.
DosFile* openListFile(CriticalAnswer& critical, const char* path, bool* abandoned)
{
    DosFile* f = nullptr;
    bool gaveUp = retryOnCriticalError(critical, [&] {
        if (f)
            dosFclose(f);  // opened by an attempt that raised a critical error
        f = dosFopen(path, "a");
    }).abandoned;
    if (!gaveUp)
        return f;
    if (f)
        dosFclose(f);
    *abandoned = true;
    return nullptr;
}

// false when the text could not be written.
bool writeHeader(const char* directory, DosFile* f)
{
    char pattern[16];
    snprintf(pattern, sizeof pattern, "%.2s\\*.*", directory);
    // A search with the volume attribute alone finds the label and nothing else.
    DosFindData found = {};
    bool labelled = dosFindFirst(pattern, AttrVolume, &found) == 0;
    if (labelled)
        dosFindClose(&found);

    char line[PathSize + 64];
    if (labelled)
        snprintf(line, sizeof line, "\n===== Ｖolume : %s     Ｄirectory : %s =====\n\n", found.name, directory);
    else
        snprintf(line, sizeof line, "\n===== Ｖolume : なし     Ｄirectory : %s =====\n\n", directory);
    return dosFputs(line, f) >= 0;
}

// "%-8s.%-3s" of the name split at its first dot, two spaces, the title.
bool writeDocumentLine(DosFile* f, const FileEntry* e)
{
    const char* dot = strchr(e->name, '.');
    int baseLength = dot ? static_cast<int>(dot - e->name) : static_cast<int>(strlen(e->name));
    char line[160];
    snprintf(line, sizeof line, "%-8.*s.%-3s  %s\n", baseLength, e->name, dot ? dot + 1 : "", e->title);
    return dosFputs(line, f) >= 0;
}

// Whether the list file is there before it is opened for appending.
bool listFileExists(const char* path)
{
    DosFindData found = {};
    bool there = dosFindFirst(path, AttrReadOnly | AttrHidden | AttrSystem | AttrArchive, &found) == 0;
    if (there)
        dosFindClose(&found);
    return there;
}

// The sections after what the file held: whole, or not at all and said. A
// file that was there is cut back to its old end; one this run created is
// removed. true when written.
bool writeSections(ProgramContext& ctx, const std::vector<TitleSection>& sections, DosFile* f, const char* path,
                   bool existed)
{
    long start = dosFseek(f, 0, 2) == 0 ? dosFtell(f) : -1;
    bool ok = start >= 0;
    for (const TitleSection& section : sections) {
        ok = ok && writeHeader(section.directory, f);
        for (int i = 0; ok && i < section.count; i++) {
            const FileEntry* e = section.entries[i];
            if (e->kind != KindDirectory && e->kind != KindArchive)
                ok = writeDocumentLine(f, e);
        }
    }
    ok = ok && dosFflush(f) == 0;
    if (!ok && start >= 0)
        dosFtruncate(f, start);
    if (dosFclose(f) != 0)
        ok = false;
    if (!ok && !existed)
        dosDelete(path);
    if (!ok)
        showMessage(ctx.screen, "リストファイルへの書き込みに失敗しました");
    return ok;
}

// "リストファイルを出力しました : PATH" on row 24, as much of the path as
// the row holds; it stays until the next key.
void showWhereWritten(const char* path)
{
    constexpr int RowBytes = 80;
    char note[RowBytes + 1];
    int length = std::snprintf(note, sizeof note, "リストファイルを出力しました : %s", path);
    if (length > RowBytes && splitsAt(note, RowBytes - 1))
        note[RowBytes - 1] = '\0';
    showRowText(note, AttrWhite);
}

}  // namespace

int writeTitleList(ProgramContext& ctx)
{
    return writeTitleList(ctx, {{ctx.list.currentPath, ctx.list.dir.entries, ctx.list.dir.count}});
}

int writeTitleList(ProgramContext& ctx, const std::vector<TitleSection>& sections)
{
    bool written = false;
    char path[PathSize + 16];
    SavedScreen screen(ctx.screen);
    if (askConfirm(ctx.screen, "リストファイルを出力します") == 0) {
        // The question's box goes before a critical-error box can open.
        screen.restore();
        listFileName(ctx, path, sizeof path);
        bool abandoned = false;
        bool existed = listFileExists(path);
        DosFile* f = openListFile(ctx.screen.critical, path, &abandoned);
        if (f) {
            written = writeSections(ctx, sections, f, path, existed);
        } else if (!abandoned) {
            showMessage(ctx.screen, "リストファイルがオープンできません");
        }
    }
    screen.restore();
    if (written)
        showWhereWritten(path);
    return written ? 1 : 0;
}
