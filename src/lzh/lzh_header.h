// LZH member headers: the layout every level shares, reading a whole
// header of level 0, 1 or 2 from memory, and writing level 1 as the MS-DOS
// archiver does. Numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

// Base header offsets. Levels 0 and 1: byte 0 is S, the base header is
// S + 2 bytes, byte 1 its checksum. Level 2: bytes 0-1 are the size of the
// whole header.
constexpr int HdrMethod = 2;          // 5 bytes: "-lh5-"
constexpr int HdrPackedSize = 7;
constexpr int HdrOriginalSize = 11;
constexpr int HdrTime = 15;           // DOS time, then date at 17; level 2: a Unix time
constexpr int HdrDate = 17;
constexpr int HdrAttrib = 19;
constexpr int HdrLevel = 20;
constexpr int HdrNameLength = 21;     // levels 0 and 1: N, then N bytes of name
constexpr int HdrName = 22;
constexpr int Level2BaseSize = 26;    // level 2: base header up to the first extended size

// Extended header types; each extended header is: type, data, the size of
// the next one (0 ends the chain), its own size counting all three.
constexpr uint8_t ExtFileName = 0x01;
constexpr uint8_t ExtDirName = 0x02;    // components separated by FFh
constexpr uint8_t ExtDosAttrib = 0x40;

constexpr uint8_t ExtUnixTime = 0x54;    // 4 bytes: seconds since 1970, UTC
constexpr uint8_t OsOs9_68k = 'K';       // LHA for OS-9/68k

inline uint16_t lzhGet16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t lzhGet32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The checksum of a level-0 or level-1 base header: the low 8 bits of the
// sum of its bytes 2 to S + 1 (S = byte 0).
uint8_t baseHeaderChecksum(const uint8_t* header);

// The Unix time (UTC) a level-0 or level-1 header carries besides its DOS
// stamp. Level 0: the area after the CRC, when it is at least 12 bytes and
// starts with 'U' or 'K' (LHa for UNIX, LHA for OS-9/68k) and 00h, the time
// at +2; not in a PMarc member, whose area is a comment. Level 1: extended
// header 54h. header holds avail bytes: the base header, then (level 1) the
// extended headers. False when there is none.
bool unixTimeOf(const uint8_t* header, size_t avail, uint32_t* t);

// The size of a whole level-2 header: its first two bytes, which LHA for
// OS-9/68k (system 'K') writes 2 short, leaving out the size field itself.
inline size_t level2HeaderSize(const uint8_t* header) {
    return size_t(header[0] | (header[1] << 8)) + (header[23] == OsOs9_68k ? 2 : 0);
}

// A member header read whole. Pointers lead into the bytes parsed.
struct ParsedMember {
    int level;
    const uint8_t* method;        // 5 bytes
    uint32_t packedSize;          // the header's field as stored
    uint32_t originalSize;
    uint16_t time;                // DOS packed, local time (level 2: from its Unix time)
    uint16_t date;
    uint8_t os;                   // the creating system ('M', 'U', ...); 0 for level 0
    const uint8_t* name;          // the last 01h extended header, else the base header's name
    size_t nameLength;
    const uint8_t* dir;           // the last 02h extended header; nullptr when none
    size_t dirLength;
    size_t headerLength;          // all header bytes, extended headers included
    uint64_t dataLength;          // the compressed data that follows
    char error[48];               // why the header is bad
};
constexpr int HeaderOk = 0;
constexpr int HeaderEnd = 1;      // the end-of-archive byte 00h, or no bytes left
constexpr int HeaderBad = 2;      // out->error says why
// Parses the header at p (avail bytes readable), checking its checksum
// (levels 0, 1) and that every part lies within avail.
int parseMemberHeader(const uint8_t* p, size_t avail, ParsedMember* out);

// A member to write with a level-1 header.
struct Level1Member {
    const char* method;           // "-lh5-" or "-lh0-"
    uint64_t packedSize;          // compressed data only
    uint64_t originalSize;
    uint16_t time;                // DOS packed, local time
    uint16_t date;
    uint8_t attribute;
    const uint8_t* name;          // Shift-JIS file name, in the base header
    size_t nameLength;
    const uint8_t* dir;           // directory components each followed by FFh, in an extended header
    size_t dirLength;             // 0: no directory
    uint16_t crc;                 // CRC-16 of the original data
};
// The most bytes writeLevel1Header can need for a directory of dirLength.
constexpr size_t level1HeaderRoom(size_t dirLength) { return 27 + 230 + 3 + dirLength + 2; }
// Writes the header into out (room bytes); its length, or 0 when the member
// does not fit the format (no name or one of more than 230 bytes, a
// directory of 64 KB or more, sizes of 4 GB or more) or out is too small.
size_t writeLevel1Header(const Level1Member& m, uint8_t* out, size_t room);
