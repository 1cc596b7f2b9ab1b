// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/helpers.h"
#include "platform/terminal/keydecode.h"

namespace {

std::vector<KeyEntry> decode(const std::string& bytes, bool flush = false)
{
    KeyDecoder d;
    std::vector<KeyEntry> out;
    decodeKeys(d, bytes.data(), bytes.size(), out);
    if (flush)
        decodeFlush(d, out);
    return out;
}

std::string show(const std::vector<KeyEntry>& keys)
{
    std::string s;
    char buf[32];
    for (const KeyEntry& k : keys) {
        std::snprintf(buf, sizeof buf, "[%02X%02X", k.shift, k.scan);
        s += buf;
        for (unsigned char b : k.bytes) {
            std::snprintf(buf, sizeof buf, " %02X", b);
            s += buf;
        }
        for (char32_t c : k.refused) {
            std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(c));
            s += buf;
        }
        s += "]";
    }
    return s;
}

struct Case {
    std::string bytes;
    std::vector<KeyEntry> keys;
};

KeyEntry k(uint8_t shift, uint8_t scan, std::string bytes = {}) { return KeyEntry{scan, shift, bytes}; }

// The entry that names characters CP932 cannot hold.
KeyEntry refused(std::u32string chars)
{
    KeyEntry e{ScanRefused, 0, ""};
    e.refused = std::move(chars);
    return e;
}

void expectAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << "input " << ::testing::PrintToString(c.bytes);
}

}  // namespace

TEST(KeyDecode, PrintableKeysOfTheJisLayout)
{
    expectAll({
        {"a", {k(0, 0x1D, "a")}}, {"q", {k(0, 0x10, "q")}},
        {"m", {k(0, 0x2F, "m")}}, {"0", {k(0, 0x0A, "0")}}, {"1", {k(0, 0x01, "1")}},
        {"!", {k(1, 0x01, "!")}}, {"\"", {k(1, 0x02, "\"")}}, {"'", {k(1, 0x07, "'")}},
        {"-", {k(0, 0x0B, "-")}}, {"=", {k(1, 0x0B, "=")}}, {"^", {k(0, 0x0C, "^")}},
        {"`", {k(1, 0x0C, "`")}}, {"\\", {k(0, 0x0D, "\\")}}, {"|", {k(1, 0x0D, "|")}},
        {"@", {k(0, 0x1A, "@")}}, {"~", {k(1, 0x1A, "~")}}, {"[", {k(0, 0x1B, "[")}},
        {"{", {k(1, 0x1B, "{")}}, {";", {k(0, 0x26, ";")}}, {"+", {k(1, 0x26, "+")}},
        {":", {k(0, 0x27, ":")}}, {"*", {k(1, 0x27, "*")}}, {"]", {k(0, 0x28, "]")}},
        {"}", {k(1, 0x28, "}")}}, {",", {k(0, 0x30, ",")}}, {"<", {k(1, 0x30, "<")}},
        {".", {k(0, 0x31, ".")}}, {">", {k(1, 0x31, ">")}}, {"/", {k(0, 0x32, "/")}},
        {"?", {k(1, 0x32, "?")}}, {"_", {k(1, 0x33, "_")}}, {" ", {k(0, 0x34, " ")}},
        {"ab", {k(0, 0x1D, "a"), k(0, 0x2D, "b")}},
    });
}

TEST(KeyDecode, EveryPrintableAsciiByteIsAKey)
{
    for (int c = 0x20; c < 0x7F; ++c) {
        auto keys = decode(std::string(1, static_cast<char>(c)));
        ASSERT_EQ(keys.size(), 1u) << c;
        EXPECT_EQ(keys[0].bytes, std::string(1, static_cast<char>(c)));
        bool shifted = (keys[0].shift & (ShiftBitShift | ShiftBitCaps)) != 0;
        EXPECT_EQ(layoutCharacter(keys[0].scan, shifted), static_cast<char>(c));
    }
}

// An upper-case letter (SHIFT or CAPS lock: the terminal cannot tell) is the
// letter's key with CAPS, never SHIFT, so the key code matches the letter's.
TEST(KeyDecode, UpperCaseLettersAreCapsLockedLetters)
{
    expectAll({
        {"A", {k(ShiftBitCaps, 0x1D, "A")}}, {"Q", {k(ShiftBitCaps, 0x10, "Q")}},
        {"Z", {k(ShiftBitCaps, 0x29, "Z")}},
    });
    for (char c = 'A'; c <= 'Z'; ++c) {
        auto upper = decode(std::string(1, c));
        auto lower = decode(std::string(1, static_cast<char>(c + 0x20)));
        ASSERT_EQ(upper.size(), 1u);
        EXPECT_EQ(upper[0].scan, lower[0].scan) << c;
        EXPECT_EQ(upper[0].shift & ~ShiftBitCaps, 0) << c;
    }
}

