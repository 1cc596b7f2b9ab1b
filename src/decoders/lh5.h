// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the start of a member: 144 to 399 bytes (codes are taken while
// fewer than 144 bytes have come out; a match under way is completed).
// -lh4- to -lh7- and -lhx- here, the older methods in methods.h, the stored ones as
// they are.
#pragma once
#include <cstdint>

#include "decoders/bitreader.h"
#include "decoders/huffman.h"
#include "lzh/lzh.h"
#include "decoders/methods.h"

constexpr int DictSize = 8192;
constexpr int SymCount = 510;         // 0-255 literals, 256-509 match lengths 3-256
constexpr int CodeLenCount = 19;
// The first-level tables: a member's start reads a hundred codes or so, so
// filling a table costs more than finding the rarer long codes by length.
constexpr int SymTableBits = 7;
constexpr int AuxTableBits = 5;

// The state of one member's decoding; the decoder's own (about 20 KB).
// No field needs clearing between members.
struct MemberDecoder {
    BitReader bits;
    uint8_t ringBuf[DictSize];
    uint16_t blockSize;
    CodeLengths lengths;      // of the code being read
    HuffmanCode symCode;
    uint16_t symTable[1 << SymTableBits];
    HuffmanCode auxCode;      // the code-length code, then the position code
    uint16_t auxTable[1 << AuxTableBits];
    uint32_t outCount;
    uint32_t outLimit;
    uint16_t loc;
    int16_t lastResult;
    int readPos;
    uint8_t posCount;        // position codes of the member's method
    uint8_t posCountBits;
    // Set when the stream holds a count, length or code that no encoder
    // makes; the member then gives nothing more.
    bool badStream;
    // The older methods: their input and state.
    MemberStream stream;
    MethodState older;
};

// Starts the member walk.member at its data. 0 ready, 1 a
// method not read (not one the bundled archiver extracts), or cannot seek.
int startMemberDecode(MemberDecoder& d, ArchiveWalk& walk);
// The next decoded byte (0-255), or -1 when the start has been given out or
// the stream is bad; after the first -1, -1 until the next start.
int nextDecodedByte(MemberDecoder& d);
// Up to size further bytes of the decoded start into out; the number
// given, less than size only when the start has been given out or the
// stream is bad (nextDecodedByte then gives -1).
int takeDecoded(MemberDecoder& d, uint8_t* out, int size);
// The start of walk.member: up to size bytes of its
// decoded data into out, zero-filled past what the member gives. 0 done,
// 1 the member cannot be decoded (as startMemberDecode).
int decodeMemberStart(MemberDecoder& d, ArchiveWalk& walk, uint8_t* out, int size);
