// SPDX-License-Identifier: GPL-3.0-or-later
// The romaji table of the common Japanese input methods and the rules
// around it (double consonants, ん).
#include "platform/input/romaji.h"

#include <cstring>

#include "platform/text/kanaforms.h"

namespace {

// Turns typed keys into kana by a table, a few keys at a time. The caller keeps the unfinished
// keys in pending: romajiTake moves what is settled from its front to out and leaves keys that
// could still grow into an entry, and romajiFinish settles the rest when no more keys will come.
// Each kana carries the keys that made it, so the typed text can be put together again.
// romajiTakes tells whether a key belongs in pending at all, and kanaModeSymbol gives the
// character for a key on its own.
struct Entry {
    const char* keys;
    const char32_t* kana;
};

// Order does not matter, as keys are compared whole. An entry that begins with a doubled
// consonant, with tc, or with n before anything but a vowel or y would never be reached, because
// romajiTake settles those keys before it looks here.
constexpr Entry Table[] = {
    {"a", U"あ"}, {"i", U"い"}, {"u", U"う"}, {"e", U"え"}, {"o", U"お"},
    {"ka", U"か"}, {"ki", U"き"}, {"ku", U"く"}, {"ke", U"け"}, {"ko", U"こ"},
    {"kya", U"きゃ"}, {"kyi", U"きぃ"}, {"kyu", U"きゅ"}, {"kye", U"きぇ"}, {"kyo", U"きょ"},
    {"kwa", U"くぁ"},
    {"ga", U"が"}, {"gi", U"ぎ"}, {"gu", U"ぐ"}, {"ge", U"げ"}, {"go", U"ご"},
    {"gya", U"ぎゃ"}, {"gyi", U"ぎぃ"}, {"gyu", U"ぎゅ"}, {"gye", U"ぎぇ"}, {"gyo", U"ぎょ"},
    {"gwa", U"ぐぁ"},
    {"sa", U"さ"}, {"si", U"し"}, {"shi", U"し"}, {"su", U"す"}, {"se", U"せ"}, {"so", U"そ"},
    {"sya", U"しゃ"}, {"syi", U"しぃ"}, {"syu", U"しゅ"}, {"sye", U"しぇ"}, {"syo", U"しょ"},
    {"sha", U"しゃ"}, {"shu", U"しゅ"}, {"she", U"しぇ"}, {"sho", U"しょ"},
    {"za", U"ざ"}, {"zi", U"じ"}, {"zu", U"ず"}, {"ze", U"ぜ"}, {"zo", U"ぞ"},
    {"zya", U"じゃ"}, {"zyi", U"じぃ"}, {"zyu", U"じゅ"}, {"zye", U"じぇ"}, {"zyo", U"じょ"},
    {"ja", U"じゃ"}, {"ji", U"じ"}, {"ju", U"じゅ"}, {"je", U"じぇ"}, {"jo", U"じょ"},
    {"jya", U"じゃ"}, {"jyi", U"じぃ"}, {"jyu", U"じゅ"}, {"jye", U"じぇ"}, {"jyo", U"じょ"},
    {"ta", U"た"}, {"ti", U"ち"}, {"chi", U"ち"}, {"tu", U"つ"}, {"tsu", U"つ"},
    {"te", U"て"}, {"to", U"と"},
    {"tya", U"ちゃ"}, {"tyi", U"ちぃ"}, {"tyu", U"ちゅ"}, {"tye", U"ちぇ"}, {"tyo", U"ちょ"},
    {"cha", U"ちゃ"}, {"chu", U"ちゅ"}, {"che", U"ちぇ"}, {"cho", U"ちょ"},
    {"cya", U"ちゃ"}, {"cyi", U"ちぃ"}, {"cyu", U"ちゅ"}, {"cye", U"ちぇ"}, {"cyo", U"ちょ"},
    {"tsa", U"つぁ"}, {"tsi", U"つぃ"}, {"tse", U"つぇ"}, {"tso", U"つぉ"},
    {"tha", U"てゃ"}, {"thi", U"てぃ"}, {"thu", U"てゅ"}, {"the", U"てぇ"}, {"tho", U"てょ"},
    {"twu", U"とぅ"},
    {"da", U"だ"}, {"di", U"ぢ"}, {"du", U"づ"}, {"de", U"で"}, {"do", U"ど"},
    {"dya", U"ぢゃ"}, {"dyi", U"ぢぃ"}, {"dyu", U"ぢゅ"}, {"dye", U"ぢぇ"}, {"dyo", U"ぢょ"},
    {"dha", U"でゃ"}, {"dhi", U"でぃ"}, {"dhu", U"でゅ"}, {"dhe", U"でぇ"}, {"dho", U"でょ"},
    {"dwu", U"どぅ"},
    {"na", U"な"}, {"ni", U"に"}, {"nu", U"ぬ"}, {"ne", U"ね"}, {"no", U"の"},
    {"nya", U"にゃ"}, {"nyi", U"にぃ"}, {"nyu", U"にゅ"}, {"nye", U"にぇ"}, {"nyo", U"にょ"},
    {"ha", U"は"}, {"hi", U"ひ"}, {"hu", U"ふ"}, {"fu", U"ふ"}, {"he", U"へ"}, {"ho", U"ほ"},
    {"hya", U"ひゃ"}, {"hyi", U"ひぃ"}, {"hyu", U"ひゅ"}, {"hye", U"ひぇ"}, {"hyo", U"ひょ"},
    {"fa", U"ふぁ"}, {"fi", U"ふぃ"}, {"fe", U"ふぇ"}, {"fo", U"ふぉ"},
    {"fya", U"ふゃ"}, {"fyu", U"ふゅ"}, {"fyo", U"ふょ"},
    {"ba", U"ば"}, {"bi", U"び"}, {"bu", U"ぶ"}, {"be", U"べ"}, {"bo", U"ぼ"},
    {"bya", U"びゃ"}, {"byi", U"びぃ"}, {"byu", U"びゅ"}, {"bye", U"びぇ"}, {"byo", U"びょ"},
    {"pa", U"ぱ"}, {"pi", U"ぴ"}, {"pu", U"ぷ"}, {"pe", U"ぺ"}, {"po", U"ぽ"},
    {"pya", U"ぴゃ"}, {"pyi", U"ぴぃ"}, {"pyu", U"ぴゅ"}, {"pye", U"ぴぇ"}, {"pyo", U"ぴょ"},
    {"ma", U"ま"}, {"mi", U"み"}, {"mu", U"む"}, {"me", U"め"}, {"mo", U"も"},
    {"mya", U"みゃ"}, {"myi", U"みぃ"}, {"myu", U"みゅ"}, {"mye", U"みぇ"}, {"myo", U"みょ"},
    {"ya", U"や"}, {"yi", U"い"}, {"yu", U"ゆ"}, {"ye", U"いぇ"}, {"yo", U"よ"},
    {"ra", U"ら"}, {"ri", U"り"}, {"ru", U"る"}, {"re", U"れ"}, {"ro", U"ろ"},
    {"rya", U"りゃ"}, {"ryi", U"りぃ"}, {"ryu", U"りゅ"}, {"rye", U"りぇ"}, {"ryo", U"りょ"},
    {"wa", U"わ"}, {"wi", U"うぃ"}, {"wu", U"う"}, {"we", U"うぇ"}, {"wo", U"を"},
    {"wha", U"うぁ"}, {"whi", U"うぃ"}, {"whu", U"う"}, {"whe", U"うぇ"}, {"who", U"うぉ"},
    {"wyi", U"ゐ"}, {"wye", U"ゑ"},
    // ゔ is not in code page 932: the katakana ヴ stands for it.
    {"va", U"ヴぁ"}, {"vi", U"ヴぃ"}, {"vu", U"ヴ"}, {"ve", U"ヴぇ"}, {"vo", U"ヴぉ"},
    {"qa", U"くぁ"}, {"qi", U"くぃ"}, {"qu", U"く"}, {"qe", U"くぇ"}, {"qo", U"くぉ"},
    {"ca", U"か"}, {"ci", U"し"}, {"cu", U"く"}, {"ce", U"せ"}, {"co", U"こ"},
    {"xa", U"ぁ"}, {"xi", U"ぃ"}, {"xu", U"ぅ"}, {"xe", U"ぇ"}, {"xo", U"ぉ"},
    {"la", U"ぁ"}, {"li", U"ぃ"}, {"lu", U"ぅ"}, {"le", U"ぇ"}, {"lo", U"ぉ"},
    {"xya", U"ゃ"}, {"xyu", U"ゅ"}, {"xyo", U"ょ"}, {"xye", U"ぇ"},
    {"lya", U"ゃ"}, {"lyu", U"ゅ"}, {"lyo", U"ょ"}, {"lye", U"ぇ"},
    {"xtu", U"っ"}, {"xtsu", U"っ"}, {"ltu", U"っ"}, {"ltsu", U"っ"},
    {"xwa", U"ゎ"}, {"lwa", U"ゎ"}, {"xka", U"ヵ"}, {"xke", U"ヶ"}, {"lka", U"ヵ"}, {"lke", U"ヶ"},
    {"xn", U"ん"},
    // z and a key: arrows and the symbols typists reach for. 〜 is the
    // full-width tilde, as code page 932 holds it.
    {"zh", U"←"}, {"zj", U"↓"}, {"zk", U"↑"}, {"zl", U"→"},
    {"z.", U"…"}, {"z,", U"‥"}, {"z/", U"・"}, {"z-", U"～"}, {"z[", U"『"}, {"z]", U"』"},
};

bool isVowel(char c) { return std::strchr("aiueo", c) != nullptr; }

// Finds the entry whose keys are exactly these, or null.
const Entry* exact(const std::string& keys)
{
    for (const Entry& e : Table)
        if (keys == e.keys)
            return &e;
    return nullptr;
}

// true when some entry is longer than keys and starts with them.
bool extendable(const std::string& keys)
{
    // An entry of the same length does not count: "k" can grow into "ka", while nothing goes on
    // from "ka".
    for (const Entry& e : Table)
        if (std::strlen(e.keys) > keys.size() && std::strncmp(e.keys, keys.data(), keys.size()) == 0)
            return true;
    return false;
}

// The first kana gets all the keys and the others none, so no key is counted twice: "kya" gives き
// with "kya" and ゃ with an empty string.
void emit(std::vector<Kana>& out, const char32_t* kana, const std::string& keys)
{
    for (size_t i = 0; kana[i] != 0; ++i)
        out.push_back(Kana{kana[i], i == 0 ? keys : std::string()});
}

}  // namespace

