// The decoder loop of -lh4- to -lh7- (the start of a member never reaches
// back past 8 KB): LZSS with static Huffman
// codes sent block by block. Decodes only the start of a member: codes are
// taken while fewer than outLimit bytes have come out, so a match under way
// is completed (144 to 399 bytes).
#include "archive/lh5.h"

#include <algorithm>
#include <cstring>

#include "archive/lzh_header.h"

namespace {

constexpr int DictMask = DictSize - 1;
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
constexpr PositionCode PositionCodes[] = {
    {"-lh4-", 13, 4}, {"-lh5-", 14, 4}, {"-lh6-", 16, 5}, {"-lh7-", 17, 5}};
static_assert(17 <= CodeLenCount, "auxLen holds the position code lengths too");
constexpr uint32_t OutputLimit = 144;

// Follows the tree from node j through the bits of bitBuf selected by
// mask until a symbol below nchar; a walk that runs out of bits is a bad stream.
int walkTree(MemberDecoder& d, int j, uint16_t mask, int nchar) {
    while (j >= nchar) {
        if (mask == 0) {
            d.badStream = true;
            return 0;
        }
        j = (d.bits.bitBuf & mask) ? d.tree.right[j] : d.tree.left[j];
        mask >>= 1;
    }
    return j;
}

// The count of a list of nn code lengths, in nbit bits. A count of 0 is
// followed by the one symbol that every code then is, taking no bits: lens
// and table are set for it and 0 is returned. A count over nn is a bad stream.
int readLengthCount(MemberDecoder& d, int nn, int nbit, uint8_t* lens, uint16_t* table, int tableSize) {
    int n = getBits(d.bits, nbit);
    if (n == 0) {
        int c = getBits(d.bits, nbit);
        if (c >= nn) {
            d.badStream = true;
            return 0;
        }
        memset(lens, 0, size_t(nn));
        fillEntries(table, uint32_t(tableSize), uint16_t(c));
    } else if (n > nn) {
        d.badStream = true;
    }
    return n;
}

// Lengths of the code-length code (nn 19, nbit 5, special 3) or of the
// position code (nn 14, nbit 4, no special), and auxTable from them.
void readAuxLengths(MemberDecoder& d, int nn, int nbit, int special) {
    int n = readLengthCount(d, nn, nbit, d.auxLen, d.auxTable, 1 << AuxTableBits);
    if (n == 0 || d.badStream) return;
    int i = 0;
    while (i < n) {
        int c = d.bits.bitBuf >> 13;
        if (c == 7) {
            for (uint16_t mask = 1 << 12; d.bits.bitBuf & mask; mask >>= 1) c++;
        }
        if (c > 16) {
            d.badStream = true;
            return;
        }
        dropBits(d.bits, c < 7 ? 3 : c - 3);
        d.auxLen[i++] = uint8_t(c);
        if (i == special) {
            int r = getBits(d.bits, 2);
            memset(d.auxLen + i, 0, size_t(r));
            i += r;
        }
    }
    memset(d.auxLen + i, 0, size_t(nn - i));
    if (makeTable(d.tree, nn, d.auxLen, AuxTableBits, d.auxTable) != 0) d.badStream = true;
}

// Lengths of the literal/length code, coded with the code-length code.
void readSymLengths(MemberDecoder& d) {
    int n = readLengthCount(d, SymCount, SymCountBits, d.symLen, d.symTable, 1 << SymTableBits);
    if (n == 0 || d.badStream) return;
    int i = 0;
    while (i < n) {
        int c = walkTree(d, d.auxTable[d.bits.bitBuf >> 8], 0x80, CodeLenCount);
        if (d.badStream) return;
        dropBits(d.bits, d.auxLen[c]);
        if (c >= 3) {
            d.symLen[i++] = uint8_t(c - 2);
            continue;
        }
        int zeros = c == 0 ? 1 : c == 1 ? getBits(d.bits, 4) + 3 : getBits(d.bits, 9) + 20;
        if (i + zeros > SymCount) {
            d.badStream = true;
            return;
        }
        memset(d.symLen + i, 0, size_t(zeros));
        i += zeros;
    }
    memset(d.symLen + i, 0, size_t(SymCount - i));
    if (makeTable(d.tree, SymCount, d.symLen, SymTableBits, d.symTable) != 0) d.badStream = true;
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
    int j = d.symTable[d.bits.bitBuf >> (16 - SymTableBits)];
    if (j < SymCount) {
        dropBits(d.bits, d.symLen[j]);
        return j;
    }
    dropBits(d.bits, SymTableBits);
    j = walkTree(d, j, 0x8000, SymCount);
    if (!d.badStream) dropBits(d.bits, d.symLen[j] - SymTableBits);
    return j;
}

int nextDistance(MemberDecoder& d) {
    int j = d.auxTable[d.bits.bitBuf >> (16 - AuxTableBits)];
    if (j < d.posCount) {
        dropBits(d.bits, d.auxLen[j]);
    } else {
        dropBits(d.bits, AuxTableBits);
        j = walkTree(d, j, 0x8000, d.posCount);
        if (d.badStream) return 0;
        dropBits(d.bits, d.auxLen[j] - AuxTableBits);
    }
    if (j != 0) j = (1 << (j - 1)) + getBits(d.bits, j - 1);
    return j;
}

// One decoding step: fills ringBuf from 0, loc counting the bytes. 1, or
// -1 when the limit was already reached or the stream is bad (the bytes
// decoded before the fault are still handed out).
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
        int distance = nextDistance(d);
        if (d.badStream) return -1;
        int from = (d.loc - distance - 1) & DictMask;
        while (length-- > 0) {
            d.ringBuf[d.loc++] = d.ringBuf[from];
            from = (from + 1) & DictMask;
            d.outCount++;
        }
    }
    return 1;
}

}  // namespace

