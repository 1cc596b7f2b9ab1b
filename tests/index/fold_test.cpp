// SPDX-License-Identifier: GPL-3.0-or-later
// The form a search compares: a query typed in UTF-8 and a title of
// Shift-JIS bytes fold alike whatever width, kana or letter case either was
// written in; the exact-bytes match never starts inside a character; the
// terms of a title are what a word's terms are looked up among.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "index/fold.h"

namespace {

std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

// The folded form of a title given as Shift-JIS bytes (this file's narrow
// literals are Shift-JIS).
Folded title(const std::string& sjis)
{
    Folded out;
    foldTitle(sjis.data(), sjis.size(), out);
    return out;
}

Folded query(const char8_t* text)
{
    Folded out;
    EXPECT_TRUE(foldText(utf8(text), out)) << utf8(text);
    return out;
}

}  // namespace

TEST(Fold, TitlesAndQueriesOfEveryWidthKanaAndCaseFoldAlike)
{
    struct Case {
        const char* title;     // Shift-JIS
        const char8_t* typed;  // UTF-8, another spelling of it
    };
    const Case cases[] = {
        {"カイギ", u8"かいぎ"},
        {"ｶｲｷﾞ", u8"かいぎ"},       // half-width kana with its voicing mark
        {"ﾊﾟｿｺﾝ", u8"パソコン"},
        {"ヴァイオリン", u8"ゔぁいおりん"},
        {"ＡＢＣ", u8"abc"},
        {"ABC", u8"ＡＢＣ"},
        {"Ｎｏ．１２", u8"no.12"},
        {"ΑΒΓ", u8"αβγ"},
        {"会議　資料", u8"会議 資料"},  // the ideographic space is a blank
        {"ﾃﾞｰﾀ", u8"でーた"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(title(c.title), query(c.typed)) << utf8(c.typed);
    // What is not a spelling of the other stays apart.
    EXPECT_NE(title("会議"), query(u8"会義"));
    EXPECT_NE(title("かき"), query(u8"がき"));
    EXPECT_NE(title("ハ"), query(u8"パ"));
}

TEST(Fold, AQueryOfACharacterNoTitleCanHoldIsRefused)
{
    Folded out;
    // (Outside the macro, whose text of its argument would be Shift-JIS.)
    std::string emoji = utf8(u8"会議😀");
    EXPECT_FALSE(foldText(emoji, out));
    EXPECT_FALSE(foldText("\xff\xfe", out));  // not UTF-8
    EXPECT_TRUE(foldText(utf8(u8"〜"), out));  // the JIS spelling of ～ is held
}

TEST(Fold, BytesThatAreNoCharacterMatchNothing)
{
    // A lead byte cut off at the end, and a byte Shift-JIS leaves unused.
    Folded t = title(std::string("AB\x82", 3));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2], NoCharacter);
    std::vector<uint32_t> terms;
    titleTerms(t, terms);
    EXPECT_EQ(terms, (std::vector<uint32_t>{u'a', pairTerm(u'a', u'b'), u'b'}));
}

TEST(Fold, QueryWordsAreSplitAtEveryKindOfBlank)
{
    EXPECT_EQ(queryWords(utf8(u8" 会議\t資料　定例  ")),
              (std::vector<std::string>{utf8(u8"会議"), utf8(u8"資料"), utf8(u8"定例")}));
    EXPECT_TRUE(queryWords(utf8(u8" \t　")).empty());
}

TEST(Fold, TheTermsOfAWordAreAmongTheTermsOfEveryTitleThatHoldsIt)
{
    Folded t = title("第1回 定例会議");
    std::vector<uint32_t> held;
    titleTerms(t, held);
    std::sort(held.begin(), held.end());
    // No term spans a blank.
    EXPECT_FALSE(std::binary_search(held.begin(), held.end(), pairTerm(u'回', u' ')));
    for (const char8_t* word : {u8"会", u8"定例", u8"例会議", u8"1回", u8"第"}) {
        Folded w = query(word);
        ASSERT_TRUE(holdsWord(t, w));
        std::vector<uint32_t> needed;
        wordTerms(w, needed);
        ASSERT_FALSE(needed.empty());
        for (uint32_t term : needed)
            EXPECT_TRUE(std::binary_search(held.begin(), held.end(), term)) << utf8(word);
    }
    EXPECT_FALSE(holdsWord(t, query(u8"回定")));
}

TEST(Fold, TheExactBytesMatchOnlyWholeCharacters)
{
    struct Case {
        const char* title;
        const char* bytes;
        bool holds;
    };
    const Case cases[] = {
        {"定例会議", "会議", true},
        {"定例会議", "", true},
        {"アイ", "A", false},        // 83 41: A as a trail byte
        {"表示", "\\", false},       // 95 5C: the trail byte of 表
        {"表\\示", "\\", true},
        {"ｶｲｷﾞ", "カイギ", false},  // the folded forms match, the bytes do not
        {"ABC", "abc", false},
        {"xアA", "A", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdsBytes(c.title, std::strlen(c.title), c.bytes), c.holds) << c.title << " / " << c.bytes;
}
