// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of the planes that the scripted console writes out.
#include <cstdio>

#include "platform/terminal/cellview.h"
#include "platform/terminal/script.h"
#include "platform/text/sjis.h"

// Saves the character and attribute planes once, so that the picture, the attributes and the codes
// of a dump describe the same moment, then builds all of it in one string that writeDump puts in
// the screen file.
std::string screenDump(int number)
{
    uint16_t codes[TextCellCount];
    uint16_t attrs[TextCellCount];
    vramSaveChars(codes);
    vramSaveAttrs(attrs);
    std::string out = "=== screen " + std::to_string(number) + " ===\n";
    for (int row = 0; row < TextRows; ++row) {
        for (int col = 0; col < TextColumns; ++col) {
            CellView v = viewCell(codes, attrs, row * TextColumns + col);
            switch (v.shape) {
            case CellShape::Blank: out += ' '; break;
            // A filler keeps one character for each cell, so a character's index in its line is
            // its screen column.
            case CellShape::PairRight: appendUtf8(out, 0x2060); break;
            default: appendUtf8(out, v.ch); break;
            }
        }
        out += '\n';
    }
    char hex[8];
    out += "--- attr ---\n";
    for (int row = 0; row < TextRows; ++row) {
        for (int col = 0; col < TextColumns; ++col) {
            std::snprintf(hex, sizeof hex, "%02x", attrs[row * TextColumns + col] & 0xFF);
            out += hex;
        }
        out += '\n';
    }
    out += "--- code ---\n";
    for (int row = 0; row < TextRows; ++row) {
        for (int col = 0; col < TextColumns; ++col) {
            // The separator goes before each code but the first, which makes a row 80 * 4 + 79 =
            // 399 characters with no trailing space.
            std::snprintf(hex, sizeof hex, col == 0 ? "%04x" : " %04x", codes[row * TextColumns + col]);
            out += hex;
        }
        out += '\n';
    }
    out += "cursor: ";
    out += crtCursorShown() ? "on " : "off ";
    out += std::to_string(crtCursorColumn()) + " " + std::to_string(crtCursorRow()) + "\n";
    out += "=== end ===\n";
    return out;
}
