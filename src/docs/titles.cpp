// SPDX-License-Identifier: GPL-3.0-or-later
// The title field of documents: 60 or 64 bytes of Shift-JIS at offset 64,
// ended by the first NUL or the end of the field.
#include "docs/titles.h"

#include <cstdio>
#include <cstring>

#include "docs/catalogue.h"
#include "docs/settings.h"
#include "platform/dos/memory.h"
#include "platform/text/sjis.h"
#include "screen/messages.h"
#include "screen/text.h"

const char DirectoryBanner[] = "=======================  Ｄirectory  =======================";
const char ArchiveBanner[] = "===================== Ｃompress Ｆile ======================";

namespace {

constexpr int FieldCapacity = 64;
constexpr const char ProbeName[] = "ZAMTST.$$$";
// Every attribute but the volume label.
constexpr uint16_t FindAnyFile = AttrReadOnly | AttrHidden | AttrSystem | AttrDirectory | AttrArchive;

constexpr const char OpenFailed[] = "ファイルがオープン出来ませんでした : %s";
constexpr const char SeekFailed[] = "ファイルポインタエラーです : %s";
constexpr const char ReadFailed[] = "ファイルの読み込みに失敗しました : %s";
constexpr const char WriteFailed[] = "ファイルへの書き込みに失敗しました : %s";
constexpr const char DateNotKept[] = "ファイルの日付を保持できませんでした : %s";

// A message with the document's name after " : ".
TitleMessage withName(const char* format, const char* name)
{
    TitleMessage message;
    std::snprintf(message.text, sizeof message.text, format, name);
    return message;
}

[[noreturn]] void readFailure(ScreenState& screen, int handle, const char* format, const char* name, int exitCode)
{
    if (handle >= 0)
        dosClose(handle);
    fatalError(screen, withName(format, name).text, exitCode);
}

// Puts the message in why; its text.
const char* failWith(const char* format, const char* name, TitleMessage* why)
{
    *why = withName(format, name);
    return why->text;
}

const char* closeWithText(int handle, const char* format, const char* name, TitleMessage* why)
{
    dosClose(handle);
    return failWith(format, name, why);
}

// The writability probe under the critical-error retry rule. false when the
// user gave up in the critical-error box. The probe has no name in the
// folder, so no crash leaves it behind and no file of its name is touched.
bool probeDisk(CriticalAnswer& critical)
{
    return !retryOnCriticalError(critical, [] {
        int handle = dosCreateTemp(ProbeName);
        if (handle >= 0)
            dosClose(handle);
    }).abandoned;
}

// Puts the old field bytes and the file time back after a short write.
void undoWrite(int handle, TitleField field, const char* oldBytes, int oldCount, uint16_t time,
               uint16_t date)
{
    if (dosSeek(handle, field.titleOffset, 0) == field.titleOffset && oldCount > 0)
        dosWrite(handle, oldBytes, static_cast<unsigned>(oldCount));
    dosSetFileTime(handle, time, date);
}

}  // namespace

char* readTitle(ProgramContext& ctx, const DosFindData* found, int rowIndex)
{
    FileEntry* row = ctx.list.dir.entries[rowIndex];
    if (row->kind == KindDirectory)
        return sysStrdup(DirectoryBanner);
    if (row->kind == KindArchive)
        return sysStrdup(ArchiveBanner);

    TitleField where = titleFieldOfKind(row->kind, row->name);
    char field[FieldCapacity + 1];
    int handle = dosOpenFound(found);
    if (handle < 0) {
        // A document this user may not read is listed without a title,
        // and no title is written over the one not seen.
        if (dosLastError() == DosErrAccessDenied) {
            row->unread = 1;
            return sysStrdup("");
        }
        readFailure(ctx.screen, handle, OpenFailed, row->name, 2);
    }
    int got = dosReadAt(handle, field, static_cast<unsigned>(where.titleLength), where.titleOffset);
    if (got == DosReadAtNoPosition)
        readFailure(ctx.screen, handle, SeekFailed, row->name, 4);
    if (got < 0)
        readFailure(ctx.screen, handle, ReadFailed, row->name, 5);
    field[got] = '\0';
    dosClose(handle);
    return sysStrdup(field);
}

