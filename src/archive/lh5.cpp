// The -lh5- decoder loop: LZSS over an 8 KB dictionary with static Huffman
// codes sent block by block. Decodes only the start of a member: codes are
// taken while fewer than outLimit bytes have come out, so a match under way
// is completed (144 to 399 bytes).
#include "archive/lh5.h"

#include <cstring>

#include "archive/bitreader.h"
#include "archive/huffman.h"
#include "archive/lzh.h"

namespace {

constexpr int DictSize = 8192;
constexpr int DictMask = DictSize - 1;
constexpr int SymCount = 510;         // 0-255 literals, 256-509 match lengths 3-256
constexpr int LengthOffset = 253;
constexpr int SymCountBits = 9;
constexpr int CodeLenCount = 19;
constexpr int CodeLenCountBits = 5;
constexpr int CodeLenSpecial = 3;     // after this many lengths, 2 bits of zero run
constexpr int PosCount = 14;
constexpr int PosCountBits = 4;
constexpr int SymTableBits = 12;
constexpr int AuxTableBits = 8;
constexpr uint32_t OutputLimit = 144;

uint8_t ringBuf[DictSize];
uint16_t blockSize;
uint8_t symLen[SymCount];
uint16_t symTable[1 << SymTableBits];
uint8_t auxLen[CodeLenCount];
uint16_t auxTable[1 << AuxTableBits];
uint32_t outCount;
uint32_t outLimit;
uint16_t loc;
int16_t lastResult;
int readPos;
// Set when the stream holds a count, length or code that no encoder makes;
// the member then gives nothing more.
bool badStream;

// Follows the tree from node j through the bits of bitBuf selected by mask
// until a symbol below nchar; a walk that runs out of bits is a bad stream.
int walkTree(int j, uint16_t mask, int nchar) {
    while (j >= nchar) {
        if (mask == 0) {
            badStream = true;
            return 0;
        }
        j = (bitBuf & mask) ? right[j] : left[j];
        mask >>= 1;
    }
    return j;
}

// The count of a list of nn code lengths, in nbit bits. A count of 0 is
// followed by the one symbol that every code then is, taking no bits: lens
// and table are set for it and 0 is returned. A count over nn is a bad stream.
int readLengthCount(int nn, int nbit, uint8_t* lens, uint16_t* table, int tableSize) {
    int n = getBits(nbit);
    if (n == 0) {
        int c = getBits(nbit);
        if (c >= nn) {
            badStream = true;
            return 0;
        }
        memset(lens, 0, size_t(nn));
        for (int i = 0; i < tableSize; i++) table[i] = uint16_t(c);
    } else if (n > nn) {
        badStream = true;
    }
    return n;
}

// Lengths of the code-length code (nn 19, nbit 5, special 3) or of the
// position code (nn 14, nbit 4, no special), and auxTable from them.
void readAuxLengths(int nn, int nbit, int special) {
    int n = readLengthCount(nn, nbit, auxLen, auxTable, 1 << AuxTableBits);
    if (n == 0 || badStream) return;
    int i = 0;
    while (i < n) {
        int c = bitBuf >> 13;
        if (c == 7) {
            for (uint16_t mask = 1 << 12; bitBuf & mask; mask >>= 1) c++;
        }
        if (c > 16) {
            badStream = true;
            return;
        }
        dropBits(c < 7 ? 3 : c - 3);
        auxLen[i++] = uint8_t(c);
        if (i == special) {
            for (int r = getBits(2); r > 0; r--) auxLen[i++] = 0;
        }
    }
    while (i < nn) auxLen[i++] = 0;
    if (makeTable(nn, auxLen, AuxTableBits, auxTable) != 0) badStream = true;
}

// Lengths of the literal/length code, coded with the code-length code.
void readSymLengths() {
    int n = readLengthCount(SymCount, SymCountBits, symLen, symTable, 1 << SymTableBits);
    if (n == 0 || badStream) return;
    int i = 0;
    while (i < n) {
        int c = walkTree(auxTable[bitBuf >> 8], 0x80, CodeLenCount);
        if (badStream) return;
        dropBits(auxLen[c]);
        if (c >= 3) {
            symLen[i++] = uint8_t(c - 2);
            continue;
        }
        int zeros = c == 0 ? 1 : c == 1 ? getBits(4) + 3 : getBits(9) + 20;
        if (i + zeros > SymCount) {
            badStream = true;
            return;
        }
        while (zeros-- > 0) symLen[i++] = 0;
    }
    while (i < SymCount) symLen[i++] = 0;
    if (makeTable(SymCount, symLen, SymTableBits, symTable) != 0) badStream = true;
}

int nextSymbol() {
    if (blockSize == 0) {
        blockSize = getBits(16);
        readAuxLengths(CodeLenCount, CodeLenCountBits, CodeLenSpecial);
        if (!badStream) readSymLengths();
        if (!badStream) readAuxLengths(PosCount, PosCountBits, -1);
        if (badStream) return 0;
    }
    blockSize--;
    int j = symTable[bitBuf >> (16 - SymTableBits)];
    if (j < SymCount) {
        dropBits(symLen[j]);
        return j;
    }
    dropBits(SymTableBits);
    j = walkTree(j, 0x8000, SymCount);
    if (!badStream) dropBits(symLen[j] - SymTableBits);
    return j;
}

int nextDistance() {
    int j = auxTable[bitBuf >> (16 - AuxTableBits)];
    if (j < PosCount) {
        dropBits(auxLen[j]);
    } else {
        dropBits(AuxTableBits);
        j = walkTree(j, 0x8000, PosCount);
        if (badStream) return 0;
        dropBits(auxLen[j] - AuxTableBits);
    }
    if (j != 0) j = (1 << (j - 1)) + getBits(j - 1);
    return j;
}

// One decoding step: fills ringBuf from 0, loc counting the bytes. 1, or
// -1 when the limit was already reached or the stream is bad (the bytes
// decoded before the fault are still handed out).
int decodeStep() {
    loc = 0;
    if (outCount >= outLimit || badStream) return -1;
    while (outCount < outLimit) {
        int c = nextSymbol();
        if (badStream) return -1;
        if (c <= 255) {
            ringBuf[loc++] = uint8_t(c);
            outCount++;
            continue;
        }
        int length = c - LengthOffset;
        int distance = nextDistance();
        if (badStream) return -1;
        int from = (loc - distance - 1) & DictMask;
        while (length-- > 0) {
            ringBuf[loc++] = ringBuf[from];
            from = (from + 1) & DictMask;
            outCount++;
        }
    }
    return 1;
}

}  // namespace

int startMemberDecode() {
    if (memcmp(headerBuf + 2, "-lh5-", 5) != 0) return 1;
    outLimit = OutputLimit;
    if (!streamAtData && dosFseek(archiveFile, long(memberDataPos), 0) != 0) return 1;
    streamAtData = false;
    memset(ringBuf, ' ', sizeof ringBuf);
    startBits();
    blockSize = 0;
    badStream = false;
    outCount = 0;
    loc = 0;
    lastResult = 0;
    readPos = 0;
    return 0;
}

int nextDecodedByte() {
    while (loc == 0) {
        if (lastResult == -1) return -1;
        lastResult = int16_t(decodeStep());
        readPos = 0;
    }
    loc--;
    return ringBuf[readPos++];
}
