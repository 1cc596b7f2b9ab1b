// Table builder of the -lh5- decoder (see huffman.h). Codes are canonical:
// shorter codes first, symbols in ascending order within a length.
#include "archive/huffman.h"

uint16_t left[TreeNodes];
uint16_t right[TreeNodes];

int makeTable(int nchar, const uint8_t* lengths, int tableBits, uint16_t* table) {
    uint32_t count[17] = {};
    for (int i = 0; i < nchar; i++) {
        if (lengths[i] > 16) return -1;
        count[lengths[i]]++;
    }
    // start[k]: the first code of length k, left-aligned in 16 bits.
    uint32_t start[18];
    start[1] = 0;
    for (int k = 1; k <= 16; k++) start[k + 1] = start[k] + (count[k] << (16 - k));
    if (start[17] != 0x10000) return -1;

    const int shift = 16 - tableBits;
    const uint32_t tableSize = 1u << tableBits;
    // Entries that codes longer than the table begin from become tree roots.
    if (tableBits < 16) {
        for (uint32_t i = start[tableBits + 1] >> shift; i < tableSize; i++) table[i] = 0;
    }

    int avail = nchar;
    for (int ch = 0; ch < nchar; ch++) {
        int len = lengths[ch];
        if (len == 0) continue;
        uint32_t code = start[len];
        start[len] += 1u << (16 - len);
        if (len <= tableBits) {
            uint32_t first = code >> shift;
            uint32_t n = 1u << (tableBits - len);
            for (uint32_t i = 0; i < n; i++) table[first + i] = uint16_t(ch);
            continue;
        }
        uint16_t* p = &table[code >> shift];
        for (int bit = 16 - tableBits - 1; bit >= 16 - len; bit--) {
            if (*p == 0) {
                if (avail >= TreeNodes) return -1;
                left[avail] = right[avail] = 0;
                *p = uint16_t(avail++);
            }
            p = (code >> bit) & 1 ? &right[*p] : &left[*p];
        }
        *p = uint16_t(ch);
    }
    return 0;
}
