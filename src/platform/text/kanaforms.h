// SPDX-License-Identifier: GPL-3.0-or-later
// The forms a reading can be turned into: hiragana, full-width and
// half-width katakana, full-width and half-width letters.
#pragma once
#include <string>

// The full-width form of printable ASCII (space: U+3000); the character
// itself when code page 932 has no full-width form of it.
char32_t fullWidthOf(char ch);
std::u32string toHiragana(const std::u32string& text);
std::u32string toKatakana(const std::u32string& text);
// Katakana and hiragana as half-width katakana (ﾞ and ﾟ as characters of
// their own), with the half-width 。「」、・ー; other characters unchanged.
std::u32string toHalfKatakana(const std::u32string& text);
// Full-width letters, digits and symbols as ASCII; others unchanged.
std::u32string toHalfWidth(const std::u32string& text);
