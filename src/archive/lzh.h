// Walking the member headers of an LZH archive.
#pragma once
#include <cstdint>
#include "platform/dos.h"

constexpr int HeaderBufSize = 1024;
constexpr int MemberNameSize = 20;   // 19 bytes of name and a NUL

extern DosFile* archiveFile;
extern uint32_t scanPos;
extern uint32_t memberDataPos;
extern uint8_t headerBuf[HeaderBufSize];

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
extern MemberFields memberFields;

// True while the stream stands at memberDataPos, as readMemberHeader leaves
// it (a short read of the header leaves it elsewhere); the decoder then
// starts without a seek.
extern bool streamAtData;

// Searches from scanPos for the next method identifier. 1 when a header was
// found: scanPos is its first byte, headerBuf holds its bytes 0-6 and the
// file stands after them. 0 at the end of the file.
int findNextHeader();
// nameOut: MemberNameSize bytes; the member's file name without any
// directory part, cut to 19 bytes. Returns nameOut, or nullptr when there
// is no further member.
char* readMemberHeader(char* nameOut);