const char* writeTitleField(CriticalAnswer& critical, const char* name, const char* titleBytes, int keepDate,
                            int* dateKept, TitleMessage* why)
{
    *dateKept = 1;
    if (!probeDisk(critical))
        return "";

    // Read-write: the old field is kept so that a failed write can be undone.
    int handle = dosOpen(name, OpenReadWrite);
    if (handle < 0)
        return failWith(OpenFailed, name, why);
    uint16_t time = 0;
    uint16_t date = 0;
    dosGetFileTime(handle, &time, &date);
    // Only a file's owner may set its time: another's file (one all may
    // write) takes the time of the write, and the caller says so after it.
    if (keepDate != 0 && dosMaySetFileTime(handle) != 1)
        *dateKept = 0;
    TitleField where = titleFieldOf(name);
    if (dosSeek(handle, where.titleOffset, 0) != where.titleOffset)
        return closeWithText(handle, SeekFailed, name, why);
    // A file that ends inside the field gives fewer old bytes (or none).
    char oldBytes[FieldCapacity];
    int oldCount = dosRead(handle, oldBytes, static_cast<unsigned>(where.titleLength));
    if (oldCount < 0)
        return closeWithText(handle, ReadFailed, name, why);
    if (dosSeek(handle, where.titleOffset, 0) != where.titleOffset)
        return closeWithText(handle, SeekFailed, name, why);
    int written = dosWrite(handle, titleBytes, static_cast<unsigned>(where.titleLength));
    if (written < where.titleLength) {
        if (written > 0)
            undoWrite(handle, where, oldBytes, oldCount, time, date);
        return closeWithText(handle, WriteFailed, name, why);
    }
    // A time that cannot be put back would leave the file changed in a way
    // keeping the date promises not to: the old field goes back, and it is said.
    if (keepDate != 0 && *dateKept && dosSetFileTime(handle, time, date) != 0) {
        undoWrite(handle, where, oldBytes, oldCount, time, date);
        return closeWithText(handle, WriteFailed, name, why);
    }
    // After a failed close nothing tells whether the field reached the disk
    // (a network file system reports a lost write there): said as a failed write.
    if (dosClose(handle) != 0)
        return failWith(WriteFailed, name, why);
    return nullptr;
}

void writeTitle(ProgramContext& ctx, int rowIndex, const char* titleBytes)
{
    FileEntry* row = ctx.list.dir.entries[rowIndex];
    if (row->unread) {
        showMessage(ctx.screen, unreadText(row->name).text);
        return;
    }
    int dateKept = 1;
    TitleMessage why;
    const char* failure = writeTitleField(ctx.screen.critical, row->name, titleBytes, ctx.settings.DATE == 0, &dateKept,
                                          &why);
    if (failure != nullptr) {
        if (*failure != '\0')
            showMessage(ctx.screen, failure);
        return;
    }

    char* title = sysStrndup(titleBytes, static_cast<size_t>(titleFieldOf(row->name).titleLength));
    if (title == nullptr)
        fatalError(ctx.screen, "メモリ不足でデータが読み込めません", 1);
    sysFree(row->title);
    row->title = title;
    ctx.titleWritten.tell(row->name);

    if (ctx.settings.DATE != 0 || !dateKept) {
        DosFindData data;
        if (dosFindFirst(row->name, FindAnyFile, &data) == 0) {
            row->time = data.time;
            row->date = data.date;
            dosFindClose(&data);
        }
    }
    if (!dateKept)
        showMessage(ctx.screen, dateNotKeptText(row->name).text);
}

TitleMessage dateNotKeptText(const char* name)
{
    return withName(DateNotKept, name);
}

TitleMessage unreadText(const char* name)
{
    return withName(OpenFailed, name);
}

TitleMessage readFailureText(const char* name)
{
    return withName(ReadFailed, name);
}

void fillTitleField(char field[80], const char* text, int length)
{
    std::memset(field, 0, 80);
    if (length > 80)
        length = 80;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    int i = 0;
    while (i < length && t[i] != 0) {
        int n = sjisCharLength(t + i, size_t(length - i));
        // Never half a character: a lead byte whose second byte is past the
        // field or the NUL is left out (a broken one before another byte stays).
        if (n == 1 && isSjisLead(t[i]) && (i + 1 >= length || t[i + 1] == 0))
            break;
        std::memcpy(field + i, t + i, size_t(n));
        i += n;
    }
}
