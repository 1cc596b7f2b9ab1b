// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal output composed from what the terminal shows and what it should
// show: a pure function from a shadow of the screen and the rows laid out by
// cellview to the bytes that bring the terminal there. ECMA-48 sequences
// (CUP, CUF, SGR, CR LF), which every terminal type in use speaks, and LF,
// BS and REP where the terminal type has them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/cellview.h"

// One terminal cell as the shadow knows it. width 0: the right column of the
// wide character to its left; ch 0 with width 1: not known (always redrawn).
struct ShownCell {
    char32_t ch = 0;
    uint8_t look = 0;  // TextAttr; 0 for a blank that shows only the black background
    uint8_t width = 1;
    bool operator==(const ShownCell&) const = default;
};

// The SGR state of the terminal: foreground colour (-1 the default), the
// black background set, and the renditions.
struct Rendition {
    int fg = -1;
    bool bg = false;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const Rendition&) const = default;
};

struct TermOut {
    int rows = 0;              // terminal size
    int cols = 0;
    bool colours = true;       // the terminal has colours (else renditions only)
    bool brightColours = true; // 16 colours or more: bright as 90-97, else bold
    bool lastCellSafe = true;  // writing the bottom-right cell does not scroll
    // Writing the last column leaves the cursor there until the next
    // character, which goes to the start of the next row (auto margins with
    // the newline glitch): on a terminal exactly TextColumns wide a row
    // followed by the next needs no CR LF.
    bool wrapsAtMargin = false;
    // Erasing to the end of a row (eraseLine) leaves blanks on the black
    // background set (back-colour erase); "" where the terminal has none.
    std::string eraseLine;
    // LF moves the cursor down in its column (the output is raw) and BS
    // back one column: one-byte moves where the terminal type has them.
    bool shortMoves = false;
    // CSI n b repeats the character before it n times (rep).
    bool repeat = false;
    std::vector<ShownCell> shown;  // TextColumns wide, as many rows as the terminal (at least TextRows), at its left
    int curRow = -1;           // where the terminal's cursor stands; -1 not known
    int curCol = -1;           // TextColumns after the last column was written
    bool renditionKnown = false;
    Rendition rendition;
};

// After the screen was cleared with a black background (bce: the blanks are
// known) or not (every cell is drawn again), cursor at the home position and
// the rendition unknown.
void termOutCleared(TermOut& t, bool blanksKnown);
// The rendition is SGR 0 with the black background (where there are
// colours), as the clear of the screen leaves it.
void termOutBlankRendition(TermOut& t);
// Appends what brings terminal row termRow (within the terminal) to
// show cells; only changed cells are sent, and a wide character is always
// written whole, from its left column.
void termOutRow(TermOut& t, int termRow, const TermCell cells[TextColumns], std::string& out);
// One terminal row and the cells it should show.
struct TermRowCells {
    int termRow;
    TermCell cells[TextColumns];
};
// Appends what brings the rows (distinct terminal rows) to show their cells:
// as termOutRow each, top to bottom, or, where it is shorter, with the few
// cells of a colour set between cells of another (a frame's upright lines
// between texts, the blank between two reversed labels) written first as
// blanks in the colour around them and then on their own, a colour at a time.
void termOutRows(TermOut& t, std::vector<TermRowCells> rows, std::string& out);
// Appends the shortest move of the terminal's cursor to (row, col); with
// printing, a character is written there next (a move onto the next row
// may then be left to the terminal's margin).
void termOutMove(TermOut& t, int row, int col, std::string& out, bool printing = false);
