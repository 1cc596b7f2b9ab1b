// Decoding the start of an -lh5- member: 144 to 399 bytes (codes are taken
// while fewer than 144 bytes have come out; a match under way is completed).
#pragma once

// Starts the member of headerBuf at memberDataPos. 0 ready, 1 not -lh5- or
// cannot seek.
int startMemberDecode();
// The next decoded byte (0-255), or -1 when the start has been given out or
// the stream is bad; after the first -1, -1 until the next start.
int nextDecodedByte();
