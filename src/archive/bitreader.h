// The -lh5- bit reader: a 16-bit window on the compressed stream of
// archiveFile, most significant bit first. Past the end of the file every
// byte reads as FFh.
#pragma once
#include <cstdint>

extern uint16_t bitBuf;       // the next 16 bits of the stream
extern uint8_t pendingByte;   // the byte being shifted into bitBuf
extern uint8_t bitCount;      // bits left in pendingByte

// bitBuf := the first 16 bits at the stream's current position.
void startBits();
// Shifts n (0-16) bits out of bitBuf, refilling from the stream.
void dropBits(int n);
// The top n (0-16) bits of bitBuf, then dropped.
uint16_t getBits(int n);
