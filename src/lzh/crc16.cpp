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
