// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS (CP932 plus the NEC rows 85h/86h) <-> Unicode, for the machine:
// the one conversion table of the program and its bundled tools.
//
// CP932 is JIS X 0208, the NEC row 13 (8740h-879Ch), the NEC-selected IBM
// extensions (ED40h-EEFCh) and the IBM extensions (FA40h-FC4Bh), each read
// and written as itself. A character CP932 has two or three codes for is
// written with the first of: its JIS X 0208 code, its NEC row 13 code, its
// IBM extension code (FAh-FCh); the NEC-selected code (EDh/EEh) is read as
// the same character but never written (髙 is written FBFCh, read from
// FBFCh and EEE0h).
//
// Seven characters have two Unicode spellings: the one CP932 reads
// (U+FF5E ～, U+FF0D －, U+2225 ∥, U+FFE2 ￢, U+FFE0 ￠, U+FFE1 ￡, U+2015 ―)
// and the JIS one that Linux input methods and macOS write (U+301C 〜,
// U+2212 −, U+2016 ‖, U+00AC ¬, U+00A2 ¢, U+00A3 £, U+2014 —). Both are
// written as the same bytes (8160h, 817Ch, 8161h, 81CAh, 8191h, 8192h,
// 815Ch); bytes are always read as the CP932 spelling.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Shift-JIS byte classes, 1 or 0: a lead byte (81h-9Fh, E0h-FCh) starts a
// double-byte character, whose second byte is a trail byte (40h-7Eh, 80h-FCh).
constexpr int isSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr int isSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// ---- The stepping rule ---------------------------------------------------
// Every walk over Shift-JIS text steps by sjisCharLength. A character is two
// bytes when a lead byte is followed by a trail byte, else one byte. A lead
// byte followed by a byte that is no trail byte (00h-3Fh: NUL, control
// bytes, the blank, '/', ':', '.', '"', digits; 7Fh; FDh-FFh), or by nothing,
// is a broken character of one byte: the byte after it is a character of its
// own, so no walk swallows a NUL, a path separator, a blank or a quote after
// a broken lead byte. (A backslash is a trail byte: after a lead byte it is
// the second byte of a character such as 表 (955Ch), never a separator.)
//
// The length of the character at s (n bytes there): 1 or 2; 0 when n is 0.
constexpr int sjisCharLength(const unsigned char* s, size_t n)
{
    return n == 0 ? 0 : n >= 2 && isSjisLead(s[0]) && isSjisTrail(s[1]) ? 2 : 1;
}
inline int sjisCharLength(const char* s, size_t n)
{
    return sjisCharLength(reinterpret_cast<const unsigned char*>(s), n);
}
// The same in NUL-terminated text: 0 at the NUL (which is never a trail byte,
// so a lead byte before it is a broken character of one byte).
inline int sjisCharLength(const unsigned char* s) { return s[0] == 0 ? 0 : sjisCharLength(s, 2); }
inline int sjisCharLength(const char* s) { return sjisCharLength(reinterpret_cast<const unsigned char*>(s)); }
// The length of the character at offset i of text; 0 at or past its end.
inline int sjisCharLengthAt(std::string_view text, size_t i)
{
    return i >= text.size() ? 0 : sjisCharLength(text.data() + i, text.size() - i);
}
// The strict form, for checks that refuse broken text: as sjisCharLength,
// but 0 for a lead byte that has no trail byte after it.
constexpr int sjisCharLengthStrict(const unsigned char* s, size_t n)
{
    return n == 0 || (isSjisLead(s[0]) && (n < 2 || !isSjisTrail(s[1]))) ? 0 : sjisCharLength(s, n);
}
inline int sjisCharLengthStrictAt(std::string_view text, size_t i)
{
    return i >= text.size()
               ? 0
               : sjisCharLengthStrict(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i);
}

