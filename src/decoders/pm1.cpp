// SPDX-License-Identifier: GPL-3.0-or-later
// -pm1- (PMarc 1): LZ77 with fixed codes whose reach grows with the
// output. The stream: 5 bits choosing one of 32 codes for the literal
// ranges; then commands: 0, a copy; 1, a run of literals (1-216), followed
// by a copy unless the run was 216 long. A literal is a place in the
// recent list. Past its data the member reads as zero bits; a copy from
// before the first byte is refused.
#include <cstring>

#include "decoders/methods.h"

namespace {

constexpr int LongestRun = 216;

// The 32 codes of the literal ranges a-f (see LiteralRanges), as "bits
// range" words; the last sends range a in no bits. Code 17 sends ranges
// c, d and e only, d and e by two codes each.
constexpr const char* LiteralTrees[32] = {
    "0000a 0001b 001c 01d 10e 11f", "000a 001b 010c 011f 10d 11e", "000a 001b 01c 10d 110e 111f",
    "00a 010b 011c 10d 110e 111f", "00a 010b 011d 10c 110e 111f", "00a 010b 0110e 0111f 10c 11d",
    "00a 01b 100c 101d 110e 111f", "00a 01b 100c 1010e 1011f 11d", "00a 01b 10c 110d 1110e 1111f",
    "0a 1000b 1001f 101c 110d 111e", "0a 1000b 10010e 10011f 101c 11d", "0a 1000b 1001c 101d 110e 111f",
    "0a 100b 1010c 1011f 110d 111e", "0a 100b 101c 110d 1110e 1111f", "0a 100b 1010d 10110e 10111f 11c",
    "0a 10b 1100c 1101d 1110e 1111f", "0a 10b 110c 1110d 11110e 11111f", "000d 001e 01c 10d 11e",
    "00a 010b 011e 10c 11d", "00a 01b 10c 110d 111e", "0a 1000b 1001e 101c 11d",
    "0a 100b 101c 110d 111e", "0a 100b 1010d 1011e 11c", "0a 10b 110c 1110d 1111e",
    "000a 001b 01c 1d", "00a 010b 011d 1c", "00a 01b 10c 11d",
    "0a 100b 101d 11c", "0a 10b 110c 111d", "0a 10b 11c",
    "0a 1b", "a",
};

struct Range {
    uint16_t base;
    uint8_t bits;
};
constexpr Range LiteralRanges[] = {{0, 4}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}};

// Distances of copies by kind 0-5 (kinds 0 and 1 copy 2 bytes). The last
// three reach further as the output grows: they take the fewest bits,
// from 8 up to bits, that reach every byte written so far.
constexpr Range CopyDistances[] = {{0, 6}, {64, 8}, {0, 6}, {64, 9}, {576, 11}, {2624, 13}};

int bit(MemberStream& in) { return takeBits(in, 1); }

// The literal range index by the chosen code, read a bit at a time.
int literalRange(const char* tree, MemberStream& in) {
    char code[8];
    int n = 0;
    for (;;) {
        for (const char* w = tree; *w;) {
            size_t len = strcspn(w, "abcdef");
            if (len == size_t(n) && memcmp(w, code, len) == 0) return w[len] - 'a';
            w += len + 1;
            while (*w == ' ') w++;
        }
        if (n == 7) return -1;
        code[n++] = char('0' + bit(in));
    }
}

// The kind of copy: the codes for kinds that cannot yet reach a byte are
// not sent (kinds 1 and 3 from 64 bytes on, 4 from 576, 5 from 2624).
int copyKind(MemberStream& in, int count) {
    if (bit(in) == 0) {
        if (count >= 576 && bit(in) == 1) return 4;
        return count >= 64 ? bit(in) : 0;
    }
    if (count >= 64 && bit(in) == 0) return 3;
    return count >= 2624 && bit(in) == 0 ? 5 : 2;
}

// The length of a copy of kind 2-5: 3-244, shorter lengths in fewer bits.
int copyLength(MemberStream& in) {
    int x = takeBits(in, 2);
    if (x < 3) return x + 3;
    x = takeBits(in, 3);
    if (x < 5) return x + 6;
    if (x == 5) return takeBits(in, 2) + 11;
    if (x == 6) return takeBits(in, 3) + 15;
    x = takeBits(in, 6);
    if (x < 62) return x + 23;
    return x == 62 ? takeBits(in, 5) + 85 : takeBits(in, 7) + 117;
}

// The length of a run of literals: 1-216.
int runLength(MemberStream& in) {
    int x = takeBits(in, 2);
    if (x < 3) return x + 1;
    x = takeBits(in, 3);
    if (x < 7) return x + 4;
    x = takeBits(in, 4);
    if (x < 14) return x + 11;
    return x == 14 ? takeBits(in, 6) + 25 : takeBits(in, 7) + 89;
}

void emit(MethodState& st, uint8_t* out, int& count, uint8_t b) {
    out[count++] = b;
    noteRecent(st, b);
}

// One copy; false when it reaches before the first byte. With write
// false the copy is read and checked only.
bool copy(MethodState& st, MemberStream& in, uint8_t* out, int& count, bool write) {
    int kind = copyKind(in, count);
    int length = kind < 2 ? 2 : copyLength(in);
    Range r = CopyDistances[kind];
    int bits = r.bits;
    if (kind >= 3)
        for (bits = 8; bits < r.bits && r.base + (1 << bits) <= count;) bits++;
    int distance = r.base + takeBits(in, bits);
    if (distance >= count) return false;
    if (!write) return true;
    for (int from = count - 1 - distance, i = 0; i < length; i++) emit(st, out, count, out[from + i]);
    return true;
}

}  // namespace

int decodePm1Start(MethodState& st, MemberStream& in, uint8_t* out, int limit) {
    startRecent(st);
    st.literalTree = uint8_t(takeBits(in, 5));
    const char* tree = LiteralTrees[st.literalTree];
    int count = 0;
    while (count < limit) {
        if (bit(in) == 1) {
            int run = runLength(in);
            for (int i = 0; i < run; i++) {
                int range = literalRange(tree, in);
                if (range < 0) {
                    st.bad = true;
                    return count;
                }
                Range r = LiteralRanges[range];
                emit(st, out, count, st.recent[r.base + takeBits(in, r.bits)]);
            }
            if (run == LongestRun) continue;
        }
        // The copy after a run that took the start past its limit is only
        // checked, so that the start stays within 399 bytes.
        if (!copy(st, in, out, count, count < limit)) {
            st.bad = true;
            break;
        }
    }
    return count;
}
