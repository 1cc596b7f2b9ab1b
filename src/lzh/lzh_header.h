// SPDX-License-Identifier: GPL-3.0-or-later
// LZH member headers: the layout every level shares, the one reader of a
// header of any level (the archive view, --list and every command of the
// bundled archiver read members through it), and writing level 1 as the
// MS-DOS archiver does. Numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lzh/lzh_input.h"

// Base header offsets. Levels 0 and 1: byte 0 is S, the base header is
// S + 2 bytes, byte 1 its checksum. Level 2: bytes 0-1 are the size of the
// whole header. Level 3: bytes 0-1 are 4 (the width of its sizes), the
// size of the whole header at 24.
constexpr int HdrMethod = 2;          // 5 bytes: "-lh5-"
constexpr int HdrPackedSize = 7;
constexpr int HdrOriginalSize = 11;
constexpr int HdrTime = 15;           // DOS time, then date at 17; levels 2 and 3: a Unix time
constexpr int HdrDate = 17;
constexpr int HdrAttrib = 19;
constexpr int HdrLevel = 20;
constexpr int HdrNameLength = 21;     // levels 0 and 1: N, then N bytes of name
constexpr int HdrName = 22;
constexpr int Level2BaseSize = 26;    // level 2: base header up to the first extended size
constexpr int Level3BaseSize = 32;    // level 3: the same, its sizes 4 bytes wide

// Extended header types; each extended header is: type, data, the size of
// the next one (0 ends the chain), its own size counting all three.
constexpr uint8_t ExtCommon = 0x00;     // the header's CRC-16
constexpr uint8_t ExtFileName = 0x01;
constexpr uint8_t ExtDirName = 0x02;    // components separated by FFh
constexpr uint8_t ExtDosAttrib = 0x40;
constexpr uint8_t ExtSizes64 = 0x42;    // packed, then original size, 8 bytes each
// LH/2 (OS/2) gives the member that holds a file's extended attributes,
// stored as EAS\<name>, this header naming the file.
constexpr uint8_t ExtAttributesOf = 0x4F;
constexpr uint8_t ExtUnixMode = 0x50;
constexpr uint8_t ExtUnixTime = 0x54;   // 4 bytes: seconds since 1970, UTC
constexpr uint8_t OsOs9_68k = 'K';      // LHA for OS-9/68k

inline uint16_t lzhGet16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t lzhGet32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The checksum of a level-0 or level-1 base header: the low 8 bits of the
// sum of its bytes 2 to S + 1 (S = byte 0).
uint8_t baseHeaderChecksum(const uint8_t* header);

constexpr int MemberNameSize = 256;    // 255 bytes of file name and a NUL
constexpr int MemberPathSize = 1024;   // 1023 bytes of stored path and a NUL
constexpr size_t StoredPartRoom = 1024;  // bytes kept of a stored name or folder

// What a member header says, every level alike.
struct MemberHeader {
    uint64_t start;            // the header's first byte
    uint64_t dataStart;        // the compressed data, right after the header
    uint64_t packedSize;       // bytes of compressed data
    uint64_t originalSize;     // the data's size once decoded
    uint32_t size;             // originalSize, held below 4 GB
    uint8_t method[5];         // "-lh5-"
    uint8_t level;
    uint8_t os;                // the creating system ('M', 'U', 'm' ...); 0 when none is stated
    // The stamp as DOS packed local time: the Unix time where the header
    // carries one, else the DOS fields.
    uint16_t time;
    uint16_t date;
    bool hasUnixTime;
    uint32_t unixTime;         // seconds since 1970, UTC
    uint8_t attrib;            // MS-DOS attribute (levels 2 and 3: extended header 40h, else 20h)
    bool hasCrc;
    uint16_t crc;              // CRC-16 of the decoded data
    bool hasUnixMode;
    uint16_t unixMode;         // extended header 50h, or a level-0 Unix area
    // OS/2 extended attributes, not a file: a member stored as EAS\<name>
    // with extended header 4Fh, or one with the folder attribute that holds
    // data (the attributes of the folder of its name).
    bool extendedAttributes;
    // The stored path: components joined by "/", a leading "/" when it was
    // stored with one, "." components dropped; "" when it does not fit.
    // Separators are "\", "/" and FFh, "\" only where it is no second byte
    // of a Shift-JIS character; in a Unix member's UTF-8 name "\" is no
    // separator. pathCut: the path, or a stored part, was too long to keep.
    char path[MemberPathSize];
    bool pathCut;
    bool utf8Name;             // the name is a Unix member's UTF-8
    // The path's last component (the file name), cut to 255 bytes on a
    // character boundary; nameCut when that cut something.
    char fileName[MemberNameSize];
    bool nameCut;
    uint64_t dataEnd() const { return dataStart + packedSize; }
};

// What reading a header came to.
enum class HeaderRead : uint8_t {
    Member,     // a header that checks: *out holds it
    Damaged,    // cut short, failing its checksum or CRC, of no level read, or without a name
};

// Buffers of one reading, kept by the caller from member to member.
struct HeaderScratch {
    uint8_t name[StoredPartRoom];
    uint8_t dir[StoredPartRoom];
    uint8_t chunk[256];
};

// The header at `at`, whose first 7 bytes (size, checksum or size, and
// the method identifier) the caller has read into first; the input stands
// after them and is left at the member's data. Walks the extended headers
// once, checking the header's checksum (levels 0 and 1) and its CRC
// (extended header 00h, levels 1 to 3). On Damaged, problem (96 bytes)
// says why.
HeaderRead readMemberHeaderAt(ArchiveInput& in, uint64_t at, const uint8_t first[7], MemberHeader* out,
                              HeaderScratch& scratch, char* problem);

// Whether the 5 bytes at m are a method identifier as the archiver's
// reader tells one: "-lh?-", "-lz4-", "-lz5-", "-lzs-", or "-pm?-" but
// "-pms-" (a text in PMarc's self-extracting program).
bool isMethodIdentifier(const uint8_t* m);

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
