// SPDX-License-Identifier: GPL-3.0-or-later
// The -lh5- bit reader: a window on a compressed stream, most significant
// bit first. Past the end of the input every byte reads as FFh. It reads
// ahead of the bits taken: the input's position is not kept.
#pragma once
#include <cstdint>

#include "lzh/lzh_input.h"

constexpr int BitReadAhead = 64;   // bytes taken from the input at a time

struct BitReader {
    ArchiveInput* in;
    uint16_t bitBuf;       // the next 16 bits of the stream (the top of window)
    uint64_t window;       // the next bitCount bits, left-aligned; the bits below are 0 or stream bits
    int bitCount;          // 16 to 64 between calls
    uint8_t ahead[BitReadAhead];   // bytes read from the input, not yet in window
    int aheadNext;
    int aheadEnd;
    bool inputEnded;       // the input gave no more bytes
};

// bitBuf := the first 16 bits at the input's current position.
void startBits(BitReader& bits, ArchiveInput* in);
// Brings window to at least 57 bits (dropBits' slow path).
void refillBits(BitReader& bits);

// Shifts n (0-16) bits out of bitBuf, refilling from the input.
inline void dropBits(BitReader& bits, int n) {
    bits.window <<= n;
    bits.bitCount -= n;
    if (bits.bitCount < 16) refillBits(bits);
    bits.bitBuf = uint16_t(bits.window >> 48);
}

// The top n (0-16) bits of bitBuf, then dropped.
inline uint16_t getBits(BitReader& bits, int n) {
    uint16_t x = uint16_t(uint32_t(bits.bitBuf) >> (16 - n));
    dropBits(bits, n);
    return x;
}
