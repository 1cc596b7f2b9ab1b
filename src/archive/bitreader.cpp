// Bit reader of the -lh5- decoder (see bitreader.h).
#include "archive/bitreader.h"

#include "archive/lzh.h"

uint16_t bitBuf = 0;
uint8_t pendingByte = 0;
uint8_t bitCount = 0;

void startBits() {
    bitBuf = 0;
    pendingByte = 0;
    bitCount = 0;
    dropBits(16);
}

void dropBits(int n) {
    while (n > bitCount) {
        n -= bitCount;
        bitBuf = uint16_t((bitBuf << bitCount) | (pendingByte >> (8 - bitCount)));
        int c = dosFgetc(archiveFile);
        pendingByte = c < 0 ? 0xFF : uint8_t(c);
        bitCount = 8;
    }
    bitCount = uint8_t(bitCount - n);
    bitBuf = uint16_t((bitBuf << n) | (pendingByte >> (8 - n)));
    pendingByte = uint8_t(pendingByte << n);
}

uint16_t getBits(int n) {
    uint16_t x = uint16_t(bitBuf >> (16 - n));
    dropBits(n);
    return x;
}
