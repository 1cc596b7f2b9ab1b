// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the start of a member of the older methods the bundled
// archiver extracts: LHarc's -lh1-, LArc's -lzs- and -lz5-, PMarc's -pm1-
// and -pm2- (-lz4- and -pm0- are stored, as -lh0-). Each decoder writes
// the member's bytes into out from 0 while fewer than limit have come out,
// completing the last command (at most 255 bytes past limit), and returns
// how many it wrote; the end of the member's data ends it early.
#pragma once
#include <cstdint>

#include "lzh/member_stream.h"

constexpr int Lh1Symbols = 314;               // 256 literals, match lengths 3-60
constexpr int Lh1Nodes = 2 * Lh1Symbols - 1;
constexpr int PmRecentCount = 256;
constexpr int Pm2MaxCodes = 31;
constexpr int Pm2MaxOffsetCodes = 8;

// A prefix code given by its code lengths, decoded canonically: codes of
// one length are consecutive and in symbol order, shorter codes first.
constexpr int LongestCode = 32;   // a tree of 65 elements (-pm2-) holds no longer one
struct CanonicalCode {
    uint8_t count[LongestCode + 1];    // codes of each length
    uint8_t symbols[Pm2MaxCodes];      // symbols by code order
    uint8_t maxLength;
    int8_t single;                     // >= 0: every code is this symbol, taking no bits
};

// What the decoders keep between codes (the decoder's own, about 5 KB).
struct MethodState {
    // -lh1-: the adaptive Huffman tree. Nodes are kept in order of weight;
    // child[n] >= Lh1Nodes marks a leaf of symbol child[n] - Lh1Nodes, else
    // child[n] and child[n] + 1 are the nodes of bits 0 and 1.
    uint16_t weight[Lh1Nodes + 1];
    uint16_t child[Lh1Nodes];
    uint16_t parent[Lh1Nodes + Lh1Symbols];   // of nodes, then of leaves
    // -pm1-, -pm2-: byte values, the most recently written first.
    uint8_t recent[PmRecentCount];
    // -pm2-: the command code and the offset length code.
    CanonicalCode commandCode;
    CanonicalCode offsetCode;
    bool offsetCodeSent;
    // -pm1-: which of its fixed codes sends the literal ranges.
    uint8_t literalTree;
    // Set when the data holds a code or a copy that no encoder makes; the
    // member then gives nothing more.
    bool bad;
};

using StartDecoder = int (*)(MethodState& st, MemberStream& in, uint8_t* out, int limit);
int decodeLh1Start(MethodState& st, MemberStream& in, uint8_t* out, int limit);
int decodeLzsStart(MethodState& st, MemberStream& in, uint8_t* out, int limit);
int decodeLz5Start(MethodState& st, MemberStream& in, uint8_t* out, int limit);
int decodePm1Start(MethodState& st, MemberStream& in, uint8_t* out, int limit);
int decodePm2Start(MethodState& st, MemberStream& in, uint8_t* out, int limit);

// The decoder of a method identifier (5 bytes); nullptr for the stored
// methods and any other. Sets *zeroPastEnd for a method whose data reads
// as 00h past its end.
StartDecoder startDecoderFor(const uint8_t* method, bool* zeroPastEnd);
// The stored methods: -lh0-, -lz4-, -pm0-.
bool isStoredMethod(const uint8_t* method);

// The PMarc methods send a literal as its place in st.recent, which every
// byte written moves to the front. startRecent sets the list's start:
// 20h-7Fh, 00h-1Fh, A0h-DFh, 80h-9Fh, E0h-FFh.
void startRecent(MethodState& st);
void noteRecent(MethodState& st, uint8_t b);
