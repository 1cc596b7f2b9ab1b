// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 text screen: cells of a 16-bit code and an attribute byte,
// the drawing operations, the function-key label line and the clock.
#pragma once
#include <cstdint>

using TextAttr = uint8_t;
using CellCode = uint16_t;

// Attribute values in use (colour bits 5-7, bit 2 reverse, bit 1 blink, bit 0 shown).
constexpr TextAttr AttrWhite = 0xE1;
constexpr TextAttr AttrYellow = 0xC1;
constexpr TextAttr AttrCyan = 0xA1;
constexpr TextAttr AttrLabel = 0xC5;      // yellow, reverse
constexpr TextAttr AttrHint = 0x85;       // green, reverse
constexpr TextAttr AttrBlinkWhite = 0xE3;
constexpr TextAttr AttrRed = 0x41;
constexpr TextAttr AttrRedReverse = 0x45;
constexpr TextAttr AttrGreen = 0x81;
constexpr TextAttr AttrNotShown = 0x00;  // (dos.h owns AttrHidden, the DOS file attribute)
constexpr TextAttr AttrReverseBit = 0x04;

void setTextMode(uint8_t mode);
void showCursor();
void hideCursor();
void setCursorPos(int col, int row);
void setCursorShape(int top, int bottom);
void clearScreen(uint8_t ch, TextAttr attr);
void putCell(int col, int row, CellCode code, TextAttr attr);
void putText(int col, int row, const char* text, TextAttr attr);
void clearRow(int row);
// A row's cells as they stand, to be put back as they were (a note shown
// for a moment over what a prompt drew there).
struct SavedRow {
    int row = 0;
    CellCode codes[80] = {};
    uint16_t attrs[80] = {};
};
SavedRow saveRow(int row);
void restoreRow(const SavedRow& saved);
// Writes width (0-80) spaces in E1h from (col, row), as clearRow does for a whole row.
void blankSpan(int col, int row, int width);
void drawBox(int left, int top, int right, int bottom, int style, TextAttr attr);
// The bottom row (24 on the 25-row screen): the labels and the messages.
int lastRow();
void clearListArea();

// The function-key label line's state, part of the screen's (ScreenState).
struct LabelLine {
    // 1 while a command prompts on row 24: readKey draws no labels.
    int16_t suppressed = 0;
    // The set readKey redraws while it waits: 0 the directory list's, 1 the
    // archive view's (docs' setArchiveMode keeps it with archiveMode).
    int archiveFlag = 0;
    // The set row 24 shows (0-3), 0xFF when none is known to be there.
    uint8_t lastDrawn = 0xFF;
};
// Draws the set of archiveFlag and the SHIFT key on row 24 unless
// suppressed is 1; only when it is not the set drawn last, unless force is 1.
void drawKeyLabels(LabelLine& labels, int archiveFlag, int suppressed, int force);
// Row 24 no longer shows the labels (a message cleared it): the next
// drawKeyLabels puts them back, forced or not.
void forgetKeyLabels(LabelLine& labels);
// The function key whose label stands at column col of row 24 (SHIFT+f.n
// while SHIFT is held); 0 for the gaps and the ends of the row.
uint16_t labelKeyAt(int col);
void drawClock();
int textWidth(const char* text);
