// SPDX-License-Identifier: GPL-3.0-or-later
// Canonical Huffman codes of the -lh5- decoder: at most 16 bits, shorter
// codes first, symbols ascending within a length. A code is read from a
// 16-bit window on the stream through a table indexed by the window's top
// tableBits bits; a longer code is found from its length, which the
// window's value tells, and its place among the codes of that length.
#pragma once
#include <cstdint>

constexpr int MaxCodeLength = 16;
constexpr int MaxCodeSymbols = 510;

// A table entry: the symbol (bits 0-8) and the length (bits 9-13) of a code
// of at most tableBits bits, or LongCode for the start of a longer one.
constexpr uint16_t LongCode = 0xFFFF;
constexpr uint16_t codeEntry(int symbol, int length) { return uint16_t(symbol | length << 9); }
constexpr int entrySymbol(uint16_t entry) { return entry & 0x1FF; }
constexpr int entryLength(uint16_t entry) { return entry >> 9; }

// The lengths of one code as they are read, symbols ascending; only the
// symbols that have a code are listed.
struct CodeLengths {
    uint16_t count[MaxCodeLength + 1];   // codes of each length (count[0] unused)
    uint32_t space;                      // code space taken, in 2^-16ths
    int listed;
    uint16_t symbol[MaxCodeSymbols];
    uint8_t length[MaxCodeSymbols];
};

inline void clearLengths(CodeLengths& c) {
    for (uint16_t& n : c.count) n = 0;
    c.space = 0;
    c.listed = 0;
}
// length 1-16; symbols in ascending order, each once, at most
// MaxCodeSymbols. false when the lengths so far overfill the code space,
// so that no further lengths can make them a prefix code.
inline bool addLength(CodeLengths& c, int symbol, int length) {
    c.count[length]++;
    c.space += 0x10000u >> length;
    c.symbol[c.listed] = uint16_t(symbol);
    c.length[c.listed] = uint8_t(length);
    c.listed++;
    return c.space <= 0x10000;
}

// The codes longer than the table.
struct HuffmanCode {
    uint32_t limit[MaxCodeLength + 1];   // windows below limit[k] begin a code of at most k bits
    int32_t base[MaxCodeLength + 1];     // sorted index of a k-bit code c is base[k] + c
    uint16_t sorted[MaxCodeSymbols];     // their symbols, in code order
};

// Sets n entries (a power of two) from p to value.
void fillEntries(uint16_t* p, uint32_t n, uint16_t value);

// Builds table (2^tableBits entries, tableBits 1-15) and code from the
// lengths. 0 when built; -1 when the lengths do not form a complete prefix
// code (incomplete or overfull), in which case neither may be used.
int makeTable(HuffmanCode& code, const CodeLengths& lengths, int tableBits, uint16_t* table);

// The symbol of the code longer than tableBits that begins window (its
// table entry is LongCode); its length in *length.
inline int longCodeSymbol(const HuffmanCode& code, uint16_t window, int tableBits, int* length) {
    int k = tableBits + 1;
    while (k < MaxCodeLength && window >= code.limit[k]) k++;
    *length = k;
    return code.sorted[code.base[k] + (window >> (16 - k))];
}
