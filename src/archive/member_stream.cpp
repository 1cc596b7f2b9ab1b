// Bit stream over one member's data (see member_stream.h).
#include "archive/member_stream.h"

namespace {

// The next byte of the member into the window; false at its end.
bool refill(MemberStream& s) {
    if (s.aheadNext == s.aheadEnd) {
        size_t want = s.left < StreamReadAhead ? s.left : StreamReadAhead;
        size_t got = want ? s.in->read(s.ahead, want) : 0;
        // A read shorter than asked counts as the end of the member: left drops to 0, so no later
        // refill reads the file again.
        s.left = got < want ? 0 : s.left - uint32_t(got);
        s.aheadNext = 0;
        s.aheadEnd = uint8_t(got);
        if (got == 0) {
            if (!s.zeroPastEnd) return false;
            // Only the count grows: the bits of window below windowBits are already 0, so the
            // added byte reads as zeros.
            s.windowBits = uint8_t(s.windowBits + 8);
            return true;
        }
    }
    // Bits are kept from the top of window down. With 9 bits held the new byte shifts by 15 and
    // fills bits 22 to 15; windowBits must be at most 24 here, which limits n in peekBits to 25.
    s.window |= uint32_t(s.ahead[s.aheadNext++]) << (24 - s.windowBits);
    s.windowBits = uint8_t(s.windowBits + 8);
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
    // Without this, n of 0 would shift a 32-bit value by 32, which is undefined.
    if (n == 0) return 0;
    while (s.windowBits < n)
        if (!refill(s)) return -1;
    return int(s.window >> (32 - n));
}

int takeBits(MemberStream& s, int n) {
    // When peekBits returns -1 no bits are dropped, so those already in the window stay there.
    int x = peekBits(s, n);
    if (x >= 0) {
        s.window <<= n;
        s.windowBits = uint8_t(s.windowBits - n);
    }
    return x;
}
