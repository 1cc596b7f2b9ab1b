// SPDX-License-Identifier: GPL-3.0-or-later
// -lzs- (LArc): LZSS on a 2 KB dictionary of blanks. Each command is a
// flag bit: 1, then 8 bits of a literal; 0, then an 11-bit dictionary
// position and a 4-bit length (2-17). The first byte goes to position 2031.
// The start of a member never fills the dictionary, so out holds it whole.
#include "decoders/methods.h"

namespace {

constexpr int DictSize = 2048;
constexpr int FirstPosition = DictSize - 17;
constexpr int MinLength = 2;

// The byte at dictionary position p after count bytes came out.
uint8_t dictionaryByte(const uint8_t* out, int count, int p) {
    int k = (p - FirstPosition) & (DictSize - 1);
    return k < count ? out[k] : ' ';
}

}  // namespace

int decodeLzsStart(MethodState&, MemberStream& in, uint8_t* out, int limit) {
    static_assert(399 + 17 < DictSize, "the start never wraps the dictionary");
    int count = 0;
    while (count < limit) {
        int flag = takeBits(in, 1);
        if (flag < 0) break;
        if (flag == 1) {
            int b = takeBits(in, 8);
            if (b < 0) break;
            out[count++] = uint8_t(b);
            continue;
        }
        int position = takeBits(in, 11);
        int length = position < 0 ? -1 : takeBits(in, 4);
        if (length < 0) break;
        for (int i = 0; i < length + MinLength; i++) {
            out[count] = dictionaryByte(out, count, position + i);
            count++;
        }
    }
    return count;
}
