// SPDX-License-Identifier: GPL-3.0-or-later
// The key reader and the Shift-JIS position tests.
#pragma once
#include <cstdint>

// Key codes: scan code in the low byte, shift state & 1Dh in the high byte.
constexpr uint16_t KeyEsc = 0x0000;
constexpr uint16_t KeyBs = 0x000E;
constexpr uint16_t KeyTab = 0x000F;
constexpr uint16_t KeyQ = 0x0010;
constexpr uint16_t KeyR = 0x0013;
constexpr uint16_t KeyT = 0x0014;
constexpr uint16_t KeyU = 0x0016;
constexpr uint16_t KeyP = 0x0019;
constexpr uint16_t KeyReturn = 0x001C;
constexpr uint16_t KeyS = 0x001E;
constexpr uint16_t KeyD = 0x001F;
constexpr uint16_t KeyF = 0x0020;
constexpr uint16_t KeyH = 0x0022;
constexpr uint16_t KeyJ = 0x0023;
constexpr uint16_t KeyL = 0x0025;
constexpr uint16_t KeyX = 0x002A;
constexpr uint16_t KeyC = 0x002B;
constexpr uint16_t KeyV = 0x002C;
constexpr uint16_t KeyN = 0x002E;
constexpr uint16_t KeyM = 0x002F;
constexpr uint16_t KeySlash = 0x0032;  // the list: search the titles of the index
constexpr uint16_t KeySpace = 0x0034;
constexpr uint16_t KeyXfer = 0x0035;
constexpr uint16_t KeyRollUp = 0x0036;
constexpr uint16_t KeyRollDown = 0x0037;
constexpr uint16_t KeyIns = 0x0038;
constexpr uint16_t KeyDel = 0x0039;
constexpr uint16_t KeyUp = 0x003A;
constexpr uint16_t KeyLeft = 0x003B;
constexpr uint16_t KeyRight = 0x003C;
constexpr uint16_t KeyDown = 0x003D;
constexpr uint16_t KeyHome = 0x003E;
constexpr uint16_t KeyHelp = 0x003F;
constexpr uint16_t KeyNfer = 0x0051;
constexpr uint16_t KeyF1 = 0x0062;   // f.1 .. f.10 = 0062h .. 006Bh
constexpr uint16_t KeyF10 = 0x006B;
constexpr uint16_t KeyShiftF1 = 0x0182;
constexpr uint16_t KeyCtrlU = 0x1016;
constexpr uint16_t KeyCtrlA = 0x101D;  // the line editor: to the start, as in a shell
constexpr uint16_t KeyCtrlE = 0x1012;  // the line editor: to the end, as in a shell
constexpr uint16_t KeyCtrlK = 0x1024;
constexpr uint16_t KeyCtrlL = 0x1025;
constexpr uint16_t KeyCtrlR = 0x1013;  // the list: read the folder again
constexpr uint16_t KeyCtrlLeft = 0x103B;
constexpr uint16_t KeyCtrlRight = 0x103C;
constexpr uint16_t KeyFepToggle = 0x10B5;  // CTRL+XFER
// A left click of the mouse (no PC-98 key): where it was is the screen's
// click. The wheel gives cursor up and down (ROLL UP and ROLL DOWN with
// SHIFT).
constexpr uint16_t KeyMouse = 0x00FE;
// The terminal's rows changed while a reader that watches for it waited
// (ScreenState::watchRows): no key, the caller lays its screen out anew.
constexpr uint16_t KeyResize = 0x00FD;
// Characters code page 932 cannot hold were typed or pasted into an edit
// (only while one takes text, keySetTextRoom): no key, they are the
// screen's refused.
constexpr uint16_t KeyRefused = 0x00FC;

// The last left click, part of the screen's state (ScreenState).
struct MouseClick {
    int col = -1;
    int row = -1;
    bool twice = false;  // the second click of a double click
};

struct ScreenState;

// The screen's last click lies in the span of width cells from (col, row).
bool clickedIn(const ScreenState& screen, int col, int row, int width);

// The next key, its character in *ch (0 for a key without one); while it
// waits, the labels of screen's label line and the clock are kept drawn.
uint16_t readKey(ScreenState& screen, uint8_t* ch);
void flushKeys();
uint8_t pollKey();

// Shift-JIS byte classes (lead and trail: platform/text/sjis.h).
int isPrintableByte(uint8_t b);  // 20h-7Eh, A1h-DFh
// Walking text (NUL-terminated, pos within it) from its start by the
// stepping rule of sjis.h: 1 when byte pos is the second byte of a
// double-byte character (isTrailAt), or its first byte (splitsAt: cutting
// the text after pos would split it); a broken lead byte is neither.
int isTrailAt(const char* text, int pos);
int splitsAt(const char* text, int pos);
