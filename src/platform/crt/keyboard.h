// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard BIOS buffer and DOS console input (one queue of key entries,
// each {scan code, shift state, bytes}). Terminal input is decoded into
// entries by the console (terminal or scripted).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// PC-98 shift-state bits as the keyboard BIOS reports them (int 18h, 02h).
constexpr uint8_t ShiftBitShift = 0x01;
constexpr uint8_t ShiftBitCaps = 0x02;
constexpr uint8_t ShiftBitKana = 0x04;
constexpr uint8_t ShiftBitGrph = 0x08;
constexpr uint8_t ShiftBitCtrl = 0x10;

// Scan code of entries that carry text from the input method (or pasted text).
constexpr uint8_t ScanText = 0xFF;
// Scan code of entries that carry a mouse press (no PC-98 key has it).
constexpr uint8_t ScanMouse = 0xFE;
// Scan code of a modifier key held (button 1) or let go (button 0), its
// bit in shift: the console keeps the held state, no entry is queued.
constexpr uint8_t ScanModifier = 0xFD;
// Scan code of entries that carry characters the terminal sent which code
// page 932 cannot hold (no PC-98 key has it; no bytes for DOS console
// input). The program sees one only while an edit takes text (keyTextRoom()
// >= 0), so that it can tell the user; anywhere else it is passed over.
constexpr uint8_t ScanRefused = 0xFC;
// Mouse buttons of an entry.
constexpr uint8_t MouseLeft = 0;
constexpr uint8_t MouseMiddle = 1;
constexpr uint8_t MouseRight = 2;
constexpr uint8_t MouseWheelUp = 64;
constexpr uint8_t MouseWheelDown = 65;

// 1 when a key entry is waiting (it is only looked at, not taken), else 0.
// Reads pending terminal input first. When nothing waits, the screen is
// brought up to date on the terminal and the call may block for up to
// about 50 ms waiting for input, so polling loops do not spin.
int biosKeyWaiting();
// 1 when a key entry is waiting, as biosKeyWaiting, but it only reads the
// input that is there: it never draws nor blocks.
int biosKeyReady();
// Scan code of the waiting entry (0 when none waits).
uint8_t biosWaitingScan();
// Shift state: of the waiting entry when one waits, else as the terminal
// last told (0 on terminals that cannot tell).
uint8_t biosShiftState();
// Read and drop the waiting entry, if any.
void biosDropKey();

// DOS console input: 1 when a byte is waiting, else 0 (never blocks long).
// Keys arrive from a terminal together (fast typing, a slow link, a paste),
// and the program empties the buffer after every key it acts on; so once a
// key is taken, the keys behind it are not seen here until the program next
// looks for a key (biosKeyWaiting, biosWaitingScan, dosConsoleRead). The
// one exception: a repeat of the cursor or roll key just taken that waited
// over 100 ms (auto-repeat the screen did not follow) is seen, to be dropped.
int dosConsoleStatus();
// DOS console input without echo: the next byte of the head entry; blocks
// until a key comes. An entry without bytes (cursor and function keys)
// yields one 00h byte. The entry is removed when its bytes are used up.
uint8_t dosConsoleRead();

// ---- For the consoles ------------------------------------------------------
// One key entry: PC-98 scan code, shift state bits, and the bytes DOS console
// input delivers for it (none for cursor and function keys; all the CP932
// bytes of a text for ScanText).
struct KeyEntry {
    uint8_t scan = 0;
    uint8_t shift = 0;
    std::string bytes;
    // A mouse press (scan ScanMouse): its button, the cell of the planes
    // (column, row; the terminal's own cell until the console maps it) and
    // whether it is the second press of a double click.
    uint8_t button = 0;
    int16_t col = 0;
    int16_t row = 0;
    bool twice = false;
    // The characters of an entry of scan ScanRefused, in the order they came.
    std::u32string refused{};
    bool operator==(const KeyEntry&) const = default;
};
// The waiting entry when it is a mouse press (scan ScanMouse); false else.
bool biosWaitingMouse(KeyEntry& out);
// The characters of the waiting entry when it carries refused characters
// (scan ScanRefused); false else.
bool biosWaitingRefused(std::u32string& out);
// What the user is told of refused characters on the bottom line, in at
// most cells columns: "シフトJISにない文字は入力出来ません : U+1F600 U+D55C",
// each character by its code (the screen draws code page 932 alone), "…"
// after those that fit when not all do.
std::u32string refusedNote(const std::u32string& refused, int cells);
void keyQueuePush(const KeyEntry& entry);
void keyQueueClear();
int keyQueueCount();
// The shift state held with no key (biosShiftState when nothing waits).
void keySetHeldShift(uint8_t state);
// The millisecond clock that stamps arriving keys (nullptr: the monotonic one).
void keySetClock(long long (*now)());

// The room for text at the program's edit point, in CP932 bytes, as the
// line editor says while it waits for keys; -1 when no edit takes text. An
// input method tells the user before it commits more than that. Entries of
// refused characters wait for the program only while it is 0 or more.
void keySetTextRoom(int bytes);
int keyTextRoom();

// An input method of the machine between the typed keys and the program:
// with one installed, pushed entries wait in a queue of their own and are
// handed to it one at a time, each only once the program has taken all that
// came of the one before (so a switch the program makes on a key, such as
// the input method on after CTRL+XFER, holds for the next). It appends what
// the program gets for the key: nothing, the key itself, or other entries.
using KeyConverter = void (*)(const KeyEntry& typed, std::vector<KeyEntry>& out);
void keySetConverter(KeyConverter converter);  // nullptr: keys go straight to the program
