// Shift-JIS (CP932 plus the NEC rows 85h/86h) <-> Unicode, for the machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One PC-98 double-byte code to Unicode; 0 when it has none.
char32_t sjisCodeToUnicode(uint16_t code);
// Unicode to CP932 bytes (1 or 2 written to out); 0 when CP932 cannot hold it.
int unicodeToSjis(char32_t ch, unsigned char out[2]);
// Whole strings; invalid input is replaced (sjisToUtf8) or refused (utf8ToSjis: false).
std::string sjisToUtf8(const char* sjis, size_t len);
bool utf8ToSjis(const std::string& utf8, std::string& out);
