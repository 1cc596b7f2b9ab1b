// SPDX-License-Identifier: GPL-3.0-or-later
// -pm2- (PMarc 2): LZ77 on an 8 KB dictionary of blanks, with Huffman
// codes sent at the start. The stream: one unused bit; the command code;
// the offset code when the command code has 10 codes or more. Commands
// 0-7 are literals, sent as a place in the recent list; 8-28 are copies.
// The codes are sent again after 1 KB and later, past any member's start.
#include "decoders/methods.h"

namespace {

constexpr int CommandTreeSize = 65;   // room the reference decoder gives each code's tree
constexpr int OffsetTreeSize = 17;
constexpr int OffsetCodesAtStart = 5;

struct Range {
    uint16_t base;
    uint8_t bits;
};
// Literal commands 0-7: places base to base + 2^bits - 1 in the recent list.
constexpr Range LiteralRanges[] = {{0, 3}, {8, 3}, {16, 4}, {32, 5}, {64, 5}, {96, 5}, {128, 6}, {192, 6}};
// Copy commands 23-28 (after 8-22, lengths 2-16): longer lengths.
constexpr Range LongLengths[] = {{17, 3}, {25, 3}, {33, 5}, {65, 6}, {129, 7}, {256, 0}};
constexpr int LongLengthCommand = 8 + 15;
constexpr int LastCommand = LongLengthCommand + 5;   // 256 bytes at offset 0

// Fills code from lengths[0..n). False when the lengths overfill the code
// or need a deeper tree than treeSize elements allow (the reference
// decoder then builds a different code); an incomplete code is kept, and
// its missing codes are refused when met.
bool buildCode(CanonicalCode& code, const uint8_t* lengths, int n, int treeSize) {
    code = CanonicalCode{};
    code.single = -1;
    for (int i = 0; i < n; i++) {
        if (lengths[i] > LongestCode) return false;
        code.count[lengths[i]]++;
        if (lengths[i] > code.maxLength) code.maxLength = lengths[i];
    }
    int k = 0;
    for (int len = 1; len <= code.maxLength; len++)
        for (int i = 0; i < n; i++)
            if (lengths[i] == len) code.symbols[k++] = uint8_t(i);
    // The tree has a node for every code of each length that is not a
    // symbol's: one open code at the root, two for each at the next length.
    int open = 1, elements = 1;
    for (int len = 1; len <= (code.maxLength ? code.maxLength : 1); len++) {
        elements += 2 * open;
        open = 2 * open - code.count[len];
        if (elements > treeSize || open < 0) return false;
    }
    return true;
}

// The next symbol of code; -1 at the end of the data, -2 for a missing code.
// While the longest code's bits are there, they are looked at together.
int readSymbol(const CanonicalCode& code, MemberStream& in) {
    if (code.single >= 0) return code.single;
    int ahead = code.maxLength <= 24 ? peekBits(in, code.maxLength) : -1;
    if (ahead >= 0) {
        int first = 0, index = 0;
        for (int len = 1; len <= code.maxLength; len++) {
            int value = ahead >> (code.maxLength - len);
            if (value - first < code.count[len]) {
                takeBits(in, len);
                return code.symbols[index + value - first];
            }
            index += code.count[len];
            first = (first + code.count[len]) << 1;
        }
        return -2;
    }
    int64_t value = 0, first = 0;
    int index = 0;
    for (int len = 1; len <= code.maxLength; len++) {
        int bit = takeBits(in, 1);
        if (bit < 0) return -1;
        value |= bit;
        if (value - first < code.count[len]) return code.symbols[index + int(value - first)];
        index += code.count[len];
        first = (first + code.count[len]) << 1;
        value <<= 1;
    }
    return -2;
}

// The command code: 5 bits of count, 3 of the shortest length (0: one
// symbol, count - 1, taking no bits), 3 of field width, then each length
// as shortest + field - 1 (field 0: unused). 0 done, -1 end of data, -2 bad.
int readCommandCode(MethodState& st, MemberStream& in) {
    int n = takeBits(in, 5);
    int shortest = n < 0 ? -1 : takeBits(in, 3);
    if (shortest < 0) return -1;
    st.offsetCodeSent = n >= 10 && !(n == 29 && shortest == 0);
    if (shortest == 0) {
        if (n == 0) return -2;
        st.commandCode = CanonicalCode{};
        st.commandCode.single = int8_t(n - 1);
        return 0;
    }
    int width = takeBits(in, 3);
    if (width < 0) return -1;
    uint8_t lengths[Pm2MaxCodes];
    for (int i = 0; i < n; i++) {
        int field = takeBits(in, width);
        if (field < 0) return -1;
        lengths[i] = uint8_t(field == 0 ? 0 : shortest + field - 1);
    }
    return buildCode(st.commandCode, lengths, n, CommandTreeSize) ? 0 : -2;
}

// The offset code: a 3-bit length for each of count symbols; a single
// symbol with a length takes no bits.
int readOffsetCode(MethodState& st, MemberStream& in, int count) {
    uint8_t lengths[Pm2MaxOffsetCodes];
    int used = 0, last = 0;
    for (int i = 0; i < count; i++) {
        int len = takeBits(in, 3);
        if (len < 0) return -1;
        lengths[i] = uint8_t(len);
        if (len) used++, last = i;
    }
    if (used == 1) {
        st.offsetCode = CanonicalCode{};
        st.offsetCode.single = int8_t(last);
        return 0;
    }
    return buildCode(st.offsetCode, lengths, count, OffsetTreeSize) ? 0 : -2;
}

// n bits added to base; -1 at the end of the data.
int readRange(MemberStream& in, Range r) {
    int x = takeBits(in, r.bits);
    return x < 0 ? -1 : r.base + x;
}

// How far back a copy of command c starts (0 = the last byte): 6 bits for
// a copy of 2; else the offset code gives a bit count (0: 6 bits; v: 2^(v+5)
// plus v + 5 bits). The 256-byte copy repeats from offset 0.
int readCopyOffset(MethodState& st, MemberStream& in, int command) {
    if (command == LastCommand) return 0;
    int v = 0;
    if (command != 8 && st.offsetCodeSent) {
        v = readSymbol(st.offsetCode, in);
        if (v < 0) return v;
    }
    if (v == 0) return readRange(in, {0, 6});
    int bits = v + 5;
    return readRange(in, {uint16_t(1 << bits), uint8_t(bits)});
}

void emit(MethodState& st, uint8_t* out, int& count, uint8_t b) {
    out[count++] = b;
    noteRecent(st, b);
}

}  // namespace

