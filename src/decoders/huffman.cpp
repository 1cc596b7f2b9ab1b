// SPDX-License-Identifier: GPL-3.0-or-later
// Table builder of the -lh5- decoder (see huffman.h).
#include "decoders/huffman.h"

#include <cstring>

void fillEntries(uint16_t* p, uint32_t n, uint16_t value) {
    if (n <= 2) {
        p[0] = p[n - 1] = value;
        return;
    }
    uint64_t four = value * 0x0001000100010001ull;
    memcpy(p, &four, sizeof four);
    for (uint32_t done = 4; done < n; done *= 2) memcpy(p + done, p, done * sizeof *p);
}

int makeTable(HuffmanCode& code, const CodeLengths& lengths, int tableBits, uint16_t* table) {
    if (lengths.space != 0x10000) return -1;
    // next[k]: the next code of length k, left-aligned in 16 bits.
    uint32_t next[MaxCodeLength + 1];
    uint32_t end = 0;
    int sortedAt = 0;
    for (int k = 1; k <= MaxCodeLength; k++) {
        next[k] = end;
        end += uint32_t(lengths.count[k]) << (16 - k);
        code.limit[k] = end;
        if (k > tableBits) {
            code.base[k] = sortedAt - int32_t(next[k] >> (16 - k));
            sortedAt += lengths.count[k];
        }
    }

    const int shift = 16 - tableBits;
    const uint32_t tableSize = 1u << tableBits;
    uint32_t longFrom = code.limit[tableBits] >> shift;
    memset(table + longFrom, 0xFF, (tableSize - longFrom) * sizeof *table);   // LongCode
    for (int i = 0; i < lengths.listed; i++) {
        int len = lengths.length[i];
        uint32_t c = next[len];
        next[len] += 1u << (16 - len);
        if (len <= tableBits)
            fillEntries(table + (c >> shift), 1u << (tableBits - len), codeEntry(lengths.symbol[i], len));
        else
            code.sorted[code.base[len] + int32_t(c >> (16 - len))] = lengths.symbol[i];
    }
    return 0;
}
