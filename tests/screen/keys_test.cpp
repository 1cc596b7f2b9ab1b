// SPDX-License-Identifier: GPL-3.0-or-later
// The key reader through the keyboard queue, and the Shift-JIS position tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "lib/broken_leads.h"
#include "platform/input/fep.h"
#include "platform/crt/console.h"
#include "platform/crt/keyboard.h"
#include "platform/text/sjis.h"
#include "screen/cells.h"
#include "screen/child.h"
#include "screen/editor.h"
#include "screen/keyqueue.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

const int fepForced = setenv("ZAMORAX_FEP", "none", 1);

class KeyReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(fepForced, 0);
        keyQueueClear();
        keySetHeldShift(0);
        clearScreen(' ', AttrWhite);
    }
    void TearDown() override { keyQueueClear(); }
    ScreenState screen;
};

TEST_F(KeyReader, OrdinaryKeyGivesScanCodeShiftBitsAndCharacter)
{
    struct Case {
        uint8_t scan;
        uint8_t shift;
        char byte;
        uint16_t code;
    };
    const Case cases[] = {
        {0x10, 0, 'q', KeyQ},
        {0x1C, 0, '\r', KeyReturn},
        {0x00, 0, '\x1B', KeyEsc},
        {0x10, ShiftBitShift, 'Q', 0x0110},
        {0x10, ShiftBitKana, 'q', 0x0410},                  // KANA lock: matches no plain entry
        {0x10, ShiftBitCaps, 'Q', KeyQ},                    // CAPS is masked out
        {0x10, ShiftBitCaps | ShiftBitGrph, 'q', 0x0810},
        {0x16, ShiftBitCtrl, '\x15', KeyCtrlU},
    };
    for (const Case& c : cases) {
        pushKey(c.scan, c.shift, &c.byte, 1);
        uint8_t ch = 0xEE;
        EXPECT_EQ(readKey(screen, &ch), c.code) << std::hex << int(c.scan) << " " << int(c.shift);
        EXPECT_EQ(ch, static_cast<uint8_t>(c.byte));
        EXPECT_EQ(biosKeyWaiting(), 0);
    }
}

// A key that arrived behind the one read stays for the next read: on a
// terminal, keys arrive together and every one of them was typed.
TEST_F(KeyReader, SpecialKeysGiveNoCharacterAndKeepTheKeysTypedAhead)
{
    int specials = 0;
    for (int scan = 0; scan < ScanMouse; ++scan) {
        if (scan == ScanRefused)
            continue;  // no key (below)
        flushKeys();
        pushKey(static_cast<uint8_t>(scan), 0, "x", 1);
        pushKey(0x1D, 0, "a", 1);  // typed ahead
        uint8_t ch = 0xEE;
        EXPECT_EQ(readKey(screen, &ch), scan);
        flushKeys();
        if (ch == 0)
            ++specials;
        else
            EXPECT_EQ(ch, 'x') << std::hex << scan;
        EXPECT_EQ(biosKeyWaiting(), 1) << std::hex << scan;
        EXPECT_EQ(biosWaitingScan(), 0x1D) << std::hex << scan;
    }
    EXPECT_EQ(specials, 43);

    flushKeys();
    pushKey(0x82, ShiftBitShift, nullptr, 0);
    uint8_t ch = 0xEE;
    EXPECT_EQ(readKey(screen, &ch), KeyShiftF1);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(biosKeyWaiting(), 0);
}

