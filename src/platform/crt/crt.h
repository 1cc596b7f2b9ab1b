// SPDX-License-Identifier: GPL-3.0-or-later
// The PC-98 text screen as the machine provides it: two planes of 2000
// 16-bit words (character codes, attributes; more rows on a taller
// terminal, crtSetRows), cell (col, row) at index row * 80 + col, plus the
// CRT BIOS services and the console driver's cursor bytes. Accesses outside
// the rows in use are dropped (reads give 0).
//
// A character code is a single-byte code (00h-FFh, high byte 0) or one cell
// of a double-byte character: the high byte is the JIS column (21h-7Eh), the
// low byte the row (01h-78h: the JIS rows 1-94, then the rows of the lead
// bytes F0h-FCh, where the IBM extensions are), bit 7 set in the right cell.
// sjisToCells and cellToSjis (platform/text/sjis.h) convert.
#pragma once
#include <cstdint>

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int TextCellCount = TextColumns * TextRows;
// On a taller terminal the planes have more rows (crtSetRows), up to these.
constexpr int MaxTextRows = 60;
constexpr int MaxTextCells = TextColumns * MaxTextRows;

// The rows of the planes in use: 25, or up to MaxTextRows for a taller
// terminal's window. Cells below them are dropped as those outside.
int crtRows();
// Sets the rows in use (clamped to 25..MaxTextRows); new rows are blank in
// E1h, every row is marked changed.
void crtSetRows(int rows);

// Plane access, one cell at a time (index = row * 80 + col).
void vramPutChar(int index, uint16_t code);
void vramPutAttr(int index, uint16_t attr);  // the attribute word; callers store the byte in both halves
uint16_t vramGetChar(int index);
uint16_t vramGetAttr(int index);

// Whole-plane copies (crtRows() * 80 words each, buffers of MaxTextCells),
// for the screen stack.
void vramSaveChars(uint16_t* out);
void vramSaveAttrs(uint16_t* out);
void vramLoadChars(const uint16_t* in);
void vramLoadAttrs(const uint16_t* in);

// CRT BIOS (int 18h).
void crtSetMode(uint8_t mode);             // 0Ah; mode 0 = 80 x 25
void crtCursorOn();                        // 11h
void crtCursorOff();                       // 12h
void crtSetCursorAddress(int col, int row);  // 13h; also the console cursor bytes
void crtClearText(uint8_t ch, uint8_t attr);  // 16h: every cell gets ch / attr
void gdcSetCursorForm(int topLine, int bottomLine);  // CSRFORM: raster lines 0-15

// The console driver's cursor column and row bytes (0060:011Ch, 0060:0110h).
uint8_t conCursorColumn();
uint8_t conCursorRow();
void setConCursor(uint8_t col, uint8_t row);

// State the presenter reads.
bool crtCursorShown();
int crtCursorColumn();
int crtCursorRow();
int crtCursorTopLine();

// ---- For the presenter and the scripted console --------------------------
// Rows whose cells changed since the last call (bit r = row r), then cleared.
uint64_t crtTakeDirtyRows();
// The same rows, left marked.
uint64_t crtPeekDirtyRows();
// Marks every row changed (a repaint from the planes).
void crtMarkAllDirty();
// Grows by one whenever a cell, the cursor or its visibility changes.
unsigned crtChangeCount();
// Grows by one with every whole character plane put back (a saved screen restored).
unsigned crtPlaneLoads();
// Called every so many plane writes when about 33 ms passed since the last
// present, so that a screen being drawn for long is seen to move; nullptr
// turns it off. The presenter calls crtNotePresented() each time it draws.
void crtSetPresentHook(void (*hook)());
void crtNotePresented();
// While held (calls nest), plane writes do not call the present hook: DOS
// console output is one step, drawn and echoed whole (after a child
// program its echo stands on the normal screen, which a present in the
// middle of it would have given back to the planes).
void crtHoldPresent();
void crtReleasePresent();
