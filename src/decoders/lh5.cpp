// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder loop of -lh4- to -lh7-: LZSS with static Huffman codes sent
// block by block. Decodes only the start of a member: codes are
// taken while fewer than outLimit bytes have come out, so a match under way
// is completed (144 to 399 bytes).
#include "decoders/lh5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "lzh/lzh_header.h"

namespace {

constexpr int LengthOffset = 253;
constexpr int SymCountBits = 9;
constexpr int CodeLenCountBits = 5;
constexpr int CodeLenSpecial = 3;     // after this many lengths, 2 bits of zero run
// The static-Huffman methods differ only in the position code: one code
// per bit length of the distances their dictionary allows.
struct PositionCode {
    char method[6];
    uint8_t count;
    uint8_t countBits;
};
// -lhx- (UNLHA32's) is -lh7- with a dictionary of 512 KB: 20 position codes.
constexpr PositionCode PositionCodes[] = {
    {"-lh4-", 13, 4}, {"-lh5-", 14, 4}, {"-lh6-", 16, 5}, {"-lh7-", 17, 5}, {"-lhx-", 20, 5}};

// The position code of a method identifier (5 bytes), nullptr when it is
// no static-Huffman method: its byte 3 picks the entry, which must match it.
const PositionCode* positionCodeOf(const uint8_t* method) {
    unsigned i = method[3] == 'x' ? 4 : unsigned(method[3] - '4');
    if (i >= std::size(PositionCodes)) return nullptr;
    const char* m = PositionCodes[i].method;
    bool same = memcmp(method, m, 5) == 0;
    return same ? &PositionCodes[i] : nullptr;
}
static_assert(SymCount <= 512, "a table entry holds a symbol in 9 bits");
constexpr uint32_t OutputLimit = 144;

// The next symbol of a code built by makeTable, its bits dropped.
[[gnu::always_inline]] inline int readSymbol(BitReader& bits, const uint16_t* table, int tableBits, const HuffmanCode& code) {
    uint16_t entry = table[bits.bitBuf >> (16 - tableBits)];
    if (entry != LongCode) {
        dropBits(bits, entryLength(entry));
        return entrySymbol(entry);
    }
    int length = 0;
    int symbol = longCodeSymbol(code, bits.bitBuf, tableBits, &length);
    dropBits(bits, length);
    return symbol;
}

// The count of a list of nn code lengths, in nbit bits. A count of 0 is
// followed by the one symbol that every code then is, taking no bits: table
// is set for it and 0 is returned. A count over nn is a bad stream.
int readLengthCount(MemberDecoder& d, int nn, int nbit, uint16_t* table, int tableSize) {
    int n = getBits(d.bits, nbit);
    if (n == 0) {
        int c = getBits(d.bits, nbit);
        if (c >= nn) {
            d.badStream = true;
            return 0;
        }
        fillEntries(table, uint32_t(tableSize), codeEntry(c, 0));
    } else if (n > nn) {
        d.badStream = true;
    }
    return n;
}

// Lengths of the code-length code (nn 19, nbit 5, special 3) or of the
// position code (nn 14, nbit 4, no special), and auxTable from them. A
// length is 3 bits; 7 goes on in unary, one more for each further 1 bit.
void readAuxLengths(MemberDecoder& d, int nn, int nbit, int special) {
    int n = readLengthCount(d, nn, nbit, d.auxTable, 1 << AuxTableBits);
    if (n == 0 || d.badStream) return;
    clearLengths(d.lengths);
    for (int i = 0; i < n; i++) {
        int c = d.bits.bitBuf >> 13;
        if (c == 7) c += std::countl_one(uint16_t(d.bits.bitBuf << 3));
        if (c > MaxCodeLength) {
            d.badStream = true;
            return;
        }
        dropBits(d.bits, c < 7 ? 3 : c - 3);
        if (c != 0 && !addLength(d.lengths, i, c)) {
            d.badStream = true;
            return;
        }
        if (i + 1 == special) i += getBits(d.bits, 2);
    }
    if (makeTable(d.auxCode, d.lengths, AuxTableBits, d.auxTable) != 0) d.badStream = true;
}

// Lengths of the literal/length code, coded with the code-length code:
// 0 one unused symbol, 1 and 2 runs of them, 3-18 lengths 1-16.
void readSymLengths(MemberDecoder& d) {
    int n = readLengthCount(d, SymCount, SymCountBits, d.symTable, 1 << SymTableBits);
    if (n == 0 || d.badStream) return;
    clearLengths(d.lengths);
    int i = 0;
    while (i < n) {
        int c = readSymbol(d.bits, d.auxTable, AuxTableBits, d.auxCode);
        if (c >= 3) {
            if (!addLength(d.lengths, i++, c - 2)) {
                d.badStream = true;
                return;
            }
            continue;
        }
        i += c == 0 ? 1 : c == 1 ? getBits(d.bits, 4) + 3 : getBits(d.bits, 9) + 20;
    }
    if (i > SymCount) {
        d.badStream = true;
        return;
    }
    if (makeTable(d.symCode, d.lengths, SymTableBits, d.symTable) != 0) d.badStream = true;
}

int nextSymbol(MemberDecoder& d) {
    if (d.blockSize == 0) {
        d.blockSize = getBits(d.bits, 16);
        readAuxLengths(d, CodeLenCount, CodeLenCountBits, CodeLenSpecial);
        if (!d.badStream) readSymLengths(d);
        if (!d.badStream) readAuxLengths(d, d.posCount, d.posCountBits, -1);
        if (d.badStream) return 0;
    }
    d.blockSize--;
    return readSymbol(d.bits, d.symTable, SymTableBits, d.symCode);
}

int nextDistance(MemberDecoder& d) {
    int j = readSymbol(d.bits, d.auxTable, AuxTableBits, d.auxCode);
    if (j == 0) return 0;
    // -lhx-'s farthest distances have up to 19 bits after the code: taken
    // 16 at most at a time.
    int extra = j - 1, high = 0;
    if (extra > 16) {
        high = getBits(d.bits, extra - 16) << 16;
        extra = 16;
    }
    return (1 << (j - 1)) + (high | getBits(d.bits, extra));
}

// Copies a match of length bytes from from to to (from < to): byte by
// byte, each copied byte may be copied again. A distance of 1 repeats one
// byte; any other is copied a whole distance at a time, the distance
// doubling.
void copyMatch(uint8_t* to, const uint8_t* from, int length) {
    size_t distance = size_t(to - from);
    if (distance == 1) {
        memset(to, *from, size_t(length));
        return;
    }
    while (length > 0) {
        size_t n = std::min(distance, size_t(length));
        memcpy(to, from, n);
        to += n;
        length -= int(n);
        distance += n;
    }
}

// One decoding step: fills ringBuf from 0, loc counting the bytes. 1, or
// -1 when the limit was already reached or the stream is bad (the bytes
// decoded before the fault are still handed out). A match reaching before
// the first byte copies blanks for the bytes before it, as from a
// dictionary that starts as blanks.
int decodeStep(MemberDecoder& d) {
    d.loc = 0;
    if (d.outCount >= d.outLimit || d.badStream) return -1;
    while (d.outCount < d.outLimit) {
        int c = nextSymbol(d);
        if (d.badStream) return -1;
        if (c <= 255) {
            d.ringBuf[d.loc++] = uint8_t(c);
            d.outCount++;
            continue;
        }
        int length = c - LengthOffset;
        int from = d.loc - nextDistance(d) - 1;
        d.outCount += uint32_t(length);
        if (from < 0) {
            int blanks = std::min(length, -from);
            memset(d.ringBuf + d.loc, ' ', size_t(blanks));
            d.loc = uint16_t(d.loc + blanks);
            length -= blanks;
            from = 0;
        }
        copyMatch(d.ringBuf + d.loc, d.ringBuf + from, length);
        d.loc = uint16_t(d.loc + length);
    }
    return 1;
}

}  // namespace

