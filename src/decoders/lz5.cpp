// SPDX-License-Identifier: GPL-3.0-or-later
// -lz5- (LArc): byte-aligned LZSS on a 4 KB dictionary. A flag byte
// governs the next eight commands, bit 0 first: 1, a literal byte; 0, two
// bytes b0 b1 giving the dictionary position b0 + (b1 & F0h) * 16 and the
// length (b1 & 0Fh) + 3. The first byte goes to position 4078; the
// dictionary starts as runs that matches can use (see initialByte).
#include "decoders/methods.h"

namespace {

constexpr int DictSize = 4096;
constexpr int FirstPosition = DictSize - 18;
constexpr int MinLength = 3;

// The dictionary before any byte: 13 of each value 00h-FFh, then 00h-FFh
// rising and falling, 128 of 00h, 110 blanks, 18 of 00h.
uint8_t initialByte(int p) {
    if (p < 13 * 256) return uint8_t(p / 13);
    p -= 13 * 256;
    if (p < 256) return uint8_t(p);
    p -= 256;
    if (p < 256) return uint8_t(255 - p);
    p -= 256;
    if (p < 128) return 0;
    p -= 128;
    return p < 110 ? ' ' : 0;
}

uint8_t dictionaryByte(const uint8_t* out, int count, int p) {
    p &= DictSize - 1;
    int k = (p - FirstPosition) & (DictSize - 1);
    return k < count ? out[k] : initialByte(p);
}

}  // namespace

int decodeLz5Start(MethodState&, MemberStream& in, uint8_t* out, int limit) {
    static_assert(399 + 18 < DictSize, "the start never wraps the dictionary");
    int count = 0;
    while (count < limit) {
        int flags = takeBits(in, 8);
        if (flags < 0) return count;
        for (int bit = 0; bit < 8 && count < limit; bit++) {
            if (flags & (1 << bit)) {
                int b = takeBits(in, 8);
                if (b < 0) return count;
                out[count++] = uint8_t(b);
                continue;
            }
            int pair = takeBits(in, 16);
            if (pair < 0) return count;
            int position = (pair >> 8) | ((pair & 0xF0) << 4);
            int length = (pair & 0x0F) + MinLength;
            for (int i = 0; i < length; i++) {
                out[count] = dictionaryByte(out, count, position + i);
                count++;
            }
        }
    }
    return count;
}
