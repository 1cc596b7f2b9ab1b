// SPDX-License-Identifier: GPL-3.0-or-later
// Folding titles and queries, their terms, and the two ways a word is
// held: folded, or as the very bytes.
#include "index/fold.h"

#include <cstring>

#include "platform/text/sjis.h"

namespace {

// U+FF61-U+FF9F (half-width punctuation, katakana and voicing marks) as
// their full-width characters.
constexpr char16_t HalfWidthForms[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
// The table needs 63 characters plus the terminating zero, 64 in all, because foldCharacter
// indexes it directly with ch - 0xFF61.
static_assert(sizeof HalfWidthForms / sizeof HalfWidthForms[0] == 0xFF9F - 0xFF61 + 2);

constexpr char16_t Voiced = u'゛';
constexpr char16_t SemiVoiced = u'゜';

// Works in two steps whose order matters: width first, then case and kana. Full-width Ａ (FF21h)
// becomes A and then a; half-width ｱ becomes ア through the table and then あ.
char16_t foldCharacter(char32_t ch)
{
    if (ch >= 0xFF01 && ch <= 0xFF5E)
        ch -= 0xFF01 - 0x21;
    else if (ch == U'\u3000')
        ch = U' ';
    else if (ch == U'￥')
        ch = U'\\';
    else if (ch >= 0xFF61 && ch <= 0xFF9F)
        ch = HalfWidthForms[ch - 0xFF61];
    else if (ch == 0x3099 || ch == 0x309A)  // the combining marks, as the spacing ones
        ch = ch == 0x3099 ? Voiced : SemiVoiced;
    // 03A2h is an unassigned gap among the Greek capitals.
    if ((ch >= U'A' && ch <= U'Z') || (ch >= U'Α' && ch <= U'Ω' && ch != 0x03A2) || (ch >= U'А' && ch <= U'Я'))
        ch += 0x20;
    else if (ch == U'Ё')
        ch = U'ё';
    else if (ch >= U'ァ' && ch <= U'ヶ')
        ch -= U'ァ' - U'ぁ';
    else if (ch == U'ヽ' || ch == U'ヾ')
        ch -= U'ヽ' - U'ゝ';
    // A folded unit is 16 bits wide, so a character above FFFFh is refused rather than cut down to
    // some other character.
    return ch > 0xFFFF || ch == 0xFFFF ? NoCharacter : static_cast<char16_t>(ch);
}

// The kana that the mark after it voices (゛) or half-voices (゜), as one
// character; 0 when it takes no such mark.
char16_t withMark(char16_t kana, char16_t mark)
{
    // This row runs in threes, は ば ぱ, so each plain kana is a multiple of 3 from は, with its
    // voiced form at +1 and its half-voiced form at +2.
    bool hToHo = kana >= u'は' && kana <= u'ほ' && (kana - u'は') % 3 == 0;
    if (mark == SemiVoiced)
        return hToHo ? static_cast<char16_t>(kana + 2) : 0;
    // Plain and voiced kana alternate here, but the small っ between ち and つ shifts the parity, so
    // the count starts again at つ.
    if (hToHo || (kana >= u'か' && kana <= u'ち' && (kana - u'か') % 2 == 0) ||
        (kana >= u'つ' && kana <= u'と' && (kana - u'つ') % 2 == 0) || kana == u'ゝ')
        return static_cast<char16_t>(kana + 1);
    return kana == u'う' ? u'ゔ' : 0;
}

// Appends a folded character, joining a voicing mark to the kana before it.
void appendFolded(Folded& out, char16_t ch)
{
    // A mark that the preceding character cannot take stays as a character of its own.
    if ((ch == Voiced || ch == SemiVoiced) && !out.empty())
        if (char16_t joined = withMark(out.back(), ch)) {
            out.back() = joined;
            return;
        }
    out += ch;
}

bool isBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

}  // namespace

void foldTitle(const char* sjis, size_t length, Folded& out)
{
    out.clear();
    auto s = reinterpret_cast<const unsigned char*>(sjis);
    for (size_t i = 0; i < length;) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += foldCharacter(b);
            ++i;
        } else if (isSjisLead(b) && i + 1 < length && isSjisTrail(s[i + 1])) {
            char32_t ch = sjisCodeToUnicode(uint16_t(b << 8 | s[i + 1]));
            appendFolded(out, ch != 0 ? foldCharacter(ch) : NoCharacter);
            i += 2;
        } else {
            // A lead byte without a valid trail also lands here and uses up one byte, so reading
            // resumes at the byte after it.
            appendFolded(out, b >= 0xA1 && b <= 0xDF ? foldCharacter(0xFF61 + (b - 0xA1)) : NoCharacter);
            ++i;
        }
    }
}

// On false, out holds only the part folded so far.
bool foldText(const std::string& utf8, Folded& out)
{
    out.clear();
    auto s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t ch;
        int n = utf8Decode(s + i, utf8.size() - i, ch);
        if (n <= 0)
            return false;
        char16_t folded = foldCharacter(ch);
        if (folded == NoCharacter)
            return false;
        appendFolded(out, folded);
        i += size_t(n);
    }
    return true;
}

std::vector<std::string> queryWords(const std::string& utf8)
{
    std::vector<std::string> words;
    std::string word;
    // The extra pass at i == size ends the last word; compare accepts that position, and utf8[i]
    // is not read there.
    for (size_t i = 0; i <= utf8.size(); ++i) {
        bool ideographic = utf8.compare(i, 3, "\xE3\x80\x80") == 0;
        if (i < utf8.size() && utf8[i] != ' ' && utf8[i] != '\t' && !ideographic) {
            word += utf8[i];
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
        // The loop's own ++i skips the third byte.
        if (ideographic)
            i += 2;
    }
    return words;
}

// Appends to out without clearing it. "ab c" gives a, ab, b, c: no pair spans the blank.
void titleTerms(const Folded& title, std::vector<uint32_t>& out)
{
    for (size_t i = 0; i < title.size(); ++i) {
        char16_t ch = title[i];
        if (isBlank(ch) || ch == NoCharacter)
            continue;
        out.push_back(ch);
        if (i + 1 < title.size() && !isBlank(title[i + 1]) && title[i + 1] != NoCharacter)
            out.push_back(pairTerm(ch, title[i + 1]));
    }
}

// Holding all the terms is necessary but not sufficient: "ab bc" has both pairs of "abc" without
// containing it, which holdsWord tells apart.
void wordTerms(const Folded& word, std::vector<uint32_t>& out)
{
    if (word.size() == 1)
        out.push_back(word[0]);
    for (size_t i = 0; i + 1 < word.size(); ++i)
        out.push_back(pairTerm(word[i], word[i + 1]));
}

bool holdsWord(const Folded& title, const Folded& word)
{
    return title.find(word) != Folded::npos;
}

bool holdsBytes(const char* title, size_t length, const std::string& text)
{
    auto s = reinterpret_cast<const unsigned char*>(title);
    for (size_t i = 0; i + text.size() <= length;) {
        if (std::memcmp(title + i, text.data(), text.size()) == 0)
            return true;
        // Stepping over whole characters keeps a trail byte from matching: ア is 83h 41h, and its
        // 41h is not taken for "A".
        i += isSjisLead(s[i]) && i + 1 < length && isSjisTrail(s[i + 1]) ? 2 : 1;
    }
    return false;
}
