// SPDX-License-Identifier: GPL-3.0-or-later
// Hiragana, katakana and width conversions of readings.
#include "platform/text/kanaforms.h"

#include "platform/text/sjis.h"

namespace {

// Converts readings one character at a time between hiragana, katakana and their full-width and
// half-width forms. The two kana blocks run in parallel, so toHiragana and toKatakana only shift
// by a constant, while half-width kana need a table because a voiced kana becomes two characters.
// toHalfKatakana passes its text through toKatakana first, so that table has to cover katakana
// alone. fullWidthOf asks unicodeToSjis whether the code page holds the wide form.
constexpr char32_t HiraganaFirst = U'ぁ';  // U+3041
constexpr char32_t KatakanaFirst = U'ァ';  // U+30A1
constexpr char32_t KatakanaLast = U'ヶ';   // U+30F6
constexpr char32_t KanaDistance = KatakanaFirst - HiraganaFirst;

// Half-width forms of U+30A1 (ァ) to U+30F6 (ヶ), in order.
constexpr const char32_t* HalfKatakana[] = {
    U"ｧ", U"ｱ", U"ｨ", U"ｲ", U"ｩ", U"ｳ", U"ｪ", U"ｴ", U"ｫ", U"ｵ",
    U"ｶ", U"ｶﾞ", U"ｷ", U"ｷﾞ", U"ｸ", U"ｸﾞ", U"ｹ", U"ｹﾞ", U"ｺ", U"ｺﾞ",
    U"ｻ", U"ｻﾞ", U"ｼ", U"ｼﾞ", U"ｽ", U"ｽﾞ", U"ｾ", U"ｾﾞ", U"ｿ", U"ｿﾞ",
    U"ﾀ", U"ﾀﾞ", U"ﾁ", U"ﾁﾞ", U"ｯ", U"ﾂ", U"ﾂﾞ", U"ﾃ", U"ﾃﾞ", U"ﾄ", U"ﾄﾞ",
    U"ﾅ", U"ﾆ", U"ﾇ", U"ﾈ", U"ﾉ",
    U"ﾊ", U"ﾊﾞ", U"ﾊﾟ", U"ﾋ", U"ﾋﾞ", U"ﾋﾟ", U"ﾌ", U"ﾌﾞ", U"ﾌﾟ",
    U"ﾍ", U"ﾍﾞ", U"ﾍﾟ", U"ﾎ", U"ﾎﾞ", U"ﾎﾟ",
    U"ﾏ", U"ﾐ", U"ﾑ", U"ﾒ", U"ﾓ", U"ｬ", U"ﾔ", U"ｭ", U"ﾕ", U"ｮ", U"ﾖ",
    U"ﾗ", U"ﾘ", U"ﾙ", U"ﾚ", U"ﾛ", U"ﾜ", U"ﾜ", U"ｲ", U"ｴ", U"ｦ", U"ﾝ",
    U"ｳﾞ", U"ｶ", U"ｹ",
};
// toHalfKatakana indexes the table by ch - KatakanaFirst, so a missing or extra entry would shift
// the kana after it.
static_assert(sizeof HalfKatakana / sizeof HalfKatakana[0] == KatakanaLast - KatakanaFirst + 1);

const char32_t* halfPunctuation(char32_t ch)
{
    switch (ch) {
    case U'。': return U"｡";
    case U'「': return U"｢";
    case U'」': return U"｣";
    case U'、': return U"､";
    case U'・': return U"･";
    case U'ー': return U"ｰ";
    case U'゛': return U"ﾞ";
    case U'゜': return U"ﾟ";
    default: return nullptr;
    }
}

}  // namespace

char32_t fullWidthOf(char ch)
{
    if (ch == ' ')
        return U'\u3000';
    // Through unsigned char, a byte from 80h up keeps its value instead of being sign-extended.
    if (ch < 0x21 || ch > 0x7E)
        return static_cast<char32_t>(static_cast<unsigned char>(ch));
    char32_t full = 0xFF01 + static_cast<char32_t>(ch - 0x21);
    if (ch == '\\')
        full = U'￥';  // the PC-98 yen key
    unsigned char bytes[2];
    // Two bytes mean a double-byte code exists: 'A' gives U+FF21.
    return unicodeToSjis(full, bytes) == 2 ? full : static_cast<char32_t>(ch);
}

std::u32string toHiragana(const std::u32string& text)
{
    std::u32string out = text;
    for (char32_t& ch : out)
        if (ch >= KatakanaFirst && ch <= U'ン')  // ヴ ヵ ヶ have no hiragana in code page 932
            ch -= KanaDistance;
    return out;
}

std::u32string toKatakana(const std::u32string& text)
{
    std::u32string out = text;
    for (char32_t& ch : out)
        if (ch >= HiraganaFirst && ch <= U'ん')
            ch += KanaDistance;
    return out;
}

std::u32string toHalfKatakana(const std::u32string& text)
{
    std::u32string out;
    for (char32_t ch : toKatakana(text)) {
        // が (U+304C) arrives here as ガ (U+30AC), entry 11, and leaves as two characters, ｶ and ﾞ.
        if (ch >= KatakanaFirst && ch <= KatakanaLast)
            out += HalfKatakana[ch - KatakanaFirst];
        else if (const char32_t* p = halfPunctuation(ch))
            out += p;
        else if (ch >= 0xFF01 && ch <= 0xFF5E)
            out += static_cast<char32_t>(ch - 0xFF01 + 0x21);
        else
            out += ch;
    }
    return out;
}

std::u32string toHalfWidth(const std::u32string& text)
{
    std::u32string out;
    for (char32_t ch : text) {
        if (ch >= 0xFF01 && ch <= 0xFF5E)
            out += static_cast<char32_t>(ch - 0xFF01 + 0x21);
        else if (ch == U'\u3000')
            out += U' ';
        else if (ch == U'￥')
            out += U'\\';
        else
            out += ch;
    }
    return out;
}
