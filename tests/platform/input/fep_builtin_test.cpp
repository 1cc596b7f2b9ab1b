// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in input method with the real engine: keys in, the line it draws
// and the entries the program gets out.
#include <gtest/gtest.h>

#include "platform/helpers.h"
#include "platform/terminal/cellview.h"
#include "platform/input/fep_builtin.h"
#include "platform/input/kanaconv.h"
#include "platform/terminal/keydecode.h"
#include "platform/crt/overlay.h"

namespace {

const KeyEntry Space{0x34, 0, " "};
const KeyEntry Return{0x1C, 0, "\r"};
const KeyEntry Esc{0x00, 0, "\x1b"};
const KeyEntry Bs{0x0E, 0, ""};
const KeyEntry Tab{0x0F, 0, "\t"};
const KeyEntry Left{0x3B, 0, ""};
const KeyEntry Right{0x3C, 0, ""};
const KeyEntry ShiftLeft{0x3B, ShiftBitShift, ""};
const KeyEntry ShiftRight{0x3C, ShiftBitShift, ""};
const KeyEntry RollDown{0x37, 0, ""};
const KeyEntry CtrlXfer{0xB5, ShiftBitCtrl, ""};
KeyEntry f(int n) { return KeyEntry{static_cast<uint8_t>(0x62 + n - 1), 0, ""}; }
KeyEntry ctrlF(int n) { return KeyEntry{static_cast<uint8_t>(0x92 + n - 1), ShiftBitCtrl, ""}; }

KeyEntry text(const char8_t* utf8Text)
{
    KeyEntry e;
    textEntry(utf8(utf8Text), e);
    return e;
}

class Builtin : public ::testing::Test {
protected:
    std::vector<KeyEntry> out;

    // The cases hold Anthy's conversions (every engine's own are in
    // kanaconv_test.cpp).
    void SetUp() override
    {
        freshEngineHome();
        setenv("ZAMORAX_FEP_ENGINE", "anthy", 1);
        ASSERT_TRUE(builtinStart());
        builtinSetOn(true);
    }
    void TearDown() override
    {
        builtinEnd();
        unsetenv("ZAMORAX_FEP_ENGINE");
    }

