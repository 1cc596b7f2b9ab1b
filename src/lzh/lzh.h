// SPDX-License-Identifier: GPL-3.0-or-later
// Walking the members of an LZH archive: where each header is, and where
// the archive ends. Each header is read by the one reader (lzh_header.h).
#pragma once
#include <cstdint>

#include "lzh/lzh_header.h"
#include "lzh/lzh_input.h"

// Why readMemberHeader gave no further member.
enum WalkStop : uint8_t {
    // The end: no header found at all, the end of the file, the end mark
    // 00h, or bytes after the last member that hold no member (padding of
    // 1Ah or 00h, a program's tail).
    WalkAtEnd,
    // A header that fails its check (cut short, a checksum or CRC that does
    // not match, no name, a level not read), a member whose data runs past
    // the end of the file, or bytes that are no header where one should be
    // with a member after them.
    WalkDamaged,
    WalkUnreadable,   // the input could not seek
};

constexpr int WalkProblemSize = 128;

// The state of one walk over an archive: start it with the archive's input
// and scanPos 0.
struct ArchiveWalk {
    ArchiveInput* archiveFile = nullptr;
    uint64_t scanPos = 0;          // where the next header is, or its search begins
    bool firstFound = false;       // the first header was found: the rest follow it
    // True while the input stands at member.dataStart, as readMemberHeader
    // leaves it; the decoder then starts without a seek.
    bool streamAtData = false;
    int members = 0;               // members given so far
    MemberHeader member;           // the current member
    WalkStop stopped = WalkAtEnd;  // set when readMemberHeader gives nullptr
    // When stopped is WalkDamaged: where and why (for messages, in English);
    // cutShort when it is the last member, which runs past the end of the file.
    uint64_t stopPos = 0;
    char problem[WalkProblemSize] = "";
    bool cutShort = false;
    HeaderScratch scratch;
};

// The first header is searched for from scanPos as the bundled archiver's
// reader searches past a program stub: within the first 64 KB. Every later
// header stands where the member before it ends. nameOut: MemberNameSize
// bytes; gets member.fileName. Returns nameOut, or nullptr when there is
// no further member (walk.stopped says why).
char* readMemberHeader(ArchiveWalk& walk, char* nameOut);
// Whether the current member's data runs past the end of the archive. The
// input stays where it stands.
bool memberCutShort(ArchiveWalk& walk);
