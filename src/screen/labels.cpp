// SPDX-License-Identifier: GPL-3.0-or-later
// The function-key label line: row 24, columns 4-75, four label sets.
#include "platform/crt/crt.h"
#include "platform/crt/keyboard.h"
#include "screen/text.h"

namespace {

constexpr int LabelColumn = 4;
constexpr int LabelCells = 72;
constexpr int LabelWidth = 6;

// Ten labels of six cells per set, f1 to f10; nullptr is a blank label.
constexpr const char* LabelTexts[4][10] = {
    {" Copy ", "Delete", " Sort ", "Rename", " eXec ", "Logdsk", " Pack ", " Just ", " View ", " Help "},
    {"Titlst", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, " eXec ", nullptr, nullptr, nullptr, " Melt ", " Help "},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Offset of label k (0-based) within the 72 cells: one gap cell between
// labels, four between f5 and f6.
constexpr int labelOffset(int k)
{
    return k < 5 ? 7 * k : 38 + 7 * (k - 5);
}

struct LabelSets {
    CellCode cells[4][LabelCells];
    TextAttr attrs[LabelCells];
};

constexpr LabelSets makeLabelSets()
{
    LabelSets sets{};
    for (int k = 0; k < 10; ++k)
        for (int i = 0; i < LabelWidth; ++i)
            sets.attrs[labelOffset(k) + i] = AttrLabel;
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < LabelWidth; ++i) {
                const char* text = LabelTexts[s][k];
                sets.cells[s][labelOffset(k) + i] =
                    static_cast<CellCode>(text ? static_cast<uint8_t>(text[i]) : ' ');
            }
    return sets;
}

constexpr LabelSets Labels = makeLabelSets();

bool isRightHalfAt(int index)
{
    uint16_t code = vramGetChar(index);
    return (code & 0xFF00) != 0 && (code & 0x0080) != 0;
}

}  // namespace

void forgetKeyLabels(LabelLine& labels) { labels.lastDrawn = 0xFF; }

uint16_t labelKeyAt(int col)
{
    int at = col - LabelColumn;
    for (int k = 0; k < 10; ++k)
        if (at >= labelOffset(k) && at < labelOffset(k) + LabelWidth)
            return static_cast<uint16_t>((biosShiftState() & ShiftBitShift ? 0x0182 : 0x0062) + k);
    return 0;
}

void drawKeyLabels(LabelLine& labels, int archiveFlag, int suppressed, int force)
{
    if (suppressed == 1)
        return;
    uint8_t set = static_cast<uint8_t>((archiveFlag ? 2 : 0) + (biosShiftState() & ShiftBitShift ? 1 : 0));
    if (force != 1 && set == labels.lastDrawn)
        return;
    labels.lastDrawn = set;

    // The block is copied as it is; only a double-width character standing
    // across either edge of it loses its outer half, as putCell would do.
    int first = lastRow() * TextColumns + LabelColumn;
    if (isRightHalfAt(first))
        vramPutChar(first - 1, 0x0020);
    if (isRightHalfAt(first + LabelCells))
        vramPutChar(first + LabelCells, 0x0020);
    for (int i = 0; i < LabelCells; ++i) {
        vramPutChar(first + i, Labels.cells[set][i]);
        vramPutAttr(first + i, static_cast<uint16_t>(Labels.attrs[i] * 0x0101));
    }
}
