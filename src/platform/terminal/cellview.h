// SPDX-License-Identifier: GPL-3.0-or-later
// What the cells of the planes show, and how a row of them is laid out on a
// terminal where every grid column is one terminal column.
#pragma once
#include <cstdint>
#include <string>

#include "platform/crt/crt.h"

// One cell as the PC-98 shows it. A double-width character is a PairLeft
// followed by its PairRight; a half whose partner is missing (or not shown)
// is Blank, as is every cell whose attribute has bit 0 clear.
enum class CellShape : uint8_t { Blank, Single, PairLeft, PairRight };
struct CellView {
    CellShape shape;
    char32_t ch;  // the character (Single, PairLeft, PairRight); 0 for Blank
};
// The cell at index of planes of TextCellCount words (partners are looked
// for in the same row only).
CellView viewCell(const uint16_t* codes, const uint16_t* attrs, int index);

// A row laid out for the terminal.
enum class TermKind : uint8_t {
    Narrow,   // ch drawn in this column
    Wide,     // ch drawn wide over this column and the next
    Covered,  // the right column of a Wide (or an Overlay): nothing written
    Overlay,  // ambiguous-wide terminals: a space now, then ch drawn over this
              // column and the next, outside the screen library's bookkeeping
};
struct TermCell {
    char32_t ch;
    uint8_t attr;  // TextAttr; 0 for a cell not shown
    TermKind kind;
};
// Lays out one row. ambiguousWide: the terminal draws East Asian Ambiguous
// characters two columns wide (then one-cell graphics use ASCII fallbacks).
void layoutRow(const uint16_t* codes, const uint16_t* attrs, int row, bool ambiguousWide,
               TermCell out[TextColumns]);
// Columns a character takes on a terminal that draws ambiguous ones narrow
// (wcwidth in a UTF-8 locale): 1, 2, or 0 for one that cannot be shown.
int glyphColumns(char32_t ch);
// The row as the terminal would show it, as UTF-8 (for tests and tools).
std::string rowText(const TermCell cells[TextColumns]);
// The text of line n of the machine's overlay (0: the bottom line) as the
// terminal shows it, blanks at its end left out (for tests and tools).
std::string overlayLineText(int n);