// Works from the front of pending until it is empty or what is left may still become an entry.
// Each pass that goes on removes at least one key, so the loop ends. "kanji" typed key by key
// gives か at "ka", keeps "n", gives ん when "j" arrives, and じ at "ji".
void romajiTake(std::string& pending, std::vector<Kana>& out)
{
    while (!pending.empty()) {
        const char c = pending[0];
        // n alone is undecided: it may be ん or begin な or にゃ, so it waits for a second key.
        if (c == 'n' && pending.size() >= 2) {
            char next = pending[1];
            if (next == 'n' || next == '\'') {  // nn, n': ん, both keys used
                emit(out, U"ん", pending.substr(0, 2));
                pending.erase(0, 2);
                continue;
            }
            // Only the n is used up; the consonant stays to begin the next kana. A vowel or y
            // falls through to the table.
            if (!isVowel(next) && next != 'y') {  // n before a consonant
                emit(out, U"ん", "n");
                pending.erase(0, 1);
                continue;
            }
        }
        // Only the first consonant is used up: "kka" gives っ and leaves "ka", and "tch" leaves
        // "ch" for "chi". n is left out because nn has been dealt with above.
        if (pending.size() >= 2 && !isVowel(c) && c != 'n' && c != '\'' &&
            (pending[1] == c || (c == 't' && pending[1] == 'c'))) {  // kk, tch: っ
            emit(out, U"っ", std::string(1, c));
            pending.erase(0, 1);
            continue;
        }
        // An entry that is also the start of a longer one would wait for the next key to decide.
        if (const Entry* e = exact(pending); e != nullptr && !extendable(pending)) {
            emit(out, e->kana, pending);
            pending.clear();
            return;
        }
        // Nothing is settled yet; the keys stay for the next call.
        if (extendable(pending) || pending == "n")
            return;
        // No entry goes on from here: the longest entry that the keys begin
        // with, else the first key as a letter of its own.
        size_t take = 0;
        const Entry* best = nullptr;
        // Matters when pending holds more than one kana's keys: "kak" matches nothing whole, so
        // "ka" is tried, gives か, and "k" stays. take is set inside the loop because len is
        // lowered once more after a match.
        for (size_t len = pending.size() - 1; len > 0 && best == nullptr; --len) {
            best = exact(pending.substr(0, len));
            take = len;
        }
        if (best != nullptr) {
            emit(out, best->kana, pending.substr(0, take));
            pending.erase(0, take);
            continue;
        }
        // "nyk" ends here: n comes out alone, then y on the next pass, and k is left waiting.
        out.push_back(Kana{fullWidthOf(c), std::string(1, c)});
        pending.erase(0, 1);
    }
}

