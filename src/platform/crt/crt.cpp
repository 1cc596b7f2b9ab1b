// SPDX-License-Identifier: GPL-3.0-or-later
// The text planes and the CRT BIOS services, as plain static storage.
#include "platform/crt/crt.h"

#include <ctime>
#include <cstring>

namespace {

// Holds the screen's characters and attributes in two arrays, with the cursor state, and records
// what changed so that a presenter can tell which rows to redraw. Single writes, clears and loads
// go through storeCell or loadPlane, which mark a row dirty and raise changeCount only where a
// value differs. Both end in noteWrite, which now and then reads the clock and calls the installed
// hook. crtTakeDirtyRows hands the marks over and clears them; crtNotePresented restarts the
// interval.
uint16_t charPlane[MaxTextCells];
uint16_t attrPlane[MaxTextCells];
int rowsInUse = TextRows;
// Bit r stands for row r, so 64 rows are the most it can track.
uint64_t dirtyRows = 0;
unsigned changeCount = 0;
unsigned planeLoads = 0;

uint8_t crtMode = 0;
bool cursorShown = false;
int cursorColumn = 0;
int cursorRow = 0;
int cursorTop = 0;
int cursorBottom = 15;
uint8_t conColumn = 0;  // 0060:011Ch
uint8_t conRow = 0;     // 0060:0110h

// Auto-present: every AutoPresentWrites plane writes the coarse clock is
// read; the hook runs when AutoPresentNs passed since the last present.
constexpr unsigned AutoPresentWrites = 256;
// 33 ms, or about 30 presents a second at most from the hook.
constexpr long long AutoPresentNs = 33'000'000;
void (*presentHook)() = nullptr;
unsigned writesSinceCheck = 0;
long long lastPresentNs = 0;
// A count, so holds may nest; the hook runs only at 0.
int presentHolds = 0;

long long coarseNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The bound is the rows in use, not the size of the arrays.
bool inPlane(int index)
{
    return index >= 0 && index < rowsInUse * TextColumns;
}

void noteChange(int index)
{
    dirtyRows |= uint64_t{1} << (index / TextColumns);
    ++changeCount;
}

void noteWrite()
{
    // The count is last in the test, so single writes made under a hold or without a hook do not
    // advance it.
    if (presentHook == nullptr || presentHolds > 0 || ++writesSinceCheck < AutoPresentWrites)
        return;
    writesSinceCheck = 0;
    // lastPresentNs is not moved here. Until crtNotePresented is called, a late present is asked
    // for again at each later check.
    if (coarseNowNs() - lastPresentNs >= AutoPresentNs)
        presentHook();
}

void storeCell(uint16_t* plane, int index, uint16_t value)
{
    if (!inPlane(index))
        return;
    if (plane[index] != value) {
        plane[index] = value;
        noteChange(index);
    }
    // A write that changed nothing counts too.
    noteWrite();
}

void loadPlane(uint16_t* plane, const uint16_t* in)
{
    int cells = rowsInUse * TextColumns;
    for (int i = 0; i < cells; ++i) {
        if (plane[i] != in[i]) {
            plane[i] = in[i];
            noteChange(i);
        }
    }
    // The whole load is added even under a hold, so the first write after the release may read the
    // clock at once.
    writesSinceCheck += static_cast<unsigned>(cells);
    noteWrite();
}

}  // namespace

void vramPutChar(int index, uint16_t code) { storeCell(charPlane, index, code); }
void vramPutAttr(int index, uint16_t attr) { storeCell(attrPlane, index, attr); }
uint16_t vramGetChar(int index) { return inPlane(index) ? charPlane[index] : 0; }
uint16_t vramGetAttr(int index) { return inPlane(index) ? attrPlane[index] : 0; }

void vramSaveChars(uint16_t* out) { std::memcpy(out, charPlane, sizeof(uint16_t) * rowsInUse * TextColumns); }
void vramSaveAttrs(uint16_t* out) { std::memcpy(out, attrPlane, sizeof(uint16_t) * rowsInUse * TextColumns); }

