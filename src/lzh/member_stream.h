// SPDX-License-Identifier: GPL-3.0-or-later
// The compressed data of one member, read a bit at a time (most significant
// bit of each byte first) up to where the member's data ends. Used by the
// decoders of the LHarc, LArc and PMarc methods, which end a member at the
// first code that runs past its data.
#pragma once
#include <cstdint>

#include "lzh/lzh_input.h"

constexpr int StreamReadAhead = 64;   // bytes taken from the input at a time

struct MemberStream {
    ArchiveInput* in;
    uint32_t left;          // bytes of the member not yet taken from in
    uint32_t window;        // bits not yet taken, from bit 31 down
    uint8_t windowBits;
    uint8_t ahead[StreamReadAhead];
    uint8_t aheadNext;
    uint8_t aheadEnd;
    // -pm1-: past the member's data every byte reads as 00h and the
    // stream never ends.
    bool zeroPastEnd;
};

// Starts reading length bytes at the input's current position.
void startStream(MemberStream& s, ArchiveInput* in, uint32_t length, bool zeroPastEnd);
// The next n (0-24) bits without taking them; -1 when fewer are left.
int peekBits(MemberStream& s, int n);
// The next n (0-24) bits, taken; -1 (and nothing taken) when fewer are left.
int takeBits(MemberStream& s, int n);
