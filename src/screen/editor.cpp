// The one-line Shift-JIS editor: insert and overwrite, whole double-byte
// characters, converted words taken in at once, and a ring of the last 50
// deleted characters (CTRL+U brings them back, newest first).
#include "platform/text/sjis.h"
#include "screen/editor.h"

#include <cstring>

#include "platform/crt/keyboard.h"
#include "platform/dos/memory.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/text.h"

namespace {

int16_t editCol;        // screen column of the cursor
int16_t overwriteMode;  // 1 overwrite, 0 insert
int16_t textChanged;    // 1 once this edit changed the text

struct DeletedChar {
    int16_t length;       // 0 empty slot, else 1 or 2 bytes
    int16_t cursorAfter;  // 1: deleted with BS, the cursor goes behind it
    char* bytes;          // owned
};

constexpr int UndoSlots = 50;
DeletedChar undoRing[UndoSlots];
int16_t undoCount;
int16_t undoLast;
int16_t undoNext;

// The field being edited. pos is a byte offset on the first byte of a
// character or on the NUL; the cursor column counts one column per byte,
// so editCol = col + pos.
struct EditField {
    int col;
    int row;
    char* text;
    int limit;
    int pos;
};
EditField field;

int textLength()
{
    return static_cast<int>(std::strlen(field.text));
}

// Bytes of the character at offset i: 2 for a lead byte with a trail byte
// after it, else 1. A lone or broken lead byte counts as one, so no step
// passes the NUL of a title that is not valid Shift-JIS.
int charLengthAt(int i)
{
    const auto* t = reinterpret_cast<const uint8_t*>(field.text);
    return isSjisLead(t[i]) && isSjisTrail(t[i + 1]) ? 2 : 1;
}

// Bytes of the character before offset i (i > 0).
int charLengthBefore(int i)
{
    return i > 1 && isTrailAt(field.text, i - 1) ? 2 : 1;
}

void setPos(int pos)
{
    field.pos = pos;
    editCol = static_cast<int16_t>(field.col + pos);
}

// Blanks the n columns the text no longer covers after it shrank.
void blankFreedColumns(int newLength, int n)
{
    char spaces[3] = "  ";
    spaces[n] = '\0';
    putText(field.col + newLength, field.row, spaces, AttrWhite);
}

// Removes n bytes at offset at. The bytes freed behind the new end become
// NUL, so a caller's zero-filled buffer stays text followed by zeros.
void removeBytes(int at, int n)
{
    int length = textLength();
    std::memmove(field.text + at, field.text + at + n, length - at - n + 1);
    std::memset(field.text + length - n, 0, n);
    blankFreedColumns(length - n, n);
}

// Opens n bytes at offset at (insert mode).
void openBytes(int at, int n)
{
    int length = textLength();
    std::memmove(field.text + at + n, field.text + at, length - at + 1);
}

void insertSingle(uint8_t c, bool advance)
{
    int length = textLength();
    if (length + 1 >= field.limit)
        return;
    if (overwriteMode == 0) {
        openBytes(field.pos, 1);
    } else if (field.text[field.pos] == '\0') {
        field.text[field.pos + 1] = '\0';
    } else if (charLengthAt(field.pos) == 2) {
        // A single byte over a double-byte character: one byte goes.
        removeBytes(field.pos + 1, 1);
    }
    field.text[field.pos] = static_cast<char>(c);
    textChanged = 1;
    if (advance)
        setPos(field.pos + 1);
}

void insertDouble(uint8_t lead, uint8_t trail, bool advance)
{
    int length = textLength();
    if (length + 2 >= field.limit)
        return;
    int p = field.pos;
    if (overwriteMode == 0) {
        openBytes(p, 2);
    } else if (field.text[p] == '\0' || field.text[p + 1] == '\0') {
        // At the end of the text, or over its last single byte: appended.
        field.text[p + 2] = '\0';
    } else if (charLengthAt(p) == 1 && charLengthAt(p + 1) == 2) {
        // Over a single byte and half of a double-byte character: the
        // half-covered character goes whole.
        removeBytes(p + 2, 1);
    }
    field.text[p] = static_cast<char>(lead);
    field.text[p + 1] = static_cast<char>(trail);
    textChanged = 1;
    if (advance)
        setPos(p + 2);
}

void rememberDeleted(const char* bytes, int n, int cursorAfter)
{
    DeletedChar& slot = undoRing[undoNext];
    if (slot.length != 0) {
        sysFree(slot.bytes);
        slot.bytes = nullptr;
        slot.length = 0;
    }
    slot.bytes = static_cast<char*>(sysAlloc(n));
    if (slot.bytes == nullptr)
        fatalError("メモリ不足で削除データの記憶が出来ません", 1);
    std::memcpy(slot.bytes, bytes, n);
    slot.length = static_cast<int16_t>(n);
    slot.cursorAfter = static_cast<int16_t>(cursorAfter);
    undoLast = undoNext;
    undoNext = static_cast<int16_t>((undoNext + 1) % UndoSlots);
    if (undoCount < UndoSlots)
        ++undoCount;
}

void moveLeft()
{
    if (field.pos > 0)
        setPos(field.pos - charLengthBefore(field.pos));
}

void moveRight()
{
    if (field.text[field.pos] != '\0')
        setPos(field.pos + charLengthAt(field.pos));
}

void moveHome()
{
    setPos(0);
}

void moveEnd()
{
    setPos(textLength());
}

void deleteUnder()
{
    if (field.text[field.pos] == '\0')
        return;
    int n = charLengthAt(field.pos);
    rememberDeleted(field.text + field.pos, n, 0);
    removeBytes(field.pos, n);
    textChanged = 1;
}

void deleteBefore()
{
    if (field.pos == 0)
        return;
    int n = charLengthBefore(field.pos);
    rememberDeleted(field.text + field.pos - n, n, 1);
    removeBytes(field.pos - n, n);
    textChanged = 1;
    setPos(field.pos - n);
}

void toggleInsert()
{
    overwriteMode = overwriteMode == 0 ? 1 : 0;
    if (overwriteMode == 0)
        setCursorShape(0, 14);
    else
        setCursorShape(13, 14);
}

void bringBack()
{
    if (undoCount == 0)
        return;
    DeletedChar& slot = undoRing[undoLast];
    auto* b = reinterpret_cast<const uint8_t*>(slot.bytes);
    bool advance = slot.cursorAfter == 1;
    if (slot.length == 1)
        insertSingle(b[0], advance);
    else
        insertDouble(b[0], b[1], advance);
    sysFree(slot.bytes);
    slot.bytes = nullptr;
    slot.length = 0;
    undoNext = undoLast;
    --undoCount;
    if (undoCount > 0)
        undoLast = static_cast<int16_t>((undoLast + UndoSlots - 1) % UndoSlots);
}

void doNothing() {}

struct EditKey {
    uint16_t code;
    void (*action)();
};

const EditKey EditKeys[] = {
    {KeyLeft, moveLeft},
    {KeyRight, moveRight},
    {KeyRollUp, moveHome},
    {KeyCtrlK, moveHome},
    {KeyCtrlLeft, moveHome},
    {KeyRollDown, moveEnd},
    {KeyCtrlL, moveEnd},
    {KeyCtrlRight, moveEnd},
    {KeyBs, deleteBefore},
    {KeyDel, deleteUnder},
    {KeyIns, toggleInsert},
    {KeyCtrlU, bringBack},
    {KeyHelp, doNothing},
    {KeyFepToggle, doNothing},
};

// Typed characters, and every character already waiting behind them (a
// converted word), go in without a redraw between them. A lead byte takes
// the next waiting byte as its second; a lead byte with no trail byte
// behind it is dropped (with the byte read for it), so no control byte or
// NUL gets into the text and no later key is swallowed. Anything else that
// is not printable (RETURN and ESC among the waiting bytes too) is dropped
// with the keys typed ahead.
void takeCharacters(uint8_t c)
{
    for (;;) {
        if (isSjisLead(c)) {
            uint8_t trail = dosConsoleStatus() ? dosConsoleRead() : 0;
            if (isSjisTrail(trail))
                insertDouble(c, trail, true);
        } else if (isPrintableByte(c)) {
            insertSingle(c, true);
        } else {
            flushKeys();
        }
        c = pollKey();
        if (c == 0)
            return;
    }
}

}  // namespace

int editLine(int col, int row, char* text, int limit, int16_t* editModified)
{
    showCursor();
    undoCount = 0;
    undoNext = 0;
    field = EditField{col, row, text, limit, 0};
    setPos(0);
    textChanged = 0;
    overwriteMode = 0;
    setCursorShape(0, 14);
    for (;;) {
        putText(col, row, text, AttrWhite);
        setCursorPos(editCol, row);
        uint8_t ch = 0;
        uint16_t code = readKey(&ch);
        if (ch == 0x1B || ch == 0x0D) {
            flushKeys();
            hideCursor();
            *editModified = textChanged;
            return code == KeyReturn ? 1 : 0;
        }
        const EditKey* key = nullptr;
        for (const EditKey& k : EditKeys) {
            if (k.code == code)
                key = &k;
        }
        if (key != nullptr) {
            key->action();
            flushKeys();
            continue;
        }
        takeCharacters(ch);
    }
}