int startMemberDecode(MemberDecoder& d, ArchiveWalk& walk) {
    const MemberHeader& member = walk.member;
    const uint8_t* method = member.method;
    const PositionCode* code = positionCodeOf(method);
    bool stored = code == nullptr && isStoredMethod(method);
    bool zeroPastEnd = false;
    StartDecoder older = stored || code ? nullptr : startDecoderFor(method, &zeroPastEnd);
    if (!stored && code == nullptr && older == nullptr) return 1;
    if (code != nullptr) {
        d.posCount = code->count;
        d.posCountBits = code->countBits;
    }
    // A member shorter than the start ends with its last code: bits past
    // its data belong to what follows it.
    d.outLimit = std::min(OutputLimit, member.size);
    if (!walk.streamAtData && walk.archiveFile->seek(member.dataStart) != 0) return 1;
    walk.streamAtData = false;
    if (older) {
        // The older decoders give the whole start at once, as one run.
        uint32_t length = uint32_t(std::min<uint64_t>(member.packedSize, 0xFFFFFFFFu));
        startStream(d.stream, walk.archiveFile, length, zeroPastEnd);
        d.older.bad = false;
        d.loc = uint16_t(older(d.older, d.stream, d.ringBuf, int(OutputLimit)));
        d.outCount = d.loc;
        d.readPos = 0;
        d.lastResult = -1;
        d.badStream = d.older.bad;
        return 0;
    }
    if (stored) {
        // The start of a stored member is its data as it is, given out from
        // the ring as one decoded run that is also the last.
        uint32_t n = uint32_t(std::min<uint64_t>({OutputLimit, member.size, member.packedSize}));
        d.loc = uint16_t(walk.archiveFile->read(d.ringBuf, n));
        d.outCount = d.loc;
        d.readPos = 0;
        d.lastResult = -1;
        d.badStream = false;
        return 0;
    }
    startBits(d.bits, walk.archiveFile);
    d.blockSize = 0;
    d.badStream = false;
    d.outCount = 0;
    d.loc = 0;
    d.lastResult = 0;
    d.readPos = 0;
    return 0;
}

namespace {

// false when the start has been given out or the stream is bad; else the
// ring holds loc bytes from readPos not yet given out.
bool haveDecoded(MemberDecoder& d) {
    while (d.loc == 0) {
        if (d.lastResult == -1) return false;
        d.lastResult = int16_t(decodeStep(d));
        d.readPos = 0;
    }
    return true;
}

}  // namespace

int nextDecodedByte(MemberDecoder& d) {
    if (!haveDecoded(d)) return -1;
    d.loc--;
    return d.ringBuf[d.readPos++];
}

int takeDecoded(MemberDecoder& d, uint8_t* out, int size) {
    int n = 0;
    while (n < size && haveDecoded(d)) {
        int run = std::min(size - n, int(d.loc));
        memcpy(out + n, d.ringBuf + d.readPos, size_t(run));
        n += run;
        d.readPos += run;
        d.loc = uint16_t(d.loc - run);
    }
    return n;
}

int decodeMemberStart(MemberDecoder& d, ArchiveWalk& walk, uint8_t* out, int size) {
    if (startMemberDecode(d, walk) != 0) return 1;
    int n = takeDecoded(d, out, size);
    memset(out + n, 0, size_t(size - n));
    return 0;
}