// One PC-98 double-byte code to Unicode; 0 when it has none.
char32_t sjisCodeToUnicode(uint16_t code);
// Unicode to CP932 bytes (1 or 2 written to out); 0 when CP932 cannot hold it.
// Either spelling of the seven characters above gives their one code.
int unicodeToSjis(char32_t ch, unsigned char out[2]);
// The spelling a character has once written in Shift-JIS and read back:
// the CP932 spelling for the JIS spelling of one of the seven, else ch.
char32_t cp932Spelling(char32_t ch);
// A UTF-8 text with each of the seven in its CP932 spelling, so that two
// texts with the same Shift-JIS bytes compare equal; bytes that are no
// UTF-8 stay as they are.
std::string cp932Spelled(const std::string& utf8);
// One character of code page 932 at s (n bytes there): its length, 1 or 2,
// with ch its value; 0 when the bytes hold no CP932 character (the NEC rows
// 85h/86h included, which CP932 lacks).
int cp932Decode(const unsigned char* s, size_t n, char32_t& ch);
// Whole strings; invalid input is replaced (sjisToUtf8) or refused (utf8ToSjis: false).
std::string sjisToUtf8(const char* sjis, size_t len);
bool utf8ToSjis(const std::string& utf8, std::string& out);
// As sjisToUtf8, for text that must stay one line and keep every byte: a
// byte (or pair) that is no character, and every control byte, is written
// as "\xNN" (upper-case hex), a backslash as "\\".
std::string sjisToEscapedUtf8(const char* sjis, size_t len);
// The same for UTF-8 text: its characters kept, a byte that is no UTF-8 and
// every control character (C0, DEL, C1) as "\xNN" for each of its bytes, a
// backslash as "\\".
std::string utf8ToEscaped(const char* utf8, size_t len);

// A single-byte cell code to the character the PC-98 shows for it: ASCII,
// half-width katakana (A1h-DFh), the graphics of 80h-9Fh / E0h-FFh.
// 0 for a cell drawn blank (control codes, 7Fh, A0h, F1h-FBh, FDh-FFh).
char32_t sjisByteToUnicode(uint8_t code);
// The NEC rows 8540h-86FCh (CP932 has none of them), as drawn: one cell for
// 8540h-869Eh, two for the ruled lines 869Fh-86FCh. 0 outside those rows or
// for an unassigned code.
char32_t necCodeToUnicode(uint16_t code);
// JIS X 0208 (row byte high) to Shift-JIS (lead byte high); 0 when j1 or j2
// lies outside 21h-7Eh.
uint16_t jisToSjisCode(uint16_t jis);
// A Shift-JIS double-byte code (lead byte high) as the cell codes of the text
// screen: cells[0] = j2 * 256 + row, cells[1] the same with bit 7 of the low
// byte set, where j2 (21h-7Eh) and the row byte j1 come from the Shift-JIS
// code by the JIS rule and row = j1 - 20h. Lead bytes 81h-EFh give the JIS
// rows 1-94 (row 01h-5Eh); the rule goes on past row 94 for the lead bytes
// F0h-FCh, so the user-defined rows F0h-F9h are rows 5Fh-72h and the IBM
// extensions FAh-FCh rows 73h-78h (FA40h is 2173h / 21F3h). Returns 1 for
// the NEC half-width rows (JIS 2921h-2B7Eh, one cell, cells[1] unused), else
// 2; a code that is no lead and trail byte gives two blank cells (20h).
int sjisToCells(uint16_t sjis, uint16_t cells[2]);
// The Shift-JIS code of the left (or only) cell code of a double-byte
// character (bit 7 of the low byte clear): the inverse of sjisToCells; 0 for
// a code no Shift-JIS code gives.
uint16_t cellToSjis(uint16_t cell);

// UTF-8 helpers. utf8Decode: the length of the character at s (n bytes
// there), 0 when it needs more bytes, -1 when the bytes are not UTF-8
// (overlong, surrogate, past U+10FFFF); ch gets the value.
int utf8Decode(const unsigned char* s, size_t n, char32_t& ch);
// 1 when all n bytes at s are UTF-8 (by utf8Decode), else 0.
int isUtf8(const char* s, size_t n);
void appendUtf8(std::string& out, char32_t ch);
// A character named by its code: "U+301C", "U+1F600".
std::string unicodeName(char32_t ch);