// A left click is KeyMouse with its cell; the wheel is the cursor keys
// (the roll keys with SHIFT); other buttons give no key and the reader
// waits on. Each keeps the keys typed ahead, as a special key does.
TEST_F(KeyReader, MousePressesAreClicksOrCursorKeys)
{
    struct MouseCase {
        uint8_t button;
        uint8_t shift;
        uint16_t code;
    };
    const MouseCase cases[] = {
        {MouseLeft, 0, KeyMouse}, {MouseWheelUp, 0, KeyUp}, {MouseWheelDown, 0, KeyDown},
        {MouseWheelUp, ShiftBitShift, KeyRollUp}, {MouseWheelDown, ShiftBitShift, KeyRollDown},
        {MouseRight, 0, 0x001D}, {MouseMiddle, 0, 0x001D},
    };
    for (const MouseCase& c : cases) {
        flushKeys();
        KeyEntry press{ScanMouse, c.shift, {}};
        press.button = c.button;
        press.col = 12;
        press.row = 9;
        press.twice = true;
        keyQueuePush(press);
        pushKey(0x1D, 0, "a", 1);
        screen.click = MouseClick{};
        uint8_t ch = 0xEE;
        EXPECT_EQ(readKey(screen, &ch), c.code) << int(c.button);
        EXPECT_EQ(ch, c.code == 0x001D ? 'a' : 0);
        bool clicked = c.code == KeyMouse;
        EXPECT_EQ(clickedIn(screen, 12, 9, 1), clicked);
        EXPECT_EQ(screen.click.twice, clicked);
        EXPECT_FALSE(clickedIn(screen, 13, 9, 5));
        flushKeys();
        EXPECT_EQ(biosKeyWaiting(), c.code == 0x001D ? 0 : 1) << int(c.button);
    }
}

TEST_F(KeyReader, CtrlXferTogglesTheFepAndForcesTheLabelsOnlyWhenSwitchingOff)
{
    fepOff();
    drawKeyLabels(screen.labels, 0, 0, 1);
    clearRow(24);

    pushKey(0xB5, ShiftBitCtrl, nullptr, 0);
    uint8_t ch = 0xEE;
    EXPECT_EQ(readKey(screen, &ch), KeyFepToggle);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(fepQuery(), 1);
    EXPECT_EQ(biosKeyWaiting(), 1) << "the key stays in the buffer";
    EXPECT_EQ(bytesAt(4, 24, 6), "      ") << "switching on does not redraw";
    flushKeys();

    pushKey(0xB5, ShiftBitCtrl, nullptr, 0);
    ch = 0xEE;
    EXPECT_EQ(readKey(screen, &ch), KeyFepToggle);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(fepQuery(), 0);
    EXPECT_EQ(bytesAt(4, 24, 6), " Copy ") << "switching off forces the labels";
}

// A console that, as the terminal's does, shows the planes each time the
// program waits: what its first wait showed of the labels and the clock.
std::string labelsFirstShown, clockFirstShown;
bool showThenType(bool wait)
{
    if (wait && labelsFirstShown.empty()) {
        labelsFirstShown = bytesAt(4, 24, 6);
        clockFirstShown = bytesAt(61, 0, 14);
        pushKey(0x1D, 0, "a", 1);
    }
    return true;
}

// With nothing typed ahead the first wait shows the screen complete: the
// labels of the shift state and the clock are drawn before it.
TEST_F(KeyReader, TheFirstWaitShowsTheLabelsAndTheClock)
{
    drawKeyLabels(screen.labels, 0, 0, 1);
    clearRow(24);
    keySetHeldShift(ShiftBitShift);
    ConsoleDriver console{};
    console.pump = showThenType;
    consoleInstall(&console);
    uint8_t ch = 0;
    EXPECT_EQ(readKey(screen, &ch), 0x001D);
    consoleInstall(nullptr);
    EXPECT_EQ(labelsFirstShown, "Titlst");
    EXPECT_NE(clockFirstShown, std::string(14, ' '));
}