TEST(KeyDecode, ControlBytes)
{
    expectAll({
        {"\r", {k(0, 0x1C, "\r")}}, {"\t", {k(0, 0x0F, "\t")}}, {"\x7f", {k(0, 0x0E)}},
        {"\x08", {k(0, 0x0E)}}, {std::string("\0", 1), {k(0x10, 0xB5)}},
        {"\x15", {k(0x10, 0x16, "\x15")}}, {"\x01", {k(0x10, 0x1D, "\x01")}},
        {"\x0a", {k(0x10, 0x23, "\x0a")}}, {"\x1a", {k(0x10, 0x29, "\x1a")}},
        {"\x1c\x1d\x1e\x1f", {}},
    });
}

TEST(KeyDecode, CursorAndEditingKeys)
{
    expectAll({
        {"\x1b[A", {k(0, 0x3A)}}, {"\x1b[B", {k(0, 0x3D)}}, {"\x1b[C", {k(0, 0x3C)}},
        {"\x1b[D", {k(0, 0x3B)}}, {"\x1bOA", {k(0, 0x3A)}}, {"\x1bOD", {k(0, 0x3B)}},
        {"\x1b[1;2A", {k(1, 0x3A)}}, {"\x1b[1;5D", {k(0x10, 0x3B)}}, {"\x1b[1;5C", {k(0x10, 0x3C)}},
        {"\x1b[1;3B", {k(0x08, 0x3D)}}, {"\x1b[1;6A", {k(0x11, 0x3A)}},
        {"\x1b[5~", {k(0, 0x36)}}, {"\x1b[6~", {k(0, 0x37)}}, {"\x1b[5;5~", {k(0x10, 0x36)}},
        {"\x1b[2~", {k(0, 0x38)}}, {"\x1b[3~", {k(0, 0x39)}},
        {"\x1b[H", {k(0, 0x3E)}}, {"\x1b[1~", {k(0, 0x3E)}}, {"\x1b[7~", {k(0, 0x3E)}},
        {"\x1bOH", {k(0, 0x3E)}}, {"\x1b[F", {k(0, 0x3F)}}, {"\x1b[4~", {k(0, 0x3F)}},
        {"\x1b[8~", {k(0, 0x3F)}}, {"\x1bOF", {k(0, 0x3F)}}, {"\x1b[Z", {k(1, 0x0F, "\t")}},
    });
}

TEST(KeyDecode, FunctionKeysAsXtermTmuxAndTheConsoleSendThem)
{
    expectAll({
        {"\x1bOP", {k(0, 0x62)}}, {"\x1bOQ", {k(0, 0x63)}}, {"\x1bOR", {k(0, 0x64)}},
        {"\x1bOS", {k(0, 0x65)}}, {"\x1b[15~", {k(0, 0x66)}}, {"\x1b[17~", {k(0, 0x67)}},
        {"\x1b[18~", {k(0, 0x68)}}, {"\x1b[19~", {k(0, 0x69)}}, {"\x1b[20~", {k(0, 0x6A)}},
        {"\x1b[21~", {k(0, 0x6B)}}, {"\x1b[11~", {k(0, 0x62)}}, {"\x1b[14~", {k(0, 0x65)}},
        {"\x1b[[A", {k(0, 0x62)}}, {"\x1b[[E", {k(0, 0x66)}},
        {"\x1b[1;2P", {k(1, 0x82)}}, {"\x1b[1;2S", {k(1, 0x85)}}, {"\x1bO2P", {k(1, 0x82)}},
        {"\x1b[15;2~", {k(1, 0x86)}}, {"\x1b[21;2~", {k(1, 0x8B)}},
        {"\x1b[1;5P", {k(0x10, 0x92)}}, {"\x1b[21;5~", {k(0x10, 0x9B)}},
        {"\x1b[1;2R", {k(1, 0x84)}},
    });
}

