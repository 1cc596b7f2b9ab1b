// Shift-JIS (CP932 plus the NEC rows 85h/86h) <-> Unicode, for the machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Shift-JIS byte classes, 1 or 0: a lead byte (81h-9Fh, E0h-FCh) starts a
// double-byte character, whose second byte is a trail byte (40h-7Eh, 80h-FCh).
constexpr int isSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr int isSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// One PC-98 double-byte code to Unicode; 0 when it has none.
char32_t sjisCodeToUnicode(uint16_t code);
// Unicode to CP932 bytes (1 or 2 written to out); 0 when CP932 cannot hold it.
int unicodeToSjis(char32_t ch, unsigned char out[2]);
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
// screen: cells[0] = j2 * 256 + (j1 - 20h), cells[1] the same with bit 7 of
// the low byte set. Returns 1 for the NEC half-width rows (JIS 2921h-2B7Eh,
// one cell, cells[1] unused), else 2.
int sjisToCells(uint16_t sjis, uint16_t cells[2]);

// UTF-8 helpers. utf8Decode: the length of the character at s (n bytes
// there), 0 when it needs more bytes, -1 when the bytes are not UTF-8
// (overlong, surrogate, past U+10FFFF); ch gets the value.
int utf8Decode(const unsigned char* s, size_t n, char32_t& ch);
// 1 when all n bytes at s are UTF-8 (by utf8Decode), else 0.
int isUtf8(const char* s, size_t n);
void appendUtf8(std::string& out, char32_t ch);
