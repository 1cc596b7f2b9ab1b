// SPDX-License-Identifier: GPL-3.0-or-later
// Sort the document rows of the directory catalogue by name, size, date or
// title; directories (before dirCount) and archives (from docEnd) stay put.
#include "commands/sort.h"

#include "docs/catalogue.h"
#include "platform/text/sjis.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

// Key dialog grid: N top left, S top right, D bottom left, T bottom right.
struct KeyItem {
    int col;
    int row;
    uint16_t key;
};
constexpr KeyItem KeyItems[4] = {
    {23, 11, KeyN}, {41, 11, KeyS}, {23, 13, KeyD}, {41, 13, KeyT},
};
// Moves through the items: right/left in N S D T order, down/up in N D S T.
constexpr int NextAcross[4] = {1, 2, 3, 0};
constexpr int PrevAcross[4] = {3, 0, 1, 2};
constexpr int NextDown[4] = {2, 3, 1, 0};
constexpr int PrevDown[4] = {3, 2, 0, 1};

constexpr int OrderRows[2] = {12, 14};

const char* const KeyLabels[5] = {
    "ソート条件は？", "N:ファイル名    ", "S:ファイルサイズ", "D:作成日時      ", "T:タイトル      ",
};
const char* const OrderLabels[2] = {"U:昇　順", "D:降　順"};

using Compare = int (*)(const FileEntry*, const FileEntry*);

int compareName(const FileEntry* a, const FileEntry* b)
{
    return compareText(a->name, b->name);
}

// Never 0: equal sizes count as "first before second".
int compareSize(const FileEntry* a, const FileEntry* b)
{
    return a->size > b->size ? 1 : -1;
}

// DOS packed date and time order by calendar time as unsigned numbers.
int compareDate(const FileEntry* a, const FileEntry* b)
{
    if (a->date != b->date)
        return a->date > b->date ? 1 : -1;
    if (a->time != b->time)
        return a->time > b->time ? 1 : -1;
    return 0;
}

int compareTitle(const FileEntry* a, const FileEntry* b)
{
    return compareText(a->title, b->title);
}

constexpr Compare Comparisons[4] = {compareName, compareSize, compareDate, compareTitle};

void drawKeyBox(const char* const* labels)
{
    drawBox(21, 8, 58, 15, 4, AttrCyan);
    putText(33, 9, labels[0], AttrYellow);
    for (int i = 0; i < 4; i++)
        putText(KeyItems[i].col, KeyItems[i].row, labels[i + 1], AttrWhite);
}

// Exchange sort over the positions dirCount .. docEnd-1; order 0 ascending.
void sortDocuments(ListState& list, Compare compare, int order)
{
    FileEntry** e = list.dir.entries;
    for (int i = list.dirCount; i < list.docEnd - 1; i++) {
        for (int j = i + 1; j < list.docEnd; j++) {
            int c = compare(e[i], e[j]);
            if ((order == 0 && c > 0) || (order == 1 && c < 0)) {
                FileEntry* t = e[i];
                e[i] = e[j];
                e[j] = t;
            }
        }
    }
}

// The next character of a Shift-JIS string: lead x 256 + trail, a single
// byte (a broken lead byte too) as itself; a lead byte before the NUL
// counts as the end (0).
unsigned nextChar(const unsigned char*& p)
{
    unsigned c = *p;
    if (c == 0 || (isSjisLead(static_cast<uint8_t>(c)) && p[1] == 0))
        return 0;
    if (sjisCharLength(p) == 2) {
        c = c * 256 + p[1];
        p += 2;
        return c;
    }
    p++;
    return c;
}

}  // namespace

int compareText(const char* a, const char* b)
{
    auto* p = reinterpret_cast<const unsigned char*>(a);
    auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        unsigned x = nextChar(p);
        unsigned y = nextChar(q);
        if (x != y)
            return x > y ? 1 : -1;
        if (x == 0)
            return 0;
    }
}

// labels: heading, then the four key labels in table order. 0 ESC, else 1-4.
int chooseSortKey(ScreenState& screen, const char* const* labels)
{
    int item = 0;
    for (;;) {
        const KeyItem& cur = KeyItems[item];
        putText(cur.col, cur.row, labels[item + 1], AttrWhite | AttrReverseBit);
        uint8_t ch = 0;
        uint16_t code = readKey(screen, &ch);
        if (code != KeyReturn)
            putText(cur.col, cur.row, labels[item + 1], AttrWhite);
        if (code == KeyEsc)
            return 0;
        if (code == KeyReturn)
            return item + 1;
        for (int i = 0; i < 4; i++) {
            // Its letter, or a click on its label (16 cells).
            if (code == KeyItems[i].key || (code == KeyMouse && clickedIn(screen, KeyItems[i].col, KeyItems[i].row, 16))) {
                putText(KeyItems[i].col, KeyItems[i].row, labels[i + 1], AttrWhite | AttrReverseBit);
                return i + 1;
            }
        }
        if (code == KeyRight)
            item = NextAcross[item];
        else if (code == KeyLeft)
            item = PrevAcross[item];
        else if (code == KeyDown)
            item = NextDown[item];
        else if (code == KeyUp)
            item = PrevDown[item];
        flushKeys();
    }
}

// labels: the ascending and the descending label. 0, 1, or -1 for ESC.
int chooseSortOrder(ScreenState& screen, const char* const* labels)
{
    int item = 0;
    for (;;) {
        putText(36, OrderRows[item], labels[item], AttrWhite | AttrReverseBit);
        uint8_t ch = 0;
        uint16_t code = readKey(screen, &ch);
        if (code == KeyEsc)
            return -1;
        if (code == KeyReturn)
            return item;
        if (code == KeyU || (code == KeyMouse && clickedIn(screen, 36, OrderRows[0], 8)))
            return 0;
        if (code == KeyD || (code == KeyMouse && clickedIn(screen, 36, OrderRows[1], 8)))
            return 1;
        if (code == KeyUp || code == KeyDown) {
            putText(36, OrderRows[item], labels[item], AttrWhite);
            item = 1 - item;
        }
        flushKeys();
    }
}

int sortCatalogue(ProgramContext& ctx)
{
    SavedScreen keyBox(ctx.screen);
    drawKeyBox(KeyLabels);
    for (;;) {
        int key = chooseSortKey(ctx.screen, KeyLabels);
        if (key == 0)
            return 1;
        SavedScreen orderBox(ctx.screen);
        drawBox(33, 10, 46, 16, 4, AttrCyan);
        putText(36, 12, OrderLabels[0], AttrWhite);
        putText(36, 14, OrderLabels[1], AttrWhite);
        int order = chooseSortOrder(ctx.screen, OrderLabels);
        if (order == -1) {
            orderBox.restore();
            drawKeyBox(KeyLabels);
            continue;
        }
        SavedScreen progressBox(ctx.screen);
        showWorkBox("ソート処理中です");
        sortDocuments(ctx.list, Comparisons[key - 1], order);
        return 0;
    }
}
