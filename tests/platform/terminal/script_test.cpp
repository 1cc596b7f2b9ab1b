// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/helpers.h"
#include "platform/crt/crt.h"
#include "platform/terminal/keydecode.h"
#include "platform/terminal/script.h"

namespace {

// Checks the scripted keyboard against the terminal's own input path: key names must give the
// entries the decoder makes from bytes, key-file lines must become steps, and a dump must lay out
// the text planes line by line. The helpers turn bytes or a name into one KeyEntry, so that both
// routes can be compared. The last two tests write key files and run scriptOpen in a child
// process, because the result they look for is an exit code; the dumps one child leaves are read
// back by the parent.
KeyEntry fromTerminal(const std::string& bytes)
{
    KeyDecoder d;
    std::vector<KeyEntry> keys;
    decodeKeys(d, bytes.data(), bytes.size(), keys);
    // The flush ends the input, so that a lone 1Bh, which could also begin a longer sequence,
    // still comes out as one key.
    decodeFlush(d, keys);
    EXPECT_EQ(keys.size(), 1u) << ::testing::PrintToString(bytes);
    return keys.empty() ? KeyEntry{} : keys[0];
}

KeyEntry named(const std::string& name)
{
    KeyEntry e;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the entry goes back as it stands.
    EXPECT_TRUE(scriptKey(name, e, error)) << name << ": " << error;
    return e;
}

std::string tempPath(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int countDumps(const std::string& text)
{
    int n = 0;
    // The closing "=== end ===" line does not match, so each dump counts once.
    for (size_t at = text.find("=== screen "); at != std::string::npos; at = text.find("=== screen ", at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(Script, KeyNamesGiveWhatTheTerminalDecoderGives)
{
    // C-XFER and C-SPACE give a NUL byte, so their strings are built with a length: from the bare
    // literal they would be empty.
    const std::pair<const char*, std::string> cases[] = {
        {"ESC", "\x1b"}, {"RETURN", "\r"}, {"C-M", "\r"}, {"BS", "\x7f"}, {"TAB", "\t"},
        {"S-TAB", "\x1b[Z"}, {"SPACE", " "}, {"UP", "\x1b[A"}, {"DOWN", "\x1b[B"},
        {"LEFT", "\x1b[D"}, {"RIGHT", "\x1b[C"}, {"S-UP", "\x1b[1;2A"}, {"C-LEFT", "\x1b[1;5D"},
        {"C-RIGHT", "\x1b[1;5C"}, {"ROLLUP", "\x1b[5~"}, {"ROLLDOWN", "\x1b[6~"},
        {"INS", "\x1b[2~"}, {"DEL", "\x1b[3~"}, {"HOME", "\x1b[H"}, {"HELP", "\x1b[F"},
        {"F1", "\x1bOP"}, {"F5", "\x1b[15~"}, {"F10", "\x1b[21~"}, {"S-F1", "\x1b[1;2P"},
        {"S-F10", "\x1b[21;2~"}, {"C-F1", "\x1b[1;5P"}, {"C-F10", "\x1b[21;5~"},
        {"C-U", "\x15"}, {"C-u", "\x15"}, {"C-K", "\x0b"}, {"C-XFER", std::string("\0", 1)},
        {"C-SPACE", std::string("\0", 1)}, {"G-F1", "\x1b[1;3P"}, {"G-UP", "\x1b[1;3A"},
        {"q", "q"}, {"Q", "Q"}, {"S-q", "Q"}, {"S-1", "!"}, {"/", "/"}, {"~", "~"},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(named(name), fromTerminal(bytes)) << name;
}

TEST(Script, KeysOnlyTheScriptCanPress)
{
    EXPECT_EQ(named("XFER"), (KeyEntry{0x35, 0, ""}));
    EXPECT_EQ(named("NFER"), (KeyEntry{0x51, 0, ""}));
    EXPECT_EQ(named("K-a"), (KeyEntry{0x1D, ShiftBitKana, "a"}));
    EXPECT_EQ(named("K-F3"), (KeyEntry{0x64, ShiftBitKana, ""}));
}

TEST(Script, LinesOfTheKeyFile)
{
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parseScriptLine(utf8(u8"text:a 題"), steps, error));
    // Unlike text:, which makes one step of each character, ime: hands over its whole text as one
    // entry.
    ASSERT_TRUE(parseScriptLine(utf8(u8"ime:漢字ｶﾅ"), steps, error));
    ASSERT_TRUE(parseScriptLine("shift:down", steps, error));
    ASSERT_TRUE(parseScriptLine("  S-F1 \r", steps, error));
    ASSERT_TRUE(parseScriptLine(utf8(u8"字"), steps, error));
    ASSERT_TRUE(parseScriptLine("# a comment", steps, error));
    ASSERT_TRUE(parseScriptLine("   ", steps, error));
    // text: gives three steps and the next four lines one each; the comment and the blank line
    // succeed but add none.
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].entry, (KeyEntry{0x1D, 0, "a"}));
    EXPECT_EQ(steps[1].entry, (KeyEntry{0x34, 0, " "}));
    // The script line goes in as UTF-8, while the entry holds CP932 bytes, as the plain literals
    // here do.
    EXPECT_EQ(steps[2].entry, (KeyEntry{0xFF, 0, "題"}));
    EXPECT_EQ(steps[3].entry, (KeyEntry{0xFF, 0, "漢字ｶﾅ"}));
    EXPECT_TRUE(steps[4].isShift);
    EXPECT_EQ(steps[4].shift, ShiftBitShift);
    EXPECT_EQ(steps[5].entry, (KeyEntry{0x82, 0x01, ""}));
    EXPECT_EQ(steps[6].entry, (KeyEntry{0xFF, 0, "字"}));

    // What CP932 cannot hold comes as the terminal gives it: named after the text.
    const std::string pasted = utf8(u8"ime:漢😀字"), typed = utf8(u8"한");
    ASSERT_TRUE(parseScriptLine(pasted, steps, error));
    ASSERT_TRUE(parseScriptLine(typed, steps, error));
    // The pasted line adds two steps, the text that fits and then the refused character, and the
    // typed one adds a single refused step: 7 + 2 + 1.
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps[7].entry, (KeyEntry{0xFF, 0, "漢字"}));
    KeyEntry refused{ScanRefused, 0, ""};
    refused.refused = U"\U0001F600";
    EXPECT_EQ(steps[8].entry, refused);
    refused.refused = U"\uD55C";
    EXPECT_EQ(steps[9].entry, refused);

    const char* bad[] = {"BOGUS", "F11", "X-Q", "text:\xff", "ime:\t\x01"};
    for (const char* line : bad) {
        // Cleared each time, so that a message left by the line before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(parseScriptLine(line, steps, error)) << line;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Script, DumpOfThePlanes)
{
    crtClearText(' ', 0xE1);
    // A kanji cell holds the second JIS byte high and the first less 20h low: JIS 3441h gives
    // 4114h, and the right half sets bit 7, 4194h.
    vramPutChar(0, static_cast<uint16_t>(0x41 << 8 | 0x14));
    vramPutChar(1, static_cast<uint16_t>(0x41 << 8 | 0x94));
    vramPutChar(2, 0x07);                // control code: blank
    vramPutChar(3, 'Z');
    vramPutAttr(3, 0x0000);              // not shown
    vramPutChar(4, 0xB1);                // ｱ
    vramPutChar(80 * 24 + 79, 'E');
    vramPutAttr(80 * 24 + 79, 0xC5C5);
    crtSetCursorAddress(12, 3);
    crtCursorOn();
    std::string dump = screenDump(7);
    std::istringstream in(dump);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    // Header, 25 text rows, a title and 25 attribute rows, a title and 25 code rows, then cursor
    // and end: 80 lines, indexed 0 to 79.
    ASSERT_EQ(lines.size(), 1u + 25 + 1 + 25 + 1 + 25 + 2);
    EXPECT_EQ(lines[0], "=== screen 7 ===");
    // The right half of the kanji is written as U+2060, so the row still has one character for
    // each of its 80 cells.
    EXPECT_EQ(lines[1], utf8(u8"漢\u2060  ｱ") + std::string(75, ' '));
    EXPECT_EQ(lines[25], std::string(79, ' ') + "E");
    EXPECT_EQ(lines[26], "--- attr ---");
    EXPECT_EQ(lines[27].substr(0, 10), "e1e1e100e1");
    // Two hex digits a cell without spaces: column 78 starts at 156.
    EXPECT_EQ(lines[51].substr(156), "e1c5");
    EXPECT_EQ(lines[52], "--- code ---");
    // The code plane shows what is stored, so the control code and the hidden Z appear here though
    // the text row has blanks for them.
    EXPECT_EQ(lines[53].substr(0, 25), "4114 4194 0007 005a 00b1 ");
    EXPECT_EQ(lines[53].size(), 80u * 5 - 1);
    EXPECT_EQ(lines[78], "cursor: on 12 3");
    EXPECT_EQ(lines[79], "=== end ===");
    crtCursorOff();
}

// The scripted console paces keys: a key is taken (after a dump) only once
// the screen stood still over two looks; SHIFT changes get their own dump;
// running out of keys ends with the final dump and exit code 99.
TEST(ScriptDeathTest, PacingDumpsAndExhaustion)
{
    std::string keys = tempPath("pacing.keys");
    std::string screens = tempPath("pacing.screens");
    {
        // The block closes the stream, so the lines are in the file before scriptOpen reads it.
        std::ofstream out(keys);
        out << "q\nshift:down\nRETURN\n";
    }
    // Runs in the child, where a failed EXPECT would not reach the parent; each check exits with
    // its own code instead, which tells where the pacing went wrong.
    auto run = [&] {
        if (scriptOpen(keys.c_str(), screens.c_str()) != 0)
            std::exit(10);
        auto looks = [](int n) {
            for (int i = 0; i < n; ++i)
                scriptPump(true);
        };
        looks(2);
        if (keyQueueCount() != 0)
            std::exit(11);
        looks(1);
        if (keyQueueCount() != 1 || biosWaitingScan() != 0x10)
            std::exit(12);
        biosDropKey();
        vramPutChar(0, 'Z');  // drawn after the key: two more looks
        looks(2);
        if (biosShiftState() != 0)
            std::exit(13);
        looks(1);
        if (biosShiftState() != ShiftBitShift || keyQueueCount() != 0)
            std::exit(14);
        // The SHIFT change starts the wait again although nothing was drawn: RETURN comes on the
        // third look.
        looks(2);
        if (keyQueueCount() != 0)
            std::exit(15);
        looks(1);
        if (biosWaitingScan() != 0x1C)
            std::exit(16);
        biosDropKey();
        // The third look finds no key left and ends the process with 99 inside scriptPump; 17 is
        // reached only if it returns.
        looks(3);
        std::exit(17);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(99), "ran out of keys");
    std::string text = readFile(screens);
    // One dump each before q, SHIFT and RETURN, and the final one.
    EXPECT_EQ(countDumps(text), 4);
    EXPECT_NE(text.find("=== screen 4 ==="), std::string::npos);
}

TEST(ScriptDeathTest, ABadKeyFileIsRefusedWithItsLine)
{
    std::string keys = tempPath("bad.keys");
    {
        std::ofstream out(keys);
        out << "RETURN\nF13\n";
    }
    EXPECT_EXIT(std::exit(scriptOpen(keys.c_str(), nullptr)), ::testing::ExitedWithCode(2),
                "line 2: unknown key \"F13\"");
}
