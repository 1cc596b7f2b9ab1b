// SPDX-License-Identifier: GPL-3.0-or-later
// Bit reader of the -lh5- decoder (see bitreader.h).
#include "decoders/bitreader.h"

#include <cstring>

namespace {

// false when the input has no more bytes.
bool fetchAhead(BitReader& bits) {
    if (bits.inputEnded) return false;
    size_t got = bits.in->read(bits.ahead, BitReadAhead);
    bits.aheadNext = 0;
    bits.aheadEnd = int(got);
    bits.inputEnded = got == 0;
    return got != 0;
}

}  // namespace

void startBits(BitReader& bits, ArchiveInput* in) {
    bits.in = in;
    bits.window = 0;
    bits.bitCount = 0;
    bits.aheadNext = bits.aheadEnd = 0;
    bits.inputEnded = false;
    refillBits(bits);
    bits.bitBuf = uint16_t(bits.window >> 48);
}

void refillBits(BitReader& bits) {
    if (bits.aheadEnd - bits.aheadNext >= 8) {
        // Eight bytes at once: the whole bytes that fit are taken; the bits
        // of a byte cut short are put again, in the same place, next time.
        uint64_t v;
        memcpy(&v, bits.ahead + bits.aheadNext, sizeof v);
        bits.window |= __builtin_bswap64(v) >> bits.bitCount;
        int take = (63 - bits.bitCount) >> 3;
        bits.aheadNext += take;
        bits.bitCount += take * 8;
        return;
    }
    while (bits.bitCount <= 56) {
        if (bits.aheadNext == bits.aheadEnd && !fetchAhead(bits)) {
            bits.window |= ~uint64_t(0) >> bits.bitCount;
            bits.bitCount = 64;
            return;
        }
        bits.window |= uint64_t(bits.ahead[bits.aheadNext++]) << (56 - bits.bitCount);
        bits.bitCount += 8;
    }
}
