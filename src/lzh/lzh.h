// Walking the member headers of an LZH archive.
#pragma once
#include <cstdint>
#include "lzh/lzh_input.h"

constexpr int HeaderBufSize = 1024;
constexpr int MemberNameSize = 256;  // 255 bytes of name and a NUL
constexpr int MemberPathSize = 512;  // 511 bytes of stored path and a NUL

// The catalogue fields of the current member, the same for every header
// level: level 0 and 1 hold them at fixed offsets of the base header
// (size 11, time 15, date 17, attribute 19); level 2 holds a Unix time at
// 15 and may carry the attribute in extended header 40h.
struct MemberFields {
    uint8_t level;    // header byte 20
    uint32_t size;    // uncompressed size
    uint16_t time;    // DOS packed, local time
    uint16_t date;    // DOS packed, local time
    uint8_t attrib;
};

// Why readMemberHeader gave no further member.
enum WalkStop : uint8_t {
    WalkAtEnd,        // no bytes where a header would start, the end mark 00h, or no header found
    WalkDamaged,      // a header cut short or failing its checksum or CRC, or one the archiver refuses
    WalkUnreadable,   // the input could not seek
};

// The state of one walk over an archive: start it with the archive's input
// and scanPos 0.
struct ArchiveWalk {
    ArchiveInput* archiveFile = nullptr;
    uint32_t scanPos = 0;          // where the next header is, or its search begins
    bool firstFound = false;       // the first header was found: the rest follow it
    uint32_t memberDataPos = 0;    // the current member's compressed data
    uint8_t headerBuf[HeaderBufSize];
    MemberFields memberFields;
    // True while the input stands at memberDataPos, as readMemberHeader
    // leaves it (a short read of the header leaves it elsewhere); the
    // decoder then starts without a seek.
    bool streamAtData = false;
    bool shortRead = false;        // a read of the current header came short
    // The current member's stored directory and name, separators made "/"
    // (a trail byte 5Ch of a Shift-JIS character stays); "" when it does
    // not fit.
    char memberPath[MemberPathSize];
    WalkStop stopped = WalkAtEnd;  // set when readMemberHeader gives nullptr
};

// The first header is searched for from scanPos as the bundled archiver's
// reader searches past a program stub: within the first 64 KB. Every later
// header stands where the member before it ends, as the archiver reads
// them: stray bytes there end the walk (the archiver reaches nothing past
// them). 1 when there is a header: scanPos is its first byte, headerBuf
// holds its bytes 0-6 and the input stands after them. 0 at the end.
int findNextHeader(ArchiveWalk& walk);
// nameOut: MemberNameSize bytes; the member's file name without any
// directory part, cut to 255 bytes; walk.memberPath gets its whole stored
// path. Returns nameOut, or nullptr when there
// is no further member (walk.stopped says why). A header whose extended
// header 00h holds a CRC-16 of the whole header (zeros in its place) that
// does not match ends the walk, as the archiver reads no further.
char* readMemberHeader(ArchiveWalk& walk, char* nameOut);