int decodePm2Start(MethodState& st, MemberStream& in, uint8_t* out, int limit) {
    static_assert(399 < 1024, "the start ends before the codes are sent again");
    startRecent(st);
    int r = takeBits(in, 1) < 0 ? -1 : readCommandCode(st, in);
    if (r == 0 && st.offsetCodeSent) r = readOffsetCode(st, in, OffsetCodesAtStart);
    if (r != 0) {
        st.bad = r == -2;
        return 0;
    }
    int count = 0;
    while (count < limit) {
        int command = readSymbol(st.commandCode, in);
        if (command < 0 || command > LastCommand) {
            st.bad = command != -1;
            break;
        }
        if (command < 8) {
            int place = readRange(in, LiteralRanges[command]);
            if (place < 0) break;
            emit(st, out, count, st.recent[place]);
            continue;
        }
        int length = command < LongLengthCommand ? command - 8 + 2 : readRange(in, LongLengths[command - LongLengthCommand]);
        int offset = length < 0 ? -1 : readCopyOffset(st, in, command);
        if (offset < 0) {
            st.bad = offset == -2;
            break;
        }
        for (int from = count - 1 - offset, i = 0; i < length; i++, from++)
            emit(st, out, count, from >= 0 ? out[from] : uint8_t(' '));
    }
    return count;
}