// Characters code page 932 cannot hold reach the reader only while an
// edit takes text; anywhere else they are passed over and the key behind
// them is read, as if they had never come.
TEST_F(KeyReader, RefusedCharactersAreAKeyOnlyWhileAnEditTakesText)
{
    auto pushRefused = [] {
        KeyEntry e{ScanRefused, 0, ""};
        e.refused = U"\U0001F600\uD55C";
        keyQueuePush(e);
    };
    uint8_t ch = 0xEE;
    pushRefused();
    pushKey(0x1D, 0, "a", 1);
    EXPECT_EQ(readKey(screen, &ch), 0x001D);
    EXPECT_EQ(ch, 'a');
    pushRefused();
    EXPECT_EQ(dosConsoleStatus(), 0);
    EXPECT_EQ(keyQueueCount(), 0);

    keySetTextRoom(10);
    pushRefused();
    pushKey(0x1D, 0, "a", 1);
    EXPECT_EQ(readKey(screen, &ch), KeyRefused);
    EXPECT_EQ(ch, 0);
    EXPECT_TRUE(screen.refused == U"\U0001F600\uD55C");
    EXPECT_EQ(readKey(screen, &ch), 0x001D);  // the key behind them stays
    EXPECT_EQ(ch, 'a');
    keySetTextRoom(-1);
}

TEST_F(KeyReader, TextFromTheInputMethodArrivesByteByByte)
{
    pushKey(ScanText, 0, "漢字", 4);
    uint8_t ch = 0;
    EXPECT_EQ(readKey(screen, &ch), 0x00FF);
    EXPECT_EQ(ch, 0x8A);
    EXPECT_EQ(pollKey(), 0xBF);
    EXPECT_EQ(pollKey(), 0x8E);
    EXPECT_EQ(pollKey(), 0x9A);
    EXPECT_EQ(pollKey(), 0);
    EXPECT_EQ(biosKeyWaiting(), 0);
}

// While it waits the reader keeps the labels and the clock current; the
// scripted console hands out each key only once the screen stands still.
TEST(KeyReaderWaiting, LabelsFollowShiftAndTheClockIsDrawn)
{
    expectChildExit(nullptr, [&] {
        ScreenState screen;
        clearScreen(' ', AttrWhite);
        openScript({"shift:down", "a", "shift:up", "b", "c"});
        uint8_t ch = 0;
        bool ok = readKey(screen, &ch) == 0x001D && ch == 'a';  // scan 1Dh: the A key
        ok = ok && bytesAt(4, 24, 6) == "Titlst" && bytesAt(61, 0, 14) == "98-03-05 09:07";
        ok = ok && readKey(screen, &ch) != 0 && bytesAt(4, 24, 6) == " Copy ";
        screen.labels.suppressed = 1;
        clearRow(24);
        ok = ok && readKey(screen, &ch) != 0 && bytesAt(4, 24, 6) == "      ";
        std::exit(ok ? 0 : 1);
    }, 0);
}

TEST(ShiftJisPositions, IsTrailAtAndSplitsAt)
{
    // 'A', 漢 (8ABFh), half-width ｱ (B1h), 亜 (889Fh: trail byte in the lead range), 'z'
    const char text[] = "A\x8A\xBF\xB1\x88\x9Fz";
    const int trail[] = {0, 0, 1, 0, 0, 1, 0};
    const int split[] = {0, 1, 0, 0, 1, 0, 0};
    for (int pos = 0; pos < 7; ++pos) {
        EXPECT_EQ(isTrailAt(text, pos), trail[pos]) << pos;
        EXPECT_EQ(splitsAt(text, pos), split[pos]) << pos;
    }
    // Half-width katakana after a single-byte character are never trail bytes.
    EXPECT_EQ(isTrailAt("a\xB1\xB2", 1), 0);
    EXPECT_EQ(isTrailAt("a\xB1\xB2", 2), 0);
    // Two kanji whose trail bytes are lead-range bytes.
    const char pair[] = "\x88\x9F\x88\x9F";
    EXPECT_EQ(isTrailAt(pair, 2), 0);
    EXPECT_EQ(isTrailAt(pair, 3), 1);
    EXPECT_EQ(splitsAt(pair, 2), 1);
}

