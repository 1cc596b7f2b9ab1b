// SPDX-License-Identifier: GPL-3.0-or-later
// The one form in which a search compares titles and queries ("folded"):
// each character as one 16-bit unit, full-width letters, digits and
// symbols as ASCII, ASCII, Greek and Cyrillic letters in lower case,
// katakana (full- and half-width) as hiragana, a half-width kana and its
// voicing mark as one voiced kana, the ideographic space as a blank. The
// terms of the title index are the folded characters and the pairs of
// neighbouring ones (blanks make none).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Folded = std::u16string;

// A title's Shift-JIS bytes, folded. A byte or pair that is no character
// becomes NoCharacter, which no query holds.
constexpr char16_t NoCharacter = 0xFFFE;
void foldTitle(const char* sjis, size_t length, Folded& out);
// UTF-8 text folded; false when it holds a character no title can hold
// (none of the PC-98's Shift-JIS, or bytes that are not UTF-8).
bool foldText(const std::string& utf8, Folded& out);

// The words of a query: its parts between blanks (ASCII blank, tab, the
// ideographic space), in order; none for a query of blanks only.
std::vector<std::string> queryWords(const std::string& utf8);

// A term: a folded character (below 10000h), or a pair of them as
// first * 10000h + second.
constexpr uint32_t pairTerm(char16_t first, char16_t second) { return uint32_t(first) << 16 | second; }
// Every term of a folded title, in order, repeats included: each character
// and each pair of neighbours, neither of them a blank.
void titleTerms(const Folded& title, std::vector<uint32_t>& out);
// The terms every title that holds word holds: its character when it is
// one character long, else its pairs.
void wordTerms(const Folded& word, std::vector<uint32_t>& out);

// Whether the folded title holds the folded word.
bool holdsWord(const Folded& title, const Folded& word);
// Whether the Shift-JIS title holds the bytes of text as whole characters
// (starting on a character of its own).
bool holdsBytes(const char* title, size_t length, const std::string& text);
