// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "screen/screen.h"
#include "screen/text.h"

namespace {

int textLength(const EditField& field)
{
    return static_cast<int>(std::strlen(field.text));
}

// Bytes of the character at offset i (sjisCharLength; 1 on the NUL). A lone
// or broken lead byte counts as one, so no step passes the NUL of a title
// that is not valid Shift-JIS.
int charLengthAt(const EditField& field, int i)
{
    int n = sjisCharLength(field.text + i);
    return n == 0 ? 1 : n;
}

// Bytes of the character before offset i (i > 0).
int charLengthBefore(const EditField& field, int i)
{
    return i > 1 && isTrailAt(field.text, i - 1) ? 2 : 1;
}

void setPos(LineEditor& ed, int pos)
{
    ed.field.pos = pos;
    ed.editCol = static_cast<int16_t>(ed.field.col + pos);
}

// Blanks the n columns the text no longer covers after it shrank.
void blankFreedColumns(const EditField& field, int newLength, int n)
{
    char spaces[3] = "  ";
    spaces[n] = '\0';
    putText(field.col + newLength, field.row, spaces, AttrWhite);
}

// Removes n bytes at offset at. The bytes freed behind the new end become
// NUL, so a caller's zero-filled buffer stays text followed by zeros.
void removeBytes(EditField& field, int at, int n)
{
    int length = textLength(field);
    std::memmove(field.text + at, field.text + at + n, length - at - n + 1);
    std::memset(field.text + length - n, 0, n);
    blankFreedColumns(field, length - n, n);
}

// Opens n bytes at offset at (insert mode).
void openBytes(EditField& field, int at, int n)
{
    int length = textLength(field);
    std::memmove(field.text + at + n, field.text + at, length - at + 1);
}

void insertSingle(LineEditor& ed, uint8_t c, bool advance)
{
    EditField& field = ed.field;
    int length = textLength(field);
    if (length + 1 >= field.limit)
        return;
    if (ed.overwriteMode == 0) {
        openBytes(field, field.pos, 1);
    } else if (field.text[field.pos] == '\0') {
        field.text[field.pos + 1] = '\0';
    } else if (charLengthAt(field, field.pos) == 2) {
        // A single byte over a double-byte character: one byte goes.
        removeBytes(field, field.pos + 1, 1);
    }
    field.text[field.pos] = static_cast<char>(c);
    ed.textChanged = 1;
    if (advance)
        setPos(ed, field.pos + 1);
}

void insertDouble(LineEditor& ed, uint8_t lead, uint8_t trail, bool advance)
{
    EditField& field = ed.field;
    int length = textLength(field);
    if (length + 2 >= field.limit)
        return;
    int p = field.pos;
    if (ed.overwriteMode == 0) {
        openBytes(field, p, 2);
    } else if (field.text[p] == '\0' || field.text[p + 1] == '\0') {
        // At the end of the text, or over its last single byte: appended.
        field.text[p + 2] = '\0';
    } else if (charLengthAt(field, p) == 1 && charLengthAt(field, p + 1) == 2) {
        // Over a single byte and half of a double-byte character: the
        // half-covered character goes whole.
        removeBytes(field, p + 2, 1);
    }
    field.text[p] = static_cast<char>(lead);
    field.text[p + 1] = static_cast<char>(trail);
    ed.textChanged = 1;
    if (advance)
        setPos(ed, p + 2);
}

void rememberDeleted(ScreenState& screen, const char* bytes, int n, int cursorAfter)
{
    LineEditor& ed = screen.editor;
    DeletedChar& slot = ed.undoRing[ed.undoNext];
    if (slot.length != 0) {
        sysFree(slot.bytes);
        slot.bytes = nullptr;
        slot.length = 0;
    }
    slot.bytes = static_cast<char*>(sysAlloc(n));
    if (slot.bytes == nullptr)
        fatalError(screen, "メモリ不足で削除データの記憶が出来ません", 1);
    std::memcpy(slot.bytes, bytes, n);
    slot.length = static_cast<int16_t>(n);
    slot.cursorAfter = static_cast<int16_t>(cursorAfter);
    ed.undoLast = ed.undoNext;
    ed.undoNext = static_cast<int16_t>((ed.undoNext + 1) % UndoSlots);
    if (ed.undoCount < UndoSlots)
        ++ed.undoCount;
}

void moveLeft(ScreenState& screen)
{
    LineEditor& ed = screen.editor;
    if (ed.field.pos > 0)
        setPos(ed, ed.field.pos - charLengthBefore(ed.field, ed.field.pos));
}

void moveRight(ScreenState& screen)
{
    LineEditor& ed = screen.editor;
    if (ed.field.text[ed.field.pos] != '\0')
        setPos(ed, ed.field.pos + charLengthAt(ed.field, ed.field.pos));
}

void moveHome(ScreenState& screen)
{
    setPos(screen.editor, 0);
}

void moveEnd(ScreenState& screen)
{
    setPos(screen.editor, textLength(screen.editor.field));
}

void deleteUnder(ScreenState& screen)
{
    LineEditor& ed = screen.editor;
    EditField& field = ed.field;
    if (field.text[field.pos] == '\0')
        return;
    int n = charLengthAt(field, field.pos);
    rememberDeleted(screen, field.text + field.pos, n, 0);
    removeBytes(field, field.pos, n);
    ed.textChanged = 1;
}

void deleteBefore(ScreenState& screen)
{
    LineEditor& ed = screen.editor;
    EditField& field = ed.field;
    if (field.pos == 0)
        return;
    int n = charLengthBefore(field, field.pos);
    rememberDeleted(screen, field.text + field.pos - n, n, 1);
    removeBytes(field, field.pos - n, n);
    ed.textChanged = 1;
    setPos(ed, field.pos - n);
}

void toggleInsert(ScreenState& screen)
{
    LineEditor& ed = screen.editor;
    ed.overwriteMode = ed.overwriteMode == 0 ? 1 : 0;
    if (ed.overwriteMode == 0)
        setCursorShape(0, 14);
    else
        setCursorShape(13, 14);
}

void bringBack(ScreenState& screen)
{
    LineEditor& ed = screen.editor;
    if (ed.undoCount == 0)
        return;
    DeletedChar& slot = ed.undoRing[ed.undoLast];
    auto* b = reinterpret_cast<const uint8_t*>(slot.bytes);
    bool advance = slot.cursorAfter == 1;
    if (slot.length == 1)
        insertSingle(ed, b[0], advance);
    else
        insertDouble(ed, b[0], b[1], advance);
    sysFree(slot.bytes);
    slot.bytes = nullptr;
    slot.length = 0;
    ed.undoNext = ed.undoLast;
    --ed.undoCount;
    if (ed.undoCount > 0)
        ed.undoLast = static_cast<int16_t>((ed.undoLast + UndoSlots - 1) % UndoSlots);
}

void doNothing(ScreenState&) {}

struct EditKey {
    uint16_t code;
    void (*action)(ScreenState& screen);
};

const EditKey EditKeys[] = {
    {KeyLeft, moveLeft},
    {KeyRight, moveRight},
    {KeyRollUp, moveHome},
    {KeyCtrlK, moveHome},
    {KeyCtrlA, moveHome},
    {KeyCtrlLeft, moveHome},
    {KeyRollDown, moveEnd},
    {KeyCtrlL, moveEnd},
    {KeyCtrlE, moveEnd},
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
// behind it is dropped and the byte read for it is the next character (the
// stepping rule of sjis.h), so no broken character gets into the text and
// no later key is swallowed. Anything else that is not printable (RETURN and
// ESC among the waiting bytes too) is dropped with the keys typed ahead.
void takeCharacters(LineEditor& ed, uint8_t c)
{
    for (;;) {
        if (isSjisLead(c)) {
            const uint8_t pair[2] = {c, static_cast<uint8_t>(dosConsoleStatus() ? dosConsoleRead() : 0)};
            if (sjisCharLength(pair, 2) == 2) {
                insertDouble(ed, pair[0], pair[1], true);
            } else if (pair[1] != 0) {
                c = pair[1];
                continue;
            }
        } else if (isPrintableByte(c)) {
            insertSingle(ed, c, true);
        } else {
            flushKeys();
        }
        c = pollKey();
        if (c == 0)
            return;
    }
}

}  // namespace

LineEditor::~LineEditor()
{
    for (DeletedChar& slot : undoRing)
        sysFree(slot.bytes);
}

int editLine(ScreenState& screen, int col, int row, char* text, int limit, int16_t* editModified)
{
    LineEditor& ed = screen.editor;
    showCursor();
    ed.undoCount = 0;
    ed.undoNext = 0;
    ed.field = EditField{col, row, text, limit, 0};
    setPos(ed, 0);
    ed.textChanged = 0;
    ed.overwriteMode = 0;
    setCursorShape(0, 14);
    for (;;) {
        putText(col, row, text, AttrWhite);
        setCursorPos(ed.editCol, row);
        // What still fits: in overwrite mode the bytes from the cursor on
        // are written over.
        keySetTextRoom(limit - 1 - (ed.overwriteMode != 0 ? ed.field.pos : textLength(ed.field)));
        uint8_t ch = 0;
        uint16_t code = readKey(screen, &ch);
        if (code == KeyRefused) {
            sayRefused(screen, screen.refused);  // the text and the cursor stay
            continue;
        }
        if (ch == 0x1B || ch == 0x0D) {
            keySetTextRoom(-1);
            flushKeys();
            hideCursor();
            *editModified = ed.textChanged;
            return code == KeyReturn ? 1 : 0;
        }
        const EditKey* key = nullptr;
        for (const EditKey& k : EditKeys) {
            if (k.code == code)
                key = &k;
        }
        if (key != nullptr) {
            key->action(screen);
            flushKeys();
            continue;
        }
        takeCharacters(ed, ch);
    }
}
