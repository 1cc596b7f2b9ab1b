// SPDX-License-Identifier: GPL-3.0-or-later
// A test program of the machine alone: draws a frame of NEC ruled lines,
// ambiguous-width and half-width characters straight into the planes, and
// shows the code and bytes of every key until ESC ("c" shows the cursor).
// argv[1], when given, is a file that receives the screen dump after every
// change.
#include <cstdio>
#include <string>

#include "platform/crt/console.h"
#include "platform/terminal/console_open.h"
#include "platform/crt/crt.h"
#include "platform/crt/keyboard.h"
#include "platform/terminal/script.h"
#include "platform/text/sjis.h"

namespace {

constexpr uint16_t White = 0xE1E1;
constexpr uint16_t Cyan = 0xA1A1;
constexpr uint16_t Label = 0xC5C5;
const char* dumpPath = nullptr;

void cell(int col, int row, uint16_t code, uint16_t attr)
{
    vramPutChar(row * 80 + col, code);
    vramPutAttr(row * 80 + col, attr);
}

// A Shift-JIS double-byte character as its cells; returns the next column.
int sjis(int col, int row, unsigned code, uint16_t attr)
{
    uint16_t cells[2];
    int width = sjisToCells(static_cast<uint16_t>(code), cells);
    for (int k = 0; k < width; ++k)
        cell(col + k, row, cells[k], attr);
    return col + width;
}

int text(int col, int row, const std::string& s, uint16_t attr)
{
    for (size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (isSjisLead(b) && i + 1 < s.size()) {
            col = sjis(col, row, b << 8 | static_cast<unsigned char>(s[i + 1]), attr);
            ++i;
        } else {
            cell(col++, row, b, attr);
        }
    }
    return col;
}

void drawFrame()
{
    crtClearText(' ', 0xE1);
    int col = sjis(0, 0, 0x86B1, Cyan);  // ┏
    while (col < 78)
        col = sjis(col, 0, 0x86A3, Cyan);  // ━
    sjis(78, 0, 0x86B5, Cyan);  // ┓
    for (int row = 1; row < 23; ++row) {
        sjis(0, row, 0x86A5, Cyan);  // ┃
        sjis(78, row, 0x86A5, Cyan);
    }
    col = sjis(0, 23, 0x86B9, Cyan);  // ┗
    while (col < 78)
        col = sjis(col, 23, 0x86A3, Cyan);
    sjis(78, 23, 0x86BD, Cyan);  // ┛
    sjis(0, 6, 0x86C5, Cyan);  // ┣ ... ┫ with ━
    for (col = 2; col < 78;)
        col = sjis(col, 6, 0x86A3, Cyan);
    sjis(78, 6, 0x86CD, Cyan);

    // Every full-width ruled line 86A2h-86EDh, two cells each, rows 1-2.
    col = 2;
    int row = 1;
    for (unsigned code = 0x86A2; code <= 0x86ED; ++code) {
        if (col > 76) {
            col = 2;
            ++row;
        }
        col = sjis(col, row, code, White);
    }
    // Ambiguous-width, wide and half-width characters in one row.
    col = text(2, 4, "A", White);
    col = sjis(col, 4, 0x8163, White);  // …
    col = text(col, 4, "\xb1\xb2\xb3", White);  // ｱｲｳ
    col = sjis(col, 4, 0x8ABF, White);  // 漢
    col = sjis(col, 4, 0x8E9A, White);  // 字
    col = sjis(col, 4, 0x81A8, White);  // →
    col = sjis(col, 4, 0x819B, White);  // ○
    for (unsigned code = 0x8540; code <= 0x8545; ++code)
        col = sjis(col, 4, code, White);  // NEC half-width ASCII
    for (uint16_t g : {0x95, 0x96, 0x98, 0x9C, 0xE0})
        cell(col++, 4, g, White);  // one-cell graphics ─ │ ┌ ╭ ═
    col = sjis(col, 4, 0x849F, White);  // JIS ruled line ─
    col = sjis(col, 4, 0x83BF, White);  // α
    text(col, 4, "Z", White);
    text(2, 5, "end: ESC", 0x8585);
    text(10, 24, " ESC:end ", Label);
    cell(19, 24, 0, 0);
    text(20, 24, " keys ", Label);
}

void hex(char* buf, size_t size, unsigned value, int digits)
{
    std::snprintf(buf, size, "%0*X", digits, value);
}

void showKey(uint8_t scan, uint8_t shift, const std::string& bytes)
{
    for (int row = 7; row <= 9; ++row)
        for (int col = 2; col < 78; ++col)
            cell(col, row, ' ', White);
    char buf[16];
    hex(buf, sizeof buf, static_cast<unsigned>(shift << 8 | scan), 4);
    text(text(2, 7, "key ", White), 7, buf, 0xC1C1);
    int col = text(2, 8, "bytes", White);
    for (unsigned char b : bytes) {
        if (col > 74)
            break;
        hex(buf, sizeof buf, b, 2);
        col = text(col + 1, 8, buf, White);
    }
    if (scan == ScanText)
        text(2, 9, bytes.substr(0, 70), White);
}

void dump()
{
    if (dumpPath == nullptr)
        return;
    if (FILE* f = std::fopen(dumpPath, "w")) {
        std::string d = screenDump(1);
        std::fwrite(d.data(), 1, d.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        dumpPath = argv[1];
    int status = consoleOpen();
    if (status != 0)
        return status;
    crtSetMode(0);
    crtCursorOff();
    drawFrame();
    dump();
    for (;;) {
        while (!biosKeyWaiting()) {
        }
        uint8_t scan = biosWaitingScan();
        uint8_t shift = biosShiftState();
        std::string bytes;
        if (scan == ScanText) {
            do
                bytes += static_cast<char>(dosConsoleRead());
            while (dosConsoleStatus() && biosWaitingScan() == ScanText);
        } else {
            uint8_t b = dosConsoleRead();
            if (b != 0)
                bytes += static_cast<char>(b);
        }
        if (scan == 0x00 && shift == 0)
            break;
        showKey(scan, shift, bytes);
        if (scan == 0x2B && shift == 0) {  // c: the cursor shown at 40,9 as an underline
            gdcSetCursorForm(13, 14);
            crtSetCursorAddress(40, 9);
            crtCursorOn();
        } else {
            crtCursorOff();
        }
        consolePresent();
        dump();
    }
    consoleClose();
    return 0;
}
