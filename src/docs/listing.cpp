// SPDX-License-Identifier: GPL-3.0-or-later
// List lines on rows 7-22 (name at column 2, title at column 17), pages of
// 16 rows, cursor motion and the date and time texts of the info line.
#include "docs/listing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "docs/settings.h"
#include "platform/dos/dos.h"
#include "platform/sys/dos_time.h"
#include "screen/keys.h"
#include "screen/text.h"
#include "platform/text/sjis.h"

namespace {

constexpr int NameColumn = 2;
constexpr int TitleColumn = 17;

// Shows page p: top := 16p through currentTop, then the page is drawn.
void showPage(ListState& list, FileEntry** entries, int page, int count)
{
    *list.currentTop = static_cast<int16_t>(page * pageRows());
    drawPage(entries, *list.currentTop, count);
}


const char* const KindLabels[] = {
    "ディレクトリ", "　一太郎文書", "　　花子図形", "三四郎シート", "圧縮ファイル",
};

}  // namespace

TextAttr markAttr(uint16_t mark)
{
    switch (mark) {
    case 1:
        return AttrYellow;
    case 2:
        return AttrGreen;
    default:
        return AttrWhite;
    }
}

int drawPage(FileEntry** entries, int top, int count)
{
    clearListArea();
    if (count == 0)
        return 1;
    for (int i = top; i < top + pageRows() && i < count; ++i)
        drawListLine(entries, i, 0, markAttr(entries[i]->mark), FirstListRow + i - top);
    return 0;
}

void drawListLine(FileEntry** entries, int index, int highlight, TextAttr attr, int listRow)
{
    const FileEntry* row = entries[index];
    if (highlight == 1)
        attr |= AttrReverseBit;

    // Names of files are shown as base padded to 8, the dot, extension padded to 3.
    char text[300];
    if (row->attrib & 0x10) {
        std::snprintf(text, sizeof text, "%-12s", row->name);
    } else {
        const char* dot = std::strchr(row->name, '.');
        int baseLength = dot ? static_cast<int>(dot - row->name) : static_cast<int>(std::strlen(row->name));
        std::snprintf(text, sizeof text, "%-8.*s.%-3s", baseLength, row->name, dot ? dot + 1 : "");
    }
    putText(NameColumn, listRow, text, attr);

    // A 64-byte Hanako title is shown with 59 bytes where 60 would end
    // inside a double-byte character.
    int width = 60;
    if (row->kind == KindHanako && std::strlen(row->title) > 59 && splitsAt(row->title, 59))
        width = 59;
    std::snprintf(text, sizeof text, "%-60.*s", width, row->title);
    putText(TitleColumn, listRow, text, attr);
}

// The size in the seven cells it has: bytes, else kilobytes, else megabytes;
// FFFFFFFFh is what DOS gives for a file of 4 GiB or more.
namespace {

constexpr int InfoWidth = 55;

void formatSize(uint32_t size, char* buffer, size_t length)
{
    if (size == 0xFFFFFFFFu)
        std::snprintf(buffer, length, ">=4096M");
    else if (size <= 9999999u)
        std::snprintf(buffer, length, "%7lu", static_cast<unsigned long>(size));
    else if (size / 1024 <= 999999u)
        std::snprintf(buffer, length, "%6luK", static_cast<unsigned long>(size / 1024));
    else
        std::snprintf(buffer, length, "%6luM", static_cast<unsigned long>(size / (1024 * 1024)));
}

}  // namespace

namespace {

// The folders of an archive member's stored path as DOS writes them
// ("ONE\\SUB\\"), in at most cells cells: when longer, ".." and the end of
// them that fits (whole characters). "" for a member stored without one.
void memberFolderText(const char* path, char* out, size_t size, int cells)
{
    out[0] = '\0';
    const char* name = std::strrchr(path, '/');
    if (name == nullptr || cells < 3)
        return;
    std::string folder(path, static_cast<size_t>(name - path) + 1);
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    if (textWidth(folder.c_str()) <= cells) {
        std::snprintf(out, size, "%s", folder.c_str());
        return;
    }
    // The first character from which the rest fits beside "..".
    size_t from = folder.size() - 1;
    for (size_t i = 0; i < folder.size(); i += size_t(sjisCharLength(folder.c_str() + i)))
        if (textWidth(folder.c_str() + i) <= cells - 2) {
            from = i;
            break;
        }
    std::snprintf(out, size, "..%s", folder.c_str() + from);
}

}  // namespace

