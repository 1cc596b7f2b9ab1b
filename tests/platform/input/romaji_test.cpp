// SPDX-License-Identifier: GPL-3.0-or-later
// The romaji table and the forms of a reading.
#include <gtest/gtest.h>

#include "platform/text/kanaforms.h"
#include "platform/input/romaji.h"

namespace {

// Keys typed one at a time, then the end of typing: the reading.
std::u32string typed(const std::string& keys)
{
    std::string pending;
    std::vector<Kana> out;
    for (char c : keys) {
        pending += c;
        romajiTake(pending, out);
    }
    romajiFinish(pending, out);
    std::u32string text;
    for (const Kana& k : out)
        text += k.ch;
    return text;
}

struct Case {
    const char* keys;
    const char32_t* reading;
};

TEST(Romaji, Table)
{
    const Case cases[] = {
        {"aiueo", U"あいうえお"},
        {"kaigiroku", U"かいぎろく"},
        {"nihongo", U"にほんご"},
        {"shichaja", U"しちゃじゃ"},
        {"sitatuhu", U"したつふ"},
        {"tsufu", U"つふ"},
        {"kyouhaiitenki", U"きょうはいいてんき"},
        // ん: nn, n', n before a consonant, a lone n at the end, xn.
        {"nna", U"んあ"},
        {"nnya", U"んや"},
        {"n'a", U"んあ"},
        {"kanji", U"かんじ"},
        {"honya", U"ほにゃ"},
        {"hon'ya", U"ほんや"},
        {"konnnichiha", U"こんにちは"},
        {"kon", U"こん"},
        {"xn", U"ん"},
        {"xna", U"んあ"},
        // Double consonants.
        {"kkya", U"っきゃ"},
        {"tti", U"っち"},
        {"matcha", U"まっちゃ"},
        {"zasshi", U"ざっし"},
        {"kitte", U"きって"},
        // Small kana.
        {"xtu", U"っ"},
        {"ltu", U"っ"},
        {"xtsu", U"っ"},
        {"xya", U"ゃ"},
        {"lyo", U"ょ"},
        {"xa", U"ぁ"},
        {"li", U"ぃ"},
        {"xwa", U"ゎ"},
        {"fa", U"ふぁ"},
        {"thi", U"てぃ"},
        {"dhu", U"でゅ"},
        {"wo", U"を"},
        {"vu", U"ヴ"},  // ゔ has no code in code page 932
        // What the common input methods add.
        {"xye", U"ぇ"}, {"lye", U"ぇ"}, {"xka", U"ヵ"}, {"lka", U"ヵ"}, {"xke", U"ヶ"},
        {"lke", U"ヶ"}, {"wyi", U"ゐ"}, {"wye", U"ゑ"}, {"whu", U"う"}, {"who", U"うぉ"},
        {"tsa", U"つぁ"}, {"tsi", U"つぃ"}, {"fyu", U"ふゅ"}, {"twu", U"とぅ"},
        // The z-keys.
        {"zhzjzkzl", U"←↓↑→"}, {"z.z,z/", U"…‥・"}, {"z-", U"～"}, {"z[z]", U"『』"},
        {"zza", U"っざ"}, {"kz.", U"ｋ…"},
        // No entry goes on: the letters stay, full-width.
        {"q", U"ｑ"},
        {"kyk", U"ｋｙｋ"},
        {"bq", U"ｂｑ"},
        {"ka", U"か"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.keys), c.reading) << c.keys;
}

TEST(Romaji, PendingKeysWaitForTheTable)
{
    std::string pending;
    std::vector<Kana> out;
    for (char c : std::string("ky")) {
        pending += c;
        romajiTake(pending, out);
    }
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(pending, "ky");
    pending += 'o';
    romajiTake(pending, out);
    EXPECT_TRUE(pending.empty());
    // The keys of a syllable go with its first kana, so they add up.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Kana{U'き', "kyo"}));
    EXPECT_EQ(out[1], (Kana{U'ょ', ""}));

    pending = "n";
    out.clear();
    romajiTake(pending, out);
    EXPECT_EQ(pending, "n");  // na, nya, nn are still possible
    EXPECT_TRUE(out.empty());
}

TEST(Romaji, WhichKeysAreRomaji)
{
    EXPECT_TRUE(romajiTakes("", 'k'));
    EXPECT_FALSE(romajiTakes("", '\''));
    EXPECT_TRUE(romajiTakes("n", '\''));
    EXPECT_FALSE(romajiTakes("", '.'));
    EXPECT_FALSE(romajiTakes("k", '.'));
    for (char c : std::string(".,/-[]"))
        EXPECT_TRUE(romajiTakes("z", c)) << c;
    EXPECT_FALSE(romajiTakes("z", '1'));
    EXPECT_FALSE(romajiTakes("", 'K'));
}

TEST(Romaji, SymbolsAndDigitsInAKanaMode)
{
    EXPECT_EQ(kanaModeSymbol('-'), U'ー');
    EXPECT_EQ(kanaModeSymbol(','), U'、');
    EXPECT_EQ(kanaModeSymbol('.'), U'。');
    EXPECT_EQ(kanaModeSymbol('['), U'「');
    EXPECT_EQ(kanaModeSymbol(']'), U'」');
    EXPECT_EQ(kanaModeSymbol('/'), U'・');
    EXPECT_EQ(kanaModeSymbol('1'), U'１');
    EXPECT_EQ(kanaModeSymbol('!'), U'！');
}

TEST(KanaForms, EachFormOfAReading)
{
    EXPECT_EQ(toKatakana(U"かいぎろく、ー"), U"カイギロク、ー");
    EXPECT_EQ(toHiragana(U"カイギロクヴ"), U"かいぎろくヴ");
    EXPECT_EQ(toHalfKatakana(U"がっこう、ぱー。"), U"ｶﾞｯｺｳ､ﾊﾟｰ｡");
    EXPECT_EQ(toHalfKatakana(U"ヴァ"), U"ｳﾞｧ");
    EXPECT_EQ(toHalfWidth(U"ＡＢｃ１２　￥"), U"ABc12 \\");
    // Full-width forms only where code page 932 has one.
    EXPECT_EQ(fullWidthOf('A'), U'Ａ');
    EXPECT_EQ(fullWidthOf('~'), U'～');
    EXPECT_EQ(fullWidthOf(' '), U'\u3000');
}

}  // namespace
