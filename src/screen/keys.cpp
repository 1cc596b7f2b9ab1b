// SPDX-License-Identifier: GPL-3.0-or-later
// The key reader (keyboard BIOS plus DOS console input) and the Shift-JIS
// position tests.
#include "screen/keys.h"

#include "platform/crt/console.h"
#include "platform/input/fep.h"
#include "platform/crt/keyboard.h"
#include "platform/text/sjis.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

constexpr uint8_t ShiftMask = 0x1D;  // SHIFT, KANA, GRPH, CTRL; CAPS left out

// Scan codes that carry no character: the key is reported and the buffer
// emptied. 0Eh, 35h-3Fh, 51h, 62h-6Bh, 82h-8Bh, 92h-9Bh (43 codes).
struct SpecialTable {
    bool special[256];
};

constexpr SpecialTable makeSpecialTable()
{
    SpecialTable t{};
    t.special[0x0E] = true;
    t.special[0x51] = true;
    for (int s = 0x35; s <= 0x3F; ++s)
        t.special[s] = true;
    for (int s = 0; s < 10; ++s) {
        t.special[0x62 + s] = true;
        t.special[0x82 + s] = true;
        t.special[0x92 + s] = true;
    }
    return t;
}

constexpr SpecialTable SpecialKeys = makeSpecialTable();

}  // namespace

bool clickedIn(const ScreenState& screen, int col, int row, int width)
{
    const MouseClick& c = screen.click;
    return c.row == row && c.col >= col && c.col < col + width;
}

namespace {

// A mouse press waiting: taken, and its key code (0: none, the middle and
// right buttons).
uint16_t takeMouse(ScreenState& screen, const KeyEntry& press)
{
    flushKeys();
    bool shift = (press.shift & ShiftBitShift) != 0;
    switch (press.button) {
    case MouseWheelUp: return shift ? KeyRollUp : KeyUp;
    case MouseWheelDown: return shift ? KeyRollDown : KeyDown;
    case MouseLeft: screen.click = MouseClick{press.col, press.row, press.twice}; return KeyMouse;
    default: return 0;
    }
}

}  // namespace

uint16_t readKey(ScreenState& screen, uint8_t* ch)
{
    LabelLine& labels = screen.labels;
    auto labelsAndClock = [&labels] {
        drawKeyLabels(labels, labels.archiveFlag, labels.suppressed, 0);
        drawClock();
    };
    // With nothing typed ahead the screen waits complete: the labels and
    // the clock are drawn before it is shown, not after the first look.
    if (!biosKeyReady())
        labelsAndClock();
    int rows = screen.watchRows ? consoleRows() : 0;
    for (;;) {
        while (!biosKeyWaiting()) {
            labelsAndClock();
            if (screen.watchRows && consoleRows() != rows) {
                *ch = 0;
                return KeyResize;
            }
        }
        if (biosWaitingRefused(screen.refused)) {
            biosDropKey();
            *ch = 0;
            return KeyRefused;
        }
        KeyEntry press;
        if (!biosWaitingMouse(press))
            break;
        if (uint16_t code = takeMouse(screen, press)) {
            *ch = 0;
            return code;
        }
    }

    uint8_t scan = biosWaitingScan();
    auto code = static_cast<uint16_t>((biosShiftState() & ShiftMask) << 8 | scan);
    if (SpecialKeys.special[scan]) {
        flushKeys();
        *ch = 0;
        return code;
    }
    if (code == KeyFepToggle) {
        // The key stays in the buffer; callers flush what they do not act on.
        if (fepQuery()) {
            fepOff();
            drawKeyLabels(labels, labels.archiveFlag, labels.suppressed, 1);
        } else {
            fepOn();
        }
        *ch = 0;
        return code;
    }
    *ch = dosConsoleRead();
    return code;
}

// Drops what has been typed so far. The look is DOS console status, which
// never waits: biosKeyWaiting may wait for the next key, which would be lost.
void flushKeys()
{
    while (dosConsoleStatus())
        biosDropKey();
}

uint8_t pollKey()
{
    if (!dosConsoleStatus())
        return 0;
    return dosConsoleRead();
}

int isPrintableByte(uint8_t b)
{
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

namespace {

// The length of the character that byte pos of text belongs to, and where it starts.
int characterAround(const char* text, int pos, int& start)
{
    int i = 0;
    for (;;) {
        int n = sjisCharLength(text + i);
        if (n == 0 || i + n > pos)
            return n;
        i += n;
        start = i;
    }
}

}  // namespace

int isTrailAt(const char* text, int pos)
{
    int start = 0;
    return characterAround(text, pos, start) == 2 && start == pos - 1 ? 1 : 0;
}

int splitsAt(const char* text, int pos)
{
    int start = 0;
    return characterAround(text, pos, start) == 2 && start == pos ? 1 : 0;
}
