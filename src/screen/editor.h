// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line Shift-JIS editor.
#pragma once
#include <cstdint>

struct ScreenState;

// A deleted character the editor keeps for CTRL+U.
struct DeletedChar {
    int16_t length;       // 0 empty slot, else 1 or 2 bytes
    int16_t cursorAfter;  // 1: deleted with BS, the cursor goes behind it
    char* bytes;          // owned
};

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

constexpr int UndoSlots = 50;

// The editor's state, part of the screen's (ScreenState): the field of
// the edit under way and the ring of the last 50 deleted characters, which
// an edit starts empty (the slots' bytes are freed as the ring reuses them,
// and when the editor ends).
struct LineEditor {
    LineEditor() = default;
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    EditField field{};
    int16_t editCol = 0;        // screen column of the cursor
    int16_t overwriteMode = 0;  // 1 overwrite, 0 insert
    int16_t textChanged = 0;    // 1 once this edit changed the text
    DeletedChar undoRing[UndoSlots] = {};
    int16_t undoCount = 0;
    int16_t undoLast = 0;
    int16_t undoNext = 0;
};

// Edits text in place at (col, row) with screen's editor; the text stays
// shorter than limit. 1 when ended with RETURN, else 0; *editModified is 1
// when this edit changed the text, else 0.
int editLine(ScreenState& screen, int col, int row, char* text, int limit, int16_t* editModified);