// A broken lead byte is no half of a character: neither the first byte of
// one (no cut is moved before it) nor its byte after it the second; the
// character after them is found as usual.
TEST(ShiftJisPositions, ABrokenLeadByteIsACharacterOfItsOwn)
{
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        std::string text = withBrokenLead(c, "A", "\x88\x9F" "z");  // then 亜
        int pair = endsCString(c) ? -2 : 3;  // the pair after them
        for (int pos = 0; pos < static_cast<int>(std::strlen(text.c_str())); ++pos) {
            EXPECT_EQ(isTrailAt(text.c_str(), pos), pos == pair + 1 ? 1 : 0) << pos;
            EXPECT_EQ(splitsAt(text.c_str(), pos), pos == pair ? 1 : 0) << pos;
        }
    }
}

// Typed bytes: a lead byte with no trail byte behind it is dropped, and the
// byte behind it is the next character (a printable one goes into the
// text; any other drops the keys typed ahead, as always). In a text being
// edited the broken lead byte is one step of the cursor.
TEST(LineEditor, ABrokenLeadByteIsOneCharacter)
{
    expectChildExit(nullptr, [&] {
        const auto& cases = brokenLeadCases();
        std::vector<std::string> keys(cases.size(), "RETURN");
        for (size_t i = 0; i < cases.size(); ++i)
            keys.insert(keys.end(), {"RIGHT", "RIGHT", "DEL", "RETURN"});
        openScript(keys);
        ScreenState screen;
        std::string wrong;
        for (const BrokenLeadCase& c : cases) {
            std::string typed = withBrokenLead(c, "", "Z");
            pushKey(ScanText, 0, typed.data(), static_cast<int>(typed.size()));
            char text[20] = "";
            int16_t modified = 0;
            editLine(screen, 0, 5, text, sizeof text, &modified);
            std::string want;  // the lead byte alone, or before a control byte: nothing
            if (!c.after.empty() && isPrintableByte(uint8_t(c.after[0])))
                want = c.after + "Z";
            else if (!c.after.empty() && c.after[0] == '\0')
                want = "Z";
            if (text != want)
                wrong += std::string(c.what) + ": [" + text + "] ";
        }
        for (const BrokenLeadCase& c : cases) {
            // Two steps right stand on the byte after the broken lead byte.
            char text[20] = "";
            std::string start = withBrokenLead(c, "A", "B");
            std::strcpy(text, start.c_str());
            int16_t modified = 0;
            editLine(screen, 0, 5, text, sizeof text, &modified);
            std::string want = endsCString(c) ? "A\x88" : "A\x88" "B";
            if (text != want)
                wrong += std::string(c.what) + " (edited): [" + text + "] ";
        }
        std::fputs(wrong.c_str(), stderr);
        std::exit(wrong.empty() ? 0 : 1);
    }, 0);
}

TEST(ShiftJisPositions, ByteClasses)
{
    struct Case {
        uint8_t b;
        int lead, trail, printable;
    };
    const Case cases[] = {
        {0x20, 0, 0, 1}, {0x3F, 0, 0, 1}, {0x40, 0, 1, 1}, {0x7E, 0, 1, 1}, {0x7F, 0, 0, 0},
        {0x80, 0, 1, 0}, {0x81, 1, 1, 0}, {0x9F, 1, 1, 0}, {0xA0, 0, 1, 0}, {0xA1, 0, 1, 1},
        {0xDF, 0, 1, 1}, {0xE0, 1, 1, 0}, {0xFC, 1, 1, 0}, {0xFD, 0, 0, 0}, {0x1F, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSjisLead(c.b), c.lead) << std::hex << int(c.b);
        EXPECT_EQ(isSjisTrail(c.b), c.trail) << std::hex << int(c.b);
        EXPECT_EQ(isPrintableByte(c.b), c.printable) << std::hex << int(c.b);
    }
}

}  // namespace