    void press(const KeyEntry& k) { builtinKey(k, out); }
    void type(const std::string& keys)
    {
        for (char c : keys) {
            KeyEntry e;
            ASSERT_TRUE(asciiKeyEntry(c, e));
            press(e);
        }
    }
    // What the program got: the bytes of text entries, other keys as "<scan>".
    std::string got()
    {
        std::string s;
        for (const KeyEntry& e : out)
            s += e.scan == ScanText ? e.bytes : "<" + std::to_string(e.scan) + ">";
        out.clear();
        return s;
    }
    // The text of one line of the overlay (0: the bottom line), blanks trimmed.
    static std::string line(int n) { return overlayLineText(n); }
    // The number the candidate window shows beside word; 0 when not shown.
    static char numberOf(const std::string& word)
    {
        for (int n = 2; n < OverlayLines; ++n) {
            std::string l = line(n);
            size_t at = l.find(word);
            if (at != std::string::npos && at >= 2)
                return l[at - 2];
        }
        return 0;
    }
    // The columns of the bottom line drawn reversed (the current segment).
    static std::string reversed()
    {
        const OverlayLine& l = overlayNow().rows[0];
        std::string s;
        for (int c = 3; c < l.first + l.count; ++c)
            if (l.attrs[c] & 0x04)
                s += std::to_string(c) + ",";
        return s;
    }
};

std::string sjis(const char8_t* text)
{
    KeyEntry e;
    textEntry(utf8(text), e);
    return e.bytes;
}

TEST_F(Builtin, ARomajiReadingIsShownAndReturnCommitsIt)
{
    EXPECT_EQ(line(0), utf8(u8"あ"));  // idle: the mark alone, the labels beside it stay
    EXPECT_EQ(overlayNow().rows[0].count, 2);
    type("kaigirok");
    EXPECT_EQ(line(0), utf8(u8"あ かいぎろk"));
    EXPECT_EQ(overlayNow().cursorColumn, 3 + 9);  // after the pending k
    EXPECT_EQ(got(), "");  // the converter has the keys
    press(Bs);  // the pending k
    type("ku");
    press(Bs);  // the く
    type("ku");
    press(Return);
    EXPECT_EQ(got(), sjis(u8"かいぎろく"));
    EXPECT_EQ(line(0), utf8(u8"あ"));
    EXPECT_EQ(overlayNow().cursorColumn, -1);
}

// '<' and '>' stand for the arrow keys, '~' for BS; every other character is typed.
TEST_F(Builtin, LeftAndRightMoveTheCaretInTheReading)
{
    const struct {
        const char* keys;
        const char8_t* shown;
        int caret;  // the cursor's column on the bottom line
        const char8_t* committed;
    } cases[] = {
        {"kaigi<<", u8"あ かいぎ", 5, u8"かいぎ"},
        {"kaigi<<ro", u8"あ かろいぎ", 7, u8"かろいぎ"},
        {"kaigi<<ro>", u8"あ かろいぎ", 9, u8"かろいぎ"},
        {"kaigi<<<<<ni", u8"あ にかいぎ", 5, u8"にかいぎ"},         // ← stops at the start
        {"kaigi<>>>ku", u8"あ かいぎく", 11, u8"かいぎく"},         // → stops at the end
        {"kaigi<<k", u8"あ かkいぎ", 6, u8"かｋいぎ"},            // romaji pending at the caret
        {"kan<i", u8"あ かいん", 7, u8"かいん"},                  // an arrow makes the pending n ん first
        {"kaigi<~", u8"あ かぎ", 5, u8"かぎ"},                   // BS takes the kana before the caret
    };
    for (const auto& c : cases) {
        for (const char* k = c.keys; *k != '\0'; ++k) {
            if (*k == '<' || *k == '>' || *k == '~')
                press(*k == '<' ? Left : *k == '>' ? Right : Bs);
            else
                type(std::string(1, *k));
        }
        EXPECT_EQ(line(0), utf8(c.shown)) << c.keys;
        EXPECT_EQ(overlayNow().cursorColumn, c.caret) << c.keys;
        EXPECT_EQ(got(), "") << c.keys;
        press(Return);
        EXPECT_EQ(got(), sjis(c.committed)) << c.keys;
    }
}

TEST_F(Builtin, SpaceConvertsAndTheWindowChoosesByNumber)
{
    type("kaigiroku");
    press(Space);
    EXPECT_EQ(line(0), utf8(u8"あ 会議録"));
    press(Space);  // the next candidate
    EXPECT_NE(line(0), utf8(u8"あ 会議録"));
    EXPECT_EQ(numberOf(utf8(u8"会議録")), 0);  // no window before the third press
    press(Space);
    char n = numberOf(utf8(u8"会議録"));
    ASSERT_EQ(n, '1');
    EXPECT_NE(line(1).find("3/"), std::string::npos);  // the window's foot: where in the list
    type(std::string(1, n));
    EXPECT_EQ(numberOf(utf8(u8"会議録")), 0);  // chosen: the window closes
    EXPECT_EQ(line(0), utf8(u8"あ 会議録"));
    press(Return);
    EXPECT_EQ(got(), sjis(u8"会議録"));
}

TEST_F(Builtin, RollDownPagesTheWindow)
{
    type("kou");
    for (int i = 0; i < 3; ++i)
        press(Space);
    EXPECT_EQ(line(11).empty(), false);  // a full page: nine and the frame
    press(RollDown);
    EXPECT_NE(line(1).find("10/"), std::string::npos);
    press(Esc);
    press(Esc);
    EXPECT_EQ(got(), "");
}

TEST_F(Builtin, EscapeGoesBackToTheReadingThenDropsIt)
{
    type("nihongo");
    press(Space);
    EXPECT_EQ(line(0), utf8(u8"あ 日本語"));
    press(Esc);
    EXPECT_EQ(line(0), utf8(u8"あ にほんご"));
    press(Esc);
    EXPECT_EQ(line(0), utf8(u8"あ"));
    EXPECT_EQ(got(), "");
    press(Return);  // idle again: the program's RETURN
    EXPECT_EQ(got(), "<28>");
}

TEST_F(Builtin, SegmentsMoveAndResize)
{
    type("kyouhaiitenki");
    press(Space);
    std::string whole = line(0);
    std::string firstSegment = reversed();
    press(Right);
    EXPECT_NE(reversed(), firstSegment);  // the second segment is current
    press(Left);
    press(ShiftLeft);  // きょうは -> きょう
    EXPECT_NE(line(0), whole);
    press(ShiftRight);
    press(ShiftRight);  // きょうはい
    press(f(6));        // the current segment as its hiragana
    EXPECT_EQ(line(0).rfind(utf8(u8"あ きょうはい"), 0), 0u) << line(0);
    press(Return);
    std::string committed = got();
    EXPECT_EQ(committed.rfind(sjis(u8"きょうはい"), 0), 0u);
}

TEST_F(Builtin, FunctionKeysTurnAReadingIntoItsForms)
{
    const struct {
        int key;
        const char8_t* result;
    } cases[] = {
        {6, u8"かいぎろく"}, {7, u8"カイギロク"}, {8, u8"ｶｲｷﾞﾛｸ"},
        {9, u8"ｋａｉｇｉｒｏｋｕ"}, {10, u8"kaigiroku"},
    };
    for (const auto& c : cases) {
        type("kaigiroku");
        press(f(c.key));
        press(Return);
        EXPECT_EQ(got(), sjis(c.result)) << "F" << c.key;
    }
}

TEST_F(Builtin, F9AndF10PressedAgainTurnTheLettersCase)
{
    const struct {
        int key;
        const char8_t* forms[4];
    } cases[] = {
        {9, {u8"ｋａｉｇｉ", u8"ＫＡＩＧＩ", u8"Ｋａｉｇｉ", u8"ｋａｉｇｉ"}},
        {10, {u8"kaigi", u8"KAIGI", u8"Kaigi", u8"kaigi"}},
    };
    for (const auto& c : cases) {
        type("kaigi");
        for (const char8_t* form : c.forms) {
            press(f(c.key));
            EXPECT_EQ(line(0), utf8(u8"あ ") + utf8(form)) << "F" << c.key;
        }
        press(f(9 + 10 - c.key));  // the other key starts from the keys as typed
        EXPECT_EQ(line(0), utf8(c.key == 9 ? u8"あ kaigi" : u8"あ ｋａｉｇｉ"));
        press(Return);
        got();
    }
    // Another key in between starts the turn again.
    type("kaigi");
    press(f(10));
    press(f(10));
    press(Right);
    press(f(10));
    EXPECT_EQ(line(0), utf8(u8"あ kaigi"));
    press(Return);
}

// An upper-case letter (Shift+letter) in a kana mode starts letters as
// typed, half-width, until SPACE, RETURN or a commit.
TEST_F(Builtin, AnUpperCaseLetterStartsHalfWidthLettersAsTyped)
{
    type("kaiGi-2");
    EXPECT_EQ(line(0), utf8(u8"あ かいGi-2"));
    press(Return);
    EXPECT_EQ(got(), "\x82\xA9\x82\xA2Gi-2");
    type("Tokyo");
    press(Space);
    EXPECT_EQ(line(0), utf8(u8"あ Tokyo"));
    type("ka");  // typing on commits, and the next reading is kana again
    EXPECT_EQ(got(), "Tokyo");
    EXPECT_EQ(line(0), utf8(u8"あ か"));
    press(Return);
    EXPECT_EQ(got(), sjis(u8"か"));
}

// What is not kana comes out as typed: the engine's 『』 for 「」, its
// half-width brackets or digits are not offered.
TEST_F(Builtin, CharactersThatAreNotKanaComeOutAsTyped)
{
    const struct {
        const char* keys;
        const char8_t* result;
    } cases[] = {
        {"[kaigi]", u8"「会議」"},
        {"(kaigi)", u8"（会議）"},
        {"dai1kai", u8"第１回"},
        {"z[kaigi", u8"『会議"},
    };
    for (const auto& c : cases) {
        type(c.keys);
        press(Space);
        press(Return);
        EXPECT_EQ(got(), sjis(c.result)) << c.keys;
    }
}

TEST_F(Builtin, AReadingLongerThanTheFieldSaysSoBeforeItIsCommitted)
{
    keySetTextRoom(6);
    type("kaigi");
    EXPECT_EQ(line(0), utf8(u8"あ かいぎ"));  // six bytes: it fits
    type("rok");
    std::string notice = utf8(u8"入りきりません：あと6バイト");
    EXPECT_EQ(line(0).rfind(utf8(u8"あ かいぎろk"), 0), 0u) << line(0);
    EXPECT_EQ(line(0).size() - line(0).find(notice), notice.size());  // at the line's end
    press(Space);
    EXPECT_NE(line(0).find(notice), std::string::npos);
    press(Return);  // committed as it is: the editor takes what fits
    EXPECT_GT(got().size(), 6u);
    keySetTextRoom(-1);
    type("kaigiroku");
    EXPECT_EQ(line(0), utf8(u8"あ かいぎろく"));
    press(Return);
}

// A forced engine that is not there is said on the bottom line the first
// time the input method is on (when the engine is first asked for), until
// the next key, which acts as usual.
TEST_F(Builtin, AnEngineThatDoesNotAnswerIsSaidOnce)
{
    builtinEnd();
    std::string path = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    setenv("ZAMORAX_FEP_ENGINE", "mozc", 1);
    ASSERT_TRUE(builtinStart());
    EXPECT_STREQ(kanaconvEngine(), "");  // none opened at start
    builtinSetOn(true);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(line(0), utf8(u8"あ Mozc: not installed (mozc-server, emacs-mozc-bin): libkkc で変換します"));
    type("ka");
    EXPECT_EQ(line(0), utf8(u8"あ か"));
    press(Return);
    builtinSetOn(false);
    builtinSetOn(true);
    EXPECT_EQ(line(0), utf8(u8"あ"));
    EXPECT_EQ(got(), sjis(u8"か"));
}

// Characters code page 932 cannot hold are named on the bottom line until
// the next key, which acts as usual; the program gets nothing for them and
// a reading under way stays as it is.
TEST_F(Builtin, RefusedCharactersAreNamedUntilTheNextKey)
{
    KeyEntry refused{ScanRefused, 0, ""};
    refused.refused = U"\U0001F600";
    const std::string note = utf8(u8"シフトJISにない文字は入力出来ません : U+1F600");
    press(refused);
    EXPECT_EQ(got(), "");
    EXPECT_EQ(line(0), utf8(u8"あ ") + note);
    type("kaigi");
    EXPECT_EQ(line(0), utf8(u8"あ かいぎ"));
    press(refused);
    EXPECT_EQ(got(), "");
    EXPECT_EQ(line(0).rfind(utf8(u8"あ かいぎ"), 0), 0u) << line(0);
    EXPECT_EQ(line(0).size() - line(0).find(note), note.size());  // at the line's end
    press(Return);
    EXPECT_EQ(got(), sjis(u8"かいぎ"));
    EXPECT_EQ(line(0), utf8(u8"あ"));
    builtinSetOn(false);
    press(refused);  // off: the program's to tell
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], refused);
}

