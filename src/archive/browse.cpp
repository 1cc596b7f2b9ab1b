// SPDX-License-Identifier: GPL-3.0-or-later
// The archive view: reads the member headers, keeps the documents of every
// method the bundled archiver extracts, with the titles decoded from their
// starts, and runs the list on them.
#include "archive/browse.h"

#include <cstdio>
#include <cstring>

#include "decoders/lh5.h"
#include "lzh/lzh.h"
#include "docs/catalogue.h"
#include "docs/listing.h"
#include "docs/titles.h"
#include "platform/dos/dos.h"
#include "platform/dos/memory.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr int DecodedSize = 256;
constexpr int TitleBufSize = 100;
constexpr char DamagedText[] = "圧縮ファイルが壊れているため、一部のファイルを表示出来ません";
constexpr char TooManyFormat[] = "対象ファイルが多いため、%d番目以降のファイルを表示出来ません";

// The name a member's row shows: its stored name as a directory listing
// shows a host name of that spelling; an alias numbered past those of the
// rows before it when it does not fit 8.3, or when a row before has that
// name for a file name spelt otherwise (members a.jsw and A.JSW: A.JSW and
// A~1.JSW, as Melt writes them side by side; ONE\OK.JSW and TWO\OK.JSW
// are both OK.JSW).
void memberRowName(const Catalogue& archive, const char* stored, char out[13]) {
    int alias = dosShortNameOf(stored, 0, out);
    for (int n = 0, i = 0; i < archive.count; i++) {
        const FileEntry* row = archive.entries[i];
        if (strcmp(row->name, out) != 0) continue;
        const char* slash = strrchr(row->member, '/');
        if (alias == 0 && strcmp(slash != nullptr ? slash + 1 : row->member, stored) == 0) continue;
        alias = dosShortNameOf(stored, ++n, out);
        i = -1;
    }
}

// Row of the current member, with the title found in its decoded start;
// nullptr when memory ran out.
FileEntry* makeMemberRow(const char* name, const MemberHeader& member, const uint8_t* decoded) {
    TitleField where = titleFieldOf(name);
    char title[TitleBufSize];
    memset(title, 0, sizeof title);
    memcpy(title, decoded + where.titleOffset, size_t(where.titleLength));

    FileEntry* row = static_cast<FileEntry*>(sysAlloc(sizeof(FileEntry)));
    if (row == nullptr) return nullptr;
    row->mark = 0;
    row->unread = 0;
    row->kind = kindOfName(name);
    row->name = sysStrdup(name);
    row->title = row->name ? sysStrdup(title) : nullptr;
    row->member = row->title ? sysStrdup(member.path) : nullptr;
    if (row->member == nullptr) {
        sysFree(row->title);
        sysFree(row->name);
        sysFree(row);
        return nullptr;
    }
    row->attrib = member.attrib;
    row->time = member.time;
    row->date = member.date;
    row->size = member.size;
    return row;
}

}  // namespace

MembersRead readArchiveMembers(ProgramContext& ctx, ArchiveWalk& walk) {
    char stored[MemberNameSize];
    char name[13];
    uint8_t decoded[DecodedSize];
    MemberDecoder decoder{};
    while (readMemberHeader(walk, stored)) {
        // OS/2 extended attributes are no document, whatever their name.
        if (walk.member.extendedAttributes) continue;
        memberRowName(ctx.list.archive, stored, name);
        if (documentTypeIndex(name) == 0) continue;
        // Past the archive's end the member's start would be decoded from
        // bytes that are not there.
        if (memberCutShort(walk)) return MembersDamaged;
        if (decodeMemberStart(decoder, walk, decoded, DecodedSize) != 0) continue;
        if (ctx.list.archive.count == ctx.list.archive.capacity) return MembersTooMany;
        FileEntry* row = makeMemberRow(name, walk.member, decoded);
        if (row == nullptr) fatalError(ctx.screen, "メモリ不足で圧縮ファイルの情報が取得出来ません", 1);
        ctx.list.archive.entries[ctx.list.archive.count++] = row;

        char progress[80];
        snprintf(progress, sizeof progress, " %s (%3d) ", "圧縮ファイル内を検索中です", ctx.list.archive.count);
        putText(centerColumn(progress), 12, progress, AttrHint);
    }
    if (walk.stopped == WalkUnreadable) return MembersUnreadable;
    return walk.stopped == WalkDamaged ? MembersDamaged : MembersAll;
}

void browseArchive(ProgramContext& ctx, int rowIndex, ListLoop listLoop) {
    if (ctx.list.archiveMode == 1) return;
    setArchiveMode(ctx, 1);
    snprintf(ctx.list.archivePath, sizeof ctx.list.archivePath, "%s", ctx.list.dir.entries[rowIndex]->name);

    DosFile* file = dosFopen(ctx.list.archivePath, "rb");
    if (file == nullptr) {
        setArchiveMode(ctx, 0);
        char text[80];
        snprintf(text, sizeof text, "圧縮ファイルがオープン出来ませんでした : %s", ctx.list.archivePath);
        showMessage(ctx.screen, text);
        // The message took row 24 from the labels, which are drawn only on a change.
        drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, ctx.screen.labels.suppressed, 1);
        return;
    }
    ctx.list.archive.count = 0;
    SavedScreen screen(ctx.screen);
    clearListArea();

    DosArchiveInput input(file);
    ArchiveWalk walk{};
    walk.archiveFile = &input;
    MembersRead read = input.length() == UnknownLength ? MembersUnreadable : readArchiveMembers(ctx, walk);
    // A read or seek error ends the walk as the end of the archive would:
    // the rows before it are not the archive's contents, and the failure is
    // said as for a document (after the critical-error box of a read fault).
    int readFailed = dosFerror(file) != 0 || read == MembersUnreadable;
    dosFclose(file);

    ctx.list.archive.pageNo = 1;
    ctx.list.archive.top = 0;
    if (readFailed != 0) {
        showMessage(ctx.screen, readFailureText(ctx.list.archivePath).text);
    } else if (drawPage(ctx.list.archive.entries, 0, ctx.list.archive.count) == 1) {
        showMessage(ctx.screen, read == MembersDamaged ? DamagedText : "圧縮ファイル内に対象ファイルが見つかりません");
    } else {
        // Rows the list does not hold are said before it runs.
        if (read != MembersAll) {
            char tooMany[80];
            snprintf(tooMany, sizeof tooMany, TooManyFormat, ctx.list.archive.capacity + 1);
            showMessage(ctx.screen, read == MembersDamaged ? DamagedText : tooMany);
            drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, ctx.screen.labels.suppressed, 1);
        }
        ctx.list.currentTop = &ctx.list.archive.top;
        listLoop.run(listLoop.owner, ctx.list.archive.entries, &ctx.list.archive.count);
    }

    releaseCatalogue(&ctx.list.archive);
    setArchiveMode(ctx, 0);
    ctx.list.currentTop = &ctx.list.dir.top;
    // Without a saved screen (DOS memory ran out) the list draws itself again.
}