// Afterwards pending is empty. A lone n becomes ん, since no vowel can follow any more; other
// unfinished keys, such as "ky", come out one by one as letters.
void romajiFinish(std::string& pending, std::vector<Kana>& out)
{
    romajiTake(pending, out);
    if (pending == "n") {
        emit(out, U"ん", "n");
        pending.clear();
    }
    for (char c : pending)
        out.push_back(Kana{fullWidthOf(c), std::string(1, c)});
    pending.clear();
}

// These six keys are the ones romajiTakes accepts after a z, where the table gives another result
// for most: "." is 。 here, but "z." is ….
char32_t kanaModeSymbol(char ch)
{
    switch (ch) {
    case '-': return U'ー';
    case ',': return U'、';
    case '.': return U'。';
    case '[': return U'「';
    case ']': return U'」';
    case '/': return U'・';
    default: return fullWidthOf(ch);
    }
}

// Lower-case letters are taken at any time. An apostrophe is taken only after n, to close ん as in
// n', and the symbols only when pending is just "z", as no other entries use them.
bool romajiTakes(const std::string& pending, char c)
{
    if (c >= 'a' && c <= 'z')
        return true;
    if (c == '\'')
        return !pending.empty() && pending.back() == 'n';
    return pending == "z" && std::strchr(".,/-[]", c) != nullptr;
}