// An ESC that starts no sequence is the ESC key, and what follows it is a
// key of its own: two ESCs from a paste or a slow link are two ESCs, ESC
// and a letter are ESC and the letter (never ALT+letter).
TEST(KeyDecode, AnEscapeThatStartsNoSequenceIsTheEscapeKey)
{
    const KeyEntry Esc = k(0, 0x00, "\x1b");
    expectAll({
        {"\x1bx", {Esc, k(0, 0x2A, "x")}}, {"\x1bX", {Esc, k(ShiftBitCaps, 0x2A, "X")}},
        {"\x1b\x1b", {Esc}},  // the second waits: it may start a sequence
        {"\x1b\x1b[A", {Esc, k(0, 0x3A)}}, {"\x1b\x15", {Esc, k(0x10, 0x16, "\x15")}},
        {"\x1b\r", {Esc, k(0, 0x1C, "\r")}},
        {"\x1b\x1b\x1b[B\x1b[B", {Esc, Esc, k(0, 0x3D), k(0, 0x3D)}},
        // ESC [ or ESC O and then a byte no sequence holds: ESC, the byte's
        // key and what follows, nothing dropped.
        {"\x1b[\x1b[B", {Esc, k(0, 0x1B, "["), k(0, 0x3D)}},
        {"\x1bO\x1bOA", {Esc, k(ShiftBitCaps, 0x18, "O"), k(0, 0x3A)}},
        {"\x1bO2\x1bx", {Esc, k(0, 0x2A, "x")}},
        {"\x1b[[\rx", {k(0, 0x1C, "\r"), k(0, 0x2A, "x")}},
        {"\x1b" + utf8(u8"漢"), {Esc, k(0, 0xFF, "漢")}},
    });
}

// Keys as the kitty keyboard protocol (CSI code ; modifiers u) and xterm's
// modifyOtherKeys (CSI 27 ; modifiers ; code ~) report them: ALT+key is the
// key with GRPH, unambiguous; ESC is a sequence of its own.
TEST(KeyDecode, TheUnambiguousKeyboardProtocols)
{
    expectAll({
        {"\x1b[27u", {k(0, 0x00, "\x1b")}}, {"\x1b[27u\x1b[27u", {k(0, 0x00, "\x1b"), k(0, 0x00, "\x1b")}},
        {"\x1b[120;3u", {k(0x08, 0x2A, "x")}}, {"\x1b[27;3;120~", {k(0x08, 0x2A, "x")}},
        {"\x1b[120;4u", {k(0x0A, 0x2A, "X")}},  // ALT+SHIFT+x: X, as typed with CAPS
        {"\x1b[117;5u", {k(0x10, 0x16, "\x15")}}, {"\x1b[27;5;117~", {k(0x10, 0x16, "\x15")}},
        {"\x1b[117;69u", {k(0x10, 0x16, "\x15")}},  // caps lock on: left out
        {"\x1b[32;5u", {k(0x10, 0xB5)}}, {"\x1b[13;3u", {k(0x08, 0x1C, "\r")}},
        {"\x1b[9;2u", {k(0x01, 0x0F, "\t")}}, {"\x1b[127;5u", {k(0x10, 0x0E)}},
        {"\x1b[49;3u", {k(0x08, 0x01, "1")}}, {"\x1b[27;2;33~", {k(0x01, 0x01, "!")}},
        {"\x1b[P", {k(0, 0x62)}}, {"\x1b[Q", {k(0, 0x63)}}, {"\x1b[13~", {k(0, 0x64)}}, {"\x1b[S", {k(0, 0x65)}},
        {"\x1b[12354;3u", {}}, {"\x1b[57441u", {}},  // a kana, a modifier key alone: no key of ours
    });
}

// With the kitty protocol on a lone ESC byte can only start a sequence: it
// waits for the rest however long that takes, and nothing waits on a timer.
TEST(KeyDecode, UnderTheKittyProtocolWhatWaitsIsKeptForTheRest)
{
    KeyDecoder d;
    d.escapeIsSequence = true;
    std::vector<KeyEntry> out;
    decodeKeys(d, "\x1b", 1, out);
    EXPECT_FALSE(decodePending(d));
    decodeFlush(d, out);
    EXPECT_TRUE(out.empty());
    decodeKeys(d, "[27", 3, out);
    decodeFlush(d, out);
    EXPECT_TRUE(out.empty());
    decodeKeys(d, "u", 1, out);
    EXPECT_EQ(show(out), show({k(0, 0x00, "\x1b")}));
}

