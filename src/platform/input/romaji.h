// SPDX-License-Identifier: GPL-3.0-or-later
// Romaji to hiragana by the table Japanese input methods share: vowels and
// syllables, double consonants (kka: っか), nn / n' / n before a consonant
// for ん, x- and l- for small kana (xtu, ltu, xya, xa, xka), xn for ん, and
// the z-keys (zh ← zj ↓ zk ↑ zl →, z. … z, ‥ z/ ・ z- ～ z[ 『 z] 』).
#pragma once
#include <string>
#include <vector>

// One character of a reading and the keys typed for it ("" for the second
// kana of a syllable such as "kya", so the keys of a run add up).
struct Kana {
    char32_t ch;
    std::string keys;
    bool operator==(const Kana&) const = default;
};

// pending holds typed keys not yet kana (lower-case letters, ' after n, and
// after z one of . , / - [ ]: romajiTakes says which). What the
// table decides is appended to out as kana; pending keeps the undecided tail,
// always a proper prefix of some entry (or "n").
void romajiTake(std::string& pending, std::vector<Kana>& out);
// true when key c typed after pending is romaji (goes to romajiTake).
bool romajiTakes(const std::string& pending, char c);
// The end of typing (convert, commit): a pending "n" is ん, any other pending
// letter becomes its full-width form.
void romajiFinish(std::string& pending, std::vector<Kana>& out);
// A printable ASCII key that is no romaji, in a kana mode: - , . [ ] / as
// ー 、 。 「 」 ・, anything else (digits too) in its full-width form.
char32_t kanaModeSymbol(char ch);