int startMemberDecode(MemberDecoder& d, ArchiveWalk& walk) {
    const uint8_t* method = walk.headerBuf + HdrMethod;
    bool stored = isStoredMethod(method);
    const PositionCode* code = nullptr;
    for (const PositionCode& c : PositionCodes)
        if (memcmp(method, c.method, 5) == 0) code = &c;
    bool zeroPastEnd = false;
    StartDecoder older = stored || code ? nullptr : startDecoderFor(method, &zeroPastEnd);
    if (!stored && code == nullptr && older == nullptr) return 1;
    if (code != nullptr) {
        d.posCount = code->count;
        d.posCountBits = code->countBits;
    }
    d.outLimit = OutputLimit;
    if (!walk.streamAtData && walk.archiveFile->seek(walk.memberDataPos) != 0) return 1;
    walk.streamAtData = false;
    if (older) {
        // The older decoders give the whole start at once, as one run.
        uint32_t length = walk.scanPos > walk.memberDataPos ? walk.scanPos - walk.memberDataPos : 0;
        startStream(d.stream, walk.archiveFile, length, zeroPastEnd);
        d.older.bad = false;
        d.loc = uint16_t(older(d.older, d.stream, d.ringBuf, int(OutputLimit)));
        d.ringUsed = std::max(d.ringUsed, d.loc);
        d.outCount = d.loc;
        d.readPos = 0;
        d.lastResult = -1;
        d.badStream = d.older.bad;
        return 0;
    }
    if (stored) {
        // The start of a stored member is its data as it is, given out from
        // the ring as one decoded run that is also the last.
        uint32_t n = std::min({OutputLimit, walk.memberFields.size, lzhGet32(walk.headerBuf + HdrPackedSize)});
        d.loc = uint16_t(walk.archiveFile->read(d.ringBuf, n));
        d.ringUsed = std::max(d.ringUsed, d.loc);
        d.outCount = d.loc;
        d.readPos = 0;
        d.lastResult = -1;
        d.badStream = false;
        return 0;
    }
    // A match may reach back before the first byte: the dictionary starts
    // as blanks. Only the bytes an earlier member wrote need blanking again.
    memset(d.ringBuf, ' ', d.ringBlank ? d.ringUsed : sizeof d.ringBuf);
    d.ringBlank = true;
    d.ringUsed = 0;
    startBits(d.bits, walk.archiveFile);
    d.blockSize = 0;
    d.badStream = false;
    d.outCount = 0;
    d.loc = 0;
    d.lastResult = 0;
    d.readPos = 0;
    return 0;
}

int nextDecodedByte(MemberDecoder& d) {
    while (d.loc == 0) {
        if (d.lastResult == -1) return -1;
        d.lastResult = int16_t(decodeStep(d));
        d.ringUsed = std::max(d.ringUsed, d.loc);
        d.readPos = 0;
    }
    d.loc--;
    return d.ringBuf[d.readPos++];
}

int decodeMemberStart(MemberDecoder& d, ArchiveWalk& walk, uint8_t* out, int size) {
    if (startMemberDecode(d, walk) != 0) return 1;
    memset(out, 0, size_t(size));
    for (int n = 0; n < size; n++) {
        int b = nextDecodedByte(d);
        if (b < 0) break;
        out[n] = uint8_t(b);
    }
    return 0;
}