// A burst of ESC bytes (a stuck key over a slow link, a raw paste) is one
// ESC key each, however long it is.
TEST(KeyDecode, ABurstOfEscapesIsOneKeyEach)
{
    for (size_t count : {size_t{60000}, size_t{200000}}) {
        std::vector<KeyEntry> keys = decode(std::string(count, '\x1b') + "a", true);
        ASSERT_EQ(keys.size(), count + 1);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(keys[i], k(0, 0x00, "\x1b")) << i;
        EXPECT_EQ(keys.back(), k(0, 0x1D, "a"));
    }
}

TEST(KeyDecode, TextBecomesOneInputMethodEntry)
{
    expectAll({
        {utf8(u8"漢字"), {k(0, 0xFF, "漢字")}},
        {utf8(u8"ｱ"), {k(0, 0xFF, "ｱ")}},
        {utf8(u8"a漢"), {k(0, 0x1D, "a"), k(0, 0xFF, "漢")}},
        {utf8(u8"漢") + "\xF0\x9F\x98\x80" + utf8(u8"字"), {k(0, 0xFF, "漢字"), refused(U"😀")}},
        {"\xff\xfe", {}},                           // not UTF-8: dropped
        {"\xC2\x85", {}},                      // C1 control
    });
}

TEST(KeyDecode, BracketedPasteIsTextWithoutLineBreaks)
{
    expectAll({
        {"\x1b[200~ab\r\ncd\x1b[201~", {k(0, 0xFF, "abcd")}},
        {"\x1b[200~" + utf8(u8"題名\tです\x1b[A") + "\x1b[201~q", {k(0, 0xFF, "題名です[A"), k(0, 0x10, "q")}},
        {"\x1b[200~\r\n\x1b[201~", {}},
    });
    // A paste that never ends is handed on in pieces, each of whole
    // characters, so what waits stays bounded and nothing is lost.
    KeyDecoder d;
    std::vector<KeyEntry> out;
    std::string start = "\x1b[200~";
    decodeKeys(d, start.data(), start.size(), out);
    std::string kan = utf8(u8"漢");
    std::string sent;
    for (int i = 0; i < 100; ++i) {
        std::string chunk = "a";
        for (int j = 0; j < 1000; ++j)
            chunk += kan;
        sent += chunk;
        decodeKeys(d, chunk.data(), chunk.size(), out);
    }
    EXPECT_LT(d.paste.size(), 80u * 1024);
    EXPECT_GE(out.size(), 3u);
    decodeKeys(d, "\x1b[201~", 6, out);
    std::string got;
    for (const KeyEntry& e : out)
        got += e.bytes;
    KeyEntry whole;
    ASSERT_TRUE(textEntry(sent, whole));
    EXPECT_EQ(got, whole.bytes);
}

// Characters CP932 cannot hold are left out of their text and named by one
// entry after the keys of the same input (a paste's after its end): every
// key and every character CP932 holds arrives as before, in order.
TEST(KeyDecode, CharactersCp932CannotHoldAreNamedAfterTheKeys)
{
    const std::string paste = "\x1b[200~", end = "\x1b[201~";
    expectAll({
        {utf8(u8"😀"), {refused(U"😀")}},
        {utf8(u8"한₩"), {refused(U"한₩")}},
        {utf8(u8"a😀b漢"), {k(0, 0x1D, "a"), k(0, 0x2D, "b"), k(0, 0xFF, "漢"), refused(U"😀")}},
        {utf8(u8"😀") + "\x1b[A" + utf8(u8"한"), {k(0, 0x3A), refused(U"😀한")}},
        {paste + utf8(u8"会議😀資料") + end + "q", {k(0, 0xFF, "会議資料"), k(0, 0x10, "q"), refused(U"😀")}},
        {paste + utf8(u8"😀") + end, {refused(U"😀")}},
        {paste + utf8(u8"〜😀") + end + utf8(u8"한"), {k(0, 0xFF, "～"), refused(U"😀한")}},
        {"\x1b[128512;1;128512u", {refused(U"😀")}},  // the kitty protocol's text of a key
        {"\x1b[128512;3;128512u", {}},                // with ALT: no text, no key
    });
    // A paste is named only once it ends, after all its text, however many
    // reads and pieces it takes.
    KeyDecoder d;
    std::vector<KeyEntry> out;
    std::string first = paste + std::string(70 * 1024, 'a') + utf8(u8"😀") + "b";
    decodeKeys(d, first.data(), first.size(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].scan, ScanText);
    std::string second = utf8(u8"한c") + end;
    decodeKeys(d, second.data(), second.size(), out);
    ASSERT_EQ(out.size(), 3u);
    const std::vector<KeyEntry> last = {k(0, 0xFF, "c"), refused(U"😀한")};
    EXPECT_EQ(show({out[1], out[2]}), show(last));
}

