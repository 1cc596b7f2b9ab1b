// SPDX-License-Identifier: GPL-3.0-or-later
#include "lzh/crc16.h"

#include <bit>
#include <cstring>

namespace {

// of[k][b]: the CRC change of byte b followed by k zero bytes, so that eight
// bytes take eight look-ups and no chain of shifts between them.
struct Crc16Tables {
    uint16_t of[8][256];
    constexpr Crc16Tables() : of() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
            of[0][i] = uint16_t(c);
        }
        for (int k = 1; k < 8; ++k)
            for (unsigned i = 0; i < 256; ++i) of[k][i] = uint16_t((of[k - 1][i] >> 8) ^ of[0][of[k - 1][i] & 0xFF]);
    }
};
constexpr Crc16Tables Tables;

}  // namespace

uint16_t crc16Update(uint16_t crc, const uint8_t* p, size_t n) {
    const auto& t = Tables.of;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t x;
        memcpy(&x, p, sizeof x);
        if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
        x ^= crc;   // the first byte is the lowest
        crc = uint16_t(t[7][x & 0xFF] ^ t[6][(x >> 8) & 0xFF] ^ t[5][(x >> 16) & 0xFF] ^ t[4][(x >> 24) & 0xFF] ^
                       t[3][(x >> 32) & 0xFF] ^ t[2][(x >> 40) & 0xFF] ^ t[1][(x >> 48) & 0xFF] ^ t[0][x >> 56]);
    }
    for (; n > 0; --n) crc = uint16_t((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
    return crc;
}

namespace {

// A 16 x 16 matrix over GF(2), a row a bit: row i is the image of bit i.
using Crc16Matrix = uint16_t[16];

uint16_t times(const Crc16Matrix m, uint16_t v) {
    uint16_t sum = 0;
    for (int i = 0; v != 0; ++i, v >>= 1)
        if (v & 1) sum ^= m[i];
    return sum;
}

void square(Crc16Matrix out, const Crc16Matrix m) {
    for (int i = 0; i < 16; ++i) out[i] = times(m, m[i]);
}

}  // namespace

uint16_t crc16Combine(uint16_t first, uint16_t second, uint64_t secondLength) {
    // The CRC of A then B is A's CRC carried through as many zero bytes as B
    // has, XOR B's own: carrying is the matrix of one zero bit, squared on
    // to one byte, two, four ... for each bit of the length.
    if (secondLength == 0) return first;
    Crc16Matrix odd, even;
    odd[0] = 0xA001;
    for (int i = 1; i < 16; ++i) odd[i] = uint16_t(1u << (i - 1));
    square(even, odd);   // two zero bits
    square(odd, even);   // four
    for (;;) {
        square(even, odd);   // eight bits: a byte, then 2^k bytes
        if (secondLength & 1) first = times(even, first);
        if ((secondLength >>= 1) == 0) break;
        square(odd, even);
        if (secondLength & 1) first = times(odd, first);
        if ((secondLength >>= 1) == 0) break;
    }
    return first ^ second;
}