void showInfo(ProgramContext& ctx, FileEntry** entries, int index, int count)
{
    const FileEntry* row = entries[index];
    char date[16];
    char time[16];
    char size[16];
    formatDate(row->date, date);
    formatTime(row->time, time);
    formatSize(row->size, size, sizeof size);
    // Every text fills the row up to the kind label (columns 9-63), so
    // nothing of a longer one before it stays.
    char text[96];
    if (row->attrib & AttrDirectory)
        std::snprintf(text, sizeof text, "%-13s   -------  %s   %s", row->name, date, time);
    else
        std::snprintf(text, sizeof text, "%-13s   %s  %s   %s", row->name, size, date, time);
    // An archive member stored in folders: where it lies, in the cells left
    // before the kind label, so that members of one name in two folders differ.
    if (row->member != nullptr) {
        char folder[48];
        size_t used = std::strlen(text);
        memberFolderText(row->member, folder, sizeof folder, InfoWidth - static_cast<int>(used) - 2);
        if (folder[0] != '\0')
            std::snprintf(text + used, sizeof text - used, "  %s", folder);
    }
    char padded[InfoWidth + 1];
    std::snprintf(padded, sizeof padded, "%-*.*s", InfoWidth, InfoWidth, text);
    putText(9, 3, padded, AttrWhite);

    if (ctx.settings.FPMODE == 0)
        std::snprintf(text, sizeof text, "%2d/%-2d Page ", *currentPageNo(ctx.list), (count - 1) / pageRows() + 1);
    else
        std::snprintf(text, sizeof text, " %4d Files", count);
    putText(65, 1, text, AttrWhite);

    if (row->kind >= KindDirectory && row->kind <= KindArchive)
        putText(64, 3, KindLabels[row->kind], AttrWhite);
    else
        blankSpan(64, 3, 12);
}

void moveCursor(ListState& list, FileEntry** entries, int16_t* cursor, int16_t* row, uint16_t key, int count)
{
    int page = *cursor / pageRows();
    int lastPage = (count - 1) / pageRows();
    TextAttr a = markAttr(entries[*cursor]->mark);
    int16_t* pageNo = currentPageNo(list);

    // The cursor line stands on row FirstListRow + *row.
    if (key != KeyUp && key != KeyDown)
        drawListLine(entries, *cursor, 0, a, FirstListRow + *row);

    switch (key) {
    case KeyHome:
        if (page > 0)
            showPage(list, entries, 0, count);
        *cursor = 0;
        *row = 0;
        *pageNo = 1;
        break;
    case KeyRollUp:
    case KeyLeft:
        if (page > 0) {
            *pageNo = static_cast<int16_t>(page);
            showPage(list, entries, page - 1, count);
            *cursor = static_cast<int16_t>(pageRows() * (page - 1));
        } else {
            *cursor = 0;
        }
        *row = 0;
        break;
    case KeyRollDown:
    case KeyRight:
        if (page < lastPage) {
            *pageNo = static_cast<int16_t>(page + 2);
            showPage(list, entries, page + 1, count);
            *cursor = static_cast<int16_t>(pageRows() * (page + 1));
            *row = 0;
        } else {
            *cursor = static_cast<int16_t>(count - 1);
            *row = static_cast<int16_t>(count - 1 - pageRows() * page);
        }
        break;
    case KeyUp:
        if (*cursor == 0)
            break;
        if (*row > 0) {
            drawListLine(entries, *cursor, 0, a, FirstListRow + *row);
            --*cursor;
            --*row;
        } else {
            --*cursor;
            *pageNo = static_cast<int16_t>(page);
            showPage(list, entries, page - 1, count);
            *row = pageRows() - 1;
        }
        break;
    case KeyDown:
        if (*cursor + 1 >= count)
            break;
        if (*row < pageRows() - 1) {
            drawListLine(entries, *cursor, 0, a, FirstListRow + *row);
            ++*cursor;
            ++*row;
        } else {
            ++*cursor;
            showPage(list, entries, page + 1, count);
            *pageNo = static_cast<int16_t>(page + 2);
            *row = 0;
        }
        break;
    default:
        break;
    }
}

// buffer: at least 9 bytes ("YY-MM-DD").
char* formatDate(uint16_t date, char* buffer)
{
    DosFields f = dosFields(0, date);
    std::snprintf(buffer, 9, "%02d-%02d-%02d", f.year % 100, f.month, f.day);
    return buffer;
}

// buffer: at least 9 bytes ("HH:MM AM"); hours 0-11 with A or P.
char* formatTime(uint16_t time, char* buffer)
{
    DosFields f = dosFields(time, 0);
    std::snprintf(buffer, 9, "%02d:%02d %cM", f.hour % 12, f.minute, f.hour >= 12 ? 'P' : 'A');
    return buffer;
}