TEST(KeyDecode, UnknownSequencesAreDroppedWhole)
{
    expectAll({
        {"\x1b[99~a", {k(0, 0x1D, "a")}}, {"\x1b[23~", {}}, {"\x1b[?1;2c", {}},
        {"\x1b[24;80R", {}}, {"\x1b[201~", {}}, {"\x1b[>1u", {}}, {"\x1b[1;2X", {}},
        {"\x1bOj", {}}, {"\x1b[1:2A", {}},
    });
}

// xterm's SGR mouse reports: presses of the buttons and the wheel are
// entries (cells from 0), releases, motion and other buttons are not.
TEST(KeyDecode, MousePressesInSgrForm)
{
    struct MouseCase {
        std::string bytes;
        int count;  // entries, then of the first: button, column, row, shift
        uint8_t button;
        int col, row;
        uint8_t shift;
    };
    const MouseCase cases[] = {
        {"\x1b[<0;10;8M", 1, MouseLeft, 9, 7, 0},
        {"\x1b[<2;1;1M", 1, MouseRight, 0, 0, 0},
        {"\x1b[<64;5;5M", 1, MouseWheelUp, 4, 4, 0},
        {"\x1b[<69;5;5M", 1, MouseWheelDown, 4, 4, ShiftBitShift},
        {"\x1b[<16;3;4M", 1, MouseLeft, 2, 3, ShiftBitCtrl},
        {"\x1b[<0;10;8m", 0, 0, 0, 0, 0},    // a release
        {"\x1b[<32;10;8M", 0, 0, 0, 0, 0},   // motion with the button held
        {"\x1b[<128;10;8M", 0, 0, 0, 0, 0},  // a button beyond the wheel
        {"\x1b[<0;0;8M", 0, 0, 0, 0, 0},     // no cell 0
        {"\x1b[<0;10M", 0, 0, 0, 0, 0},
    };
    for (const MouseCase& c : cases) {
        std::vector<KeyEntry> got = decode(c.bytes + "a");
        ASSERT_EQ(got.size(), static_cast<size_t>(c.count + 1)) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(show({got.back()}), show({k(0, 0x1D, "a")}));
        if (c.count == 0)
            continue;
        EXPECT_EQ(got[0].scan, ScanMouse);
        EXPECT_EQ(got[0].button, c.button) << c.bytes;
        EXPECT_EQ(got[0].col, c.col) << c.bytes;
        EXPECT_EQ(got[0].row, c.row) << c.bytes;
        EXPECT_EQ(got[0].shift, c.shift) << c.bytes;
        EXPECT_TRUE(got[0].bytes.empty());
    }
    KeyDecoder d;
    std::vector<KeyEntry> out;
    decodeKeys(d, "\x1b[<0;1", 6, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decodePending(d));
    decodeKeys(d, "2;3M", 4, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].col, 11);
}