int crtRows() { return rowsInUse; }

void crtSetRows(int rows)
{
    rows = rows < TextRows ? TextRows : (rows > MaxTextRows ? MaxTextRows : rows);
    // Only added rows are blanked. Rows dropped by shrinking keep their old cells out of reach and
    // are blanked here if the screen grows again.
    for (int i = rowsInUse * TextColumns; i < rows * TextColumns; ++i) {
        charPlane[i] = ' ';
        attrPlane[i] = 0xE1E1;
    }
    rowsInUse = rows;
    if (cursorRow >= rows)
        cursorRow = rows - 1;
    // Must follow the new rowsInUse, from which the mask is made.
    crtMarkAllDirty();
    ++changeCount;
}
void vramLoadChars(const uint16_t* in)
{
    // Counted for characters only, so loading both planes is one load.
    ++planeLoads;
    loadPlane(charPlane, in);
}
void vramLoadAttrs(const uint16_t* in) { loadPlane(attrPlane, in); }

void crtSetMode(uint8_t mode) { crtMode = mode; }

void crtCursorOn()
{
    if (!cursorShown)
        ++changeCount;
    cursorShown = true;
}

void crtCursorOff()
{
    if (cursorShown)
        ++changeCount;
    cursorShown = false;
}

// Positions outside the screen are kept within it, as the cursor address
// register holds only a cell of the plane.
void crtSetCursorAddress(int col, int row)
{
    if (col < 0 || col >= TextColumns || row < 0 || row >= rowsInUse)
        return;
    if (col != cursorColumn || row != cursorRow)
        ++changeCount;
    cursorColumn = col;
    cursorRow = row;
    // Moving the cursor also moves the console's position; setConCursor alone leaves the cursor
    // where it is.
    setConCursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
}

void crtClearText(uint8_t ch, uint8_t attr)
{
    for (int i = 0; i < rowsInUse * TextColumns; ++i) {
        storeCell(charPlane, i, ch);
        // The attribute fills both bytes: E1h is stored as E1E1h, the value crtSetRows gives new
        // rows.
        storeCell(attrPlane, i, static_cast<uint16_t>(attr << 8 | attr));
    }
}

void gdcSetCursorForm(int topLine, int bottomLine)
{
    if (topLine < 0 || topLine > 15 || bottomLine < 0 || bottomLine > 15)
        return;
    if (topLine != cursorTop)
        ++changeCount;
    cursorTop = topLine;
    cursorBottom = bottomLine;
}

uint8_t conCursorColumn() { return conColumn; }
uint8_t conCursorRow() { return conRow; }

void setConCursor(uint8_t col, uint8_t row)
{
    conColumn = col;
    conRow = row;
}

bool crtCursorShown() { return cursorShown; }
int crtCursorColumn() { return cursorColumn; }
int crtCursorRow() { return cursorRow; }
int crtCursorTopLine() { return cursorTop; }

uint64_t crtTakeDirtyRows()
{
    // Taking the marks clears them, so a second caller sees only later changes; crtPeekDirtyRows
    // leaves them in place.
    uint64_t rows = dirtyRows;
    dirtyRows = 0;
    return rows;
}

uint64_t crtPeekDirtyRows() { return dirtyRows; }

// One bit for each row in use: 25 rows give bits 0 to 24.
void crtMarkAllDirty() { dirtyRows = (uint64_t{1} << rowsInUse) - 1; }
unsigned crtChangeCount() { return changeCount; }
unsigned crtPlaneLoads() { return planeLoads; }
void crtSetPresentHook(void (*hook)())
{
    presentHook = hook;
    // The first screen is being drawn: it is shown when it is complete, or
    // once drawing it took as long as between two presents.
    lastPresentNs = coarseNowNs();
}
void crtNotePresented() { lastPresentNs = coarseNowNs(); }

void crtHoldPresent() { ++presentHolds; }

void crtReleasePresent()
{
    // A release without a hold is ignored, so the count never goes below 0.
    if (presentHolds > 0)
        --presentHolds;
}
