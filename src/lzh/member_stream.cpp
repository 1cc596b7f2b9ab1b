// SPDX-License-Identifier: GPL-3.0-or-later
// Bit stream over one member's data (see member_stream.h).
#include "lzh/member_stream.h"

namespace {

// Takes whole bytes of the member into the window while they fit (to 25
// bits or more); false when its data ends with fewer than n bits there.
bool fill(MemberStream& s, int n) {
    while (s.windowBits <= 24) {
        if (s.aheadNext == s.aheadEnd) {
            size_t want = s.left < StreamReadAhead ? s.left : StreamReadAhead;
            size_t got = want ? s.in->read(s.ahead, want) : 0;
            s.left = got < want ? 0 : s.left - uint32_t(got);
            s.aheadNext = 0;
            s.aheadEnd = uint8_t(got);
            if (got == 0) {
                if (!s.zeroPastEnd) return s.windowBits >= n;
                s.windowBits = uint8_t(s.windowBits + 8);
                continue;
            }
        }
        s.window |= uint32_t(s.ahead[s.aheadNext++]) << (24 - s.windowBits);
        s.windowBits = uint8_t(s.windowBits + 8);
    }
    return true;
}

}  // namespace

void startStream(MemberStream& s, ArchiveInput* in, uint32_t length, bool zeroPastEnd) {
    s.in = in;
    s.left = length;
    s.window = 0;
    s.windowBits = 0;
    s.aheadNext = s.aheadEnd = 0;
    s.zeroPastEnd = zeroPastEnd;
}

int peekBits(MemberStream& s, int n) {
    if (s.windowBits < n && !fill(s, n)) return -1;
    return n == 0 ? 0 : int(s.window >> (32 - n));
}

int takeBits(MemberStream& s, int n) {
    if (s.windowBits < n && !fill(s, n)) return -1;
    if (n == 0) return 0;
    int x = int(s.window >> (32 - n));
    s.window <<= n;
    s.windowBits = uint8_t(s.windowBits - n);
    return x;
}