// The kitty keyboard protocol (every key an escape code, with event types
// and text): presses and repeats are the keys, releases none; SHIFT, CTRL
// and ALT held or let go are modifier entries.
TEST(KeyDecode, KittyProtocolKeys)
{
    auto modifier = [](uint8_t bit, bool held) {
        KeyEntry e = k(bit, ScanModifier);
        e.button = held ? 1 : 0;
        return e;
    };
    auto same = [](const std::vector<KeyEntry>& got, const std::vector<KeyEntry>& want) {
        return got == want;
    };
    const std::vector<Case> cases = {
        {"\x1b[97u", {k(0, 0x1D, "a")}},
        {"\x1b[97;1:2u", {k(0, 0x1D, "a")}},                  // a repeat
        {"\x1b[97;1:3u", {}},                                 // a release
        {"\x1b[97;2;65u", {k(ShiftBitCaps, 0x1D, "A")}},      // SHIFT+a gives its text
        {"\x1b[49;2;33u", {k(ShiftBitShift, 0x01, "!")}},
        {"\x1b[97;5u", {k(ShiftBitCtrl, 0x1D, "\x01")}},      // CTRL+a
        {"\x1b[120;3u", {k(ShiftBitGrph, 0x2A, "x")}},        // ALT+x
        {"\x1b[13u", {k(0, 0x1C, "\r")}}, {"\x1b[27u", {k(0, 0x00, "\x1b")}},
        {"\x1b[127u", {k(0, 0x0E)}}, {"\x1b[9;2u", {k(ShiftBitShift, 0x0F, "\t")}},
        {"\x1b[1;1:1A", {k(0, 0x3A)}}, {"\x1b[1;2:3A", {}}, {"\x1b[6;1:2~", {k(0, 0x37)}},
        {"\x1b[1;2:1P", {k(ShiftBitShift, 0x82)}},
        {"\x1b[26085;1;26085u", {k(0, 0xFF, "日")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(same(decode("\x1b[57441;2u\x1b[57442;5:1u\x1b[57449;3:3u\x1b[57447;1:3u"),
                     {modifier(ShiftBitShift, true), modifier(ShiftBitCtrl, true), modifier(ShiftBitGrph, false),
                      modifier(ShiftBitShift, false)}));
    EXPECT_EQ(show(decode("\x1b[?27u\x1b[57444;9u")), "");   // the query's reply, the SUPER key
}

TEST(KeyDecode, SequencesSplitAcrossReads)
{
    KeyDecoder d;
    std::vector<KeyEntry> out;
    decodeKeys(d, "\x1b[", 2, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decodePending(d));
    decodeKeys(d, "1;2", 3, out);
    decodeKeys(d, "A", 1, out);
    EXPECT_EQ(show(out), show({k(1, 0x3A)}));
    EXPECT_FALSE(decodePending(d));

    out.clear();
    std::string kan = utf8(u8"漢");
    decodeKeys(d, kan.data(), 1, out);
    decodeKeys(d, kan.data() + 1, 2, out);
    EXPECT_EQ(show(out), show({k(0, 0xFF, "漢")}));

    out.clear();
    decodeKeys(d, "\x1b[200~ab\x1b[20", 12, out);
    EXPECT_TRUE(out.empty());
    decodeFlush(d, out);  // a quiet moment inside a paste ends nothing
    decodeKeys(d, "1~x", 3, out);
    EXPECT_EQ(show(out), show({k(0, 0xFF, "ab"), k(0, 0x2A, "x")}));
}

TEST(KeyDecode, QuietInputEndsWhatIsPending)
{
    struct Flush {
        std::string bytes;
        std::vector<KeyEntry> keys;
    };
    const Flush cases[] = {
        {"\x1b", {k(0, 0x00, "\x1b")}},
        {"\x1b\x1b", {k(0, 0x00, "\x1b"), k(0, 0x00, "\x1b")}},
        {"\x1b[", {k(0, 0x00, "\x1b"), k(0, 0x1B, "[")}},
        {"\x1bO", {k(0, 0x00, "\x1b"), k(ShiftBitCaps, 0x18, "O")}},
        {"\x1b[1;", {}},
        {"\xe6\xbc", {}},
    };
    for (const Flush& c : cases)
        EXPECT_EQ(show(decode(c.bytes, true)), show(c.keys)) << ::testing::PrintToString(c.bytes);
    // Without the quiet moment a lone ESC stays pending.
    EXPECT_TRUE(decode("\x1b").empty());
}

TEST(KeyDecode, BytesThatGiveNoKeyAreLoggedAndTheKeysAroundThemKept)
{
    struct Logged {
        std::string bytes;
        std::vector<KeyEntry> keys;
        std::vector<std::string> lines;
    };
    const Logged cases[] = {
        {"a\x1b[99~b", {k(0, 0x1D, "a"), k(0, 0x2D, "b")}, {"key undecoded \\x1B[99~"}},
        {"\x1b[?1;2c\x1b[A", {k(0, 0x3A)}, {"key undecoded \\x1B[?1;2c"}},
        {"\x1c" "q", {k(0, 0x10, "q")}, {"key undecoded \\x1C"}},
        {utf8(u8"😀"), {refused(U"😀")}, {utf8(u8"key undecoded 😀")}},  // no CP932 character
        {"\xff", {}, {"key undecoded \\xFF"}},
        {"\x1b[1;", {}, {"key undecoded \\x1B[1; (incomplete)"}},  // then quiet
        {"\x1b[1;5A\x1b[", {k(0x10, 0x3A), k(0, 0x00, "\x1b"), k(0, 0x1B, "[")}, {}},
    };
    for (const Logged& c : cases) {
        TestLog log;
        EXPECT_EQ(show(decode(c.bytes, true)), show(c.keys)) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(log.events(), c.lines) << ::testing::PrintToString(c.bytes);
    }
}