TEST_F(Builtin, KeysPassUnchangedWhenIdleOrOff)
{
    for (const KeyEntry& k : {Return, Esc, Left, f(6), Space, Tab}) {
        press(k);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], k);
        out.clear();
    }
    builtinSetOn(false);
    EXPECT_EQ(overlayNow(), ScreenOverlay{});  // off: nothing drawn
    type("ka");
    EXPECT_EQ(got(), "<36><29>");  // the k and a keys
}

TEST_F(Builtin, AnotherKeyCommitsFirstSoNothingIsLost)
{
    type("nihongo");
    press(Space);
    press(Tab);
    EXPECT_EQ(got(), sjis(u8"日本語") + "<15>");
    type("ka");
    press(CtrlXfer);
    EXPECT_EQ(got(), sjis(u8"か") + "<181>");
    type("ka");
    press(text(u8"漢"));  // pasted text
    EXPECT_EQ(got(), sjis(u8"か") + sjis(u8"漢"));
    // Typing on after a conversion commits it and starts a new reading.
    type("nihongo");
    press(Space);
    type("ga");
    EXPECT_EQ(got(), sjis(u8"日本語"));
    EXPECT_EQ(line(0), utf8(u8"あ が"));
}

TEST_F(Builtin, ModesAndDigits)
{
    type("1-,.[]/");
    press(Return);
    EXPECT_EQ(got(), sjis(u8"１ー、。「」・"));
    press(ctrlF(7));
    EXPECT_EQ(line(0), utf8(u8"カ"));
    type("kaigi");
    EXPECT_EQ(line(0), utf8(u8"カ カイギ"));
    press(Return);
    EXPECT_EQ(got(), sjis(u8"カイギ"));
    press(ctrlF(9));
    type("A1");
    press(Return);
    EXPECT_EQ(got(), sjis(u8"Ａ１"));
    press(ctrlF(10));  // half-width: keys go to the program as typed
    type("a1");
    EXPECT_EQ(got(), "<29><1>");
    EXPECT_EQ(builtinMode(), FepModeHalfWidth);
}

}  // namespace
