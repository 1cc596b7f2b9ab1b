// The member header walk: searches for the method identifier, reads the
// base header and its chain of extended headers into headerBuf, and leaves
// the input at the member's compressed data. Each member takes a seek to
// scanPos and one back to the header found; on a DOS stream both stay inside
// its buffer when the member's data is short.
#include "lzh/lzh.h"

#include <algorithm>
#include <cstring>

#include "lzh/crc16.h"
#include "lzh/lzh_header.h"
#include "lzh/lzh_names.h"
#include "platform/sys/dos_time.h"
#include "platform/text/sjis.h"

namespace {

constexpr int PatternEnd = 7;          // offsets 0-6: size bytes and the method identifier
constexpr int BaseReadSize = 21;       // offsets 0-20: everything up to the level byte
constexpr size_t SearchChunk = 128;    // bytes read at a time by the header search

// A position past the member's data, held below 4 GB: a packed size that
// would wrap round must not send the search back to an earlier header.
uint32_t positionAfter(uint32_t from, uint32_t packed) {
    uint64_t next = uint64_t(from) + packed;
    return next > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(next);
}

// Reads count bytes into headerBuf at offset; a short read leaves zeros.
void readInto(ArchiveWalk& walk, int offset, int count) {
    size_t got = walk.archiveFile->read(walk.headerBuf + offset, size_t(count));
    if (got < size_t(count)) {
        memset(walk.headerBuf + offset + got, 0, size_t(count) - got);
        walk.shortRead = true;
    }
}

// Follows the extended headers whose first size lies at offset q. Each one
// is W bytes read to q + 2: type, W - 3 bytes of data, the next size.
// Returns the header's length so far (the offset after the last size), or
// -1 when the chain does not fit in headerBuf.
int readExtendedChain(ArchiveWalk& walk, int q) {
    for (;;) {
        uint16_t w = lzhGet16(walk.headerBuf + q);
        if (w == 0) return q + 2;
        if (q + 2 + w > HeaderBufSize) return -1;
        readInto(walk, q + 2, w);
        q += w;
    }
}

// The data of the first extended header of this type in the chain from q;
// nullptr when there is none.
const uint8_t* findExtended(const uint8_t* headerBuf, int q, uint8_t type, int* length) {
    for (;;) {
        uint16_t w = lzhGet16(headerBuf + q);
        if (w == 0) return nullptr;
        if (w >= 3 && headerBuf[q + 2] == type) {
            *length = w - 3;
            return headerBuf + q + 3;
        }
        q += w;
    }
}

// True unless extended header 00h of the chain from q holds a CRC-16 that
// the header's first length bytes do not give, its own two bytes taken as 0.
bool headerCrcHolds(const uint8_t* headerBuf, int q, size_t length) {
    constexpr uint8_t ExtCommon = 0x00;
    static const uint8_t Zeros[2] = {0, 0};
    int n = 0;
    const uint8_t* crc = findExtended(headerBuf, q, ExtCommon, &n);
    if (crc == nullptr || n < 2 || size_t(crc - headerBuf) + 2 > length) return true;
    size_t at = size_t(crc - headerBuf);
    uint16_t c = crc16Update(crc16Update(0, headerBuf, at), Zeros, 2);
    return crc16Update(c, crc + 2, length - at - 2) == lzhGet16(crc);
}

// A member's file name: the bytes of its last stored component, cut to
// 255 on a character boundary.
void copyFileName(const uint8_t* part, int length, char* nameOut) {
    int n = length;
    if (n > MemberNameSize - 1) {
        n = 0;
        while (n < length) {
            int width = sjisCharLength(part + n, size_t(length - n));
            if (n + width > MemberNameSize - 1) break;
            n += width;
        }
    }
    if (n > 0) memcpy(nameOut, part, size_t(n));
    nameOut[n] = '\0';
}

// Appends the stored bytes (separators "\", "/" and FFh; a Shift-JIS trail
// byte 5Ch is no separator) to walk.memberPath from offset *used, each
// separator as "/", while they fit; *fits is cleared when they do not.
// Returns the offset of their last component, going on to find it after
// the path is full only when toTheEnd.
size_t appendStoredPath(ArchiveWalk& walk, size_t* used, bool* fits, const uint8_t* bytes, size_t length,
                        bool toTheEnd) {
    size_t last = 0;
    for (size_t i = 0; i < length; i++) {
        if (*fits && *used + 2 >= size_t(MemberPathSize)) *fits = false;
        if (!*fits && !toTheEnd) break;
        size_t end = storedComponentEnd(bytes, length, i, false);
        if (end == i) {
            if (*fits) walk.memberPath[(*used)++] = '/';
            last = i + 1;
            continue;
        }
        if (*fits && *used + (end - i) + 1 > size_t(MemberPathSize)) *fits = false;
        if (*fits) {
            memcpy(walk.memberPath + *used, bytes + i, end - i);
            *used += end - i;
        }
        i = end - 1;
    }
    return last;
}

// walk.memberPath from the directory extended header (may be absent) and
// the name as stored ("" when it does not fit), and nameOut the name's
// file name part, both from one pass over the name.
void storeNameAndPath(ArchiveWalk& walk, const uint8_t* dir, int dirLength, const uint8_t* name, int nameLength,
                      char* nameOut) {
    size_t used = 0;
    bool fits = true;
    if (dir != nullptr) appendStoredPath(walk, &used, &fits, dir, size_t(dirLength), false);
    if (fits && used > 0 && walk.memberPath[used - 1] != '/') {
        fits = used + 1 < size_t(MemberPathSize);
        if (fits) walk.memberPath[used++] = '/';
    }
    size_t length = name ? size_t(nameLength) : 0;
    size_t last = appendStoredPath(walk, &used, &fits, name, length, true);
    walk.memberPath[fits && used < size_t(MemberPathSize) ? used : 0] = '\0';
    copyFileName(name + last, int(length - last), nameOut);
}

// A header with neither a name nor a folder, which the archiver's reader
// refuses (LHa for UNIX writes level-0 folder entries so): it reaches
// nothing from there on, nor does the walk.
bool unnamed(int nameLength, const uint8_t* dir) { return nameLength <= 0 && dir == nullptr; }

// What reading one header came to: a member, one passed over (its chain
// does not fit headerBuf), the end mark, or a header the walk ends at.
enum HeaderRead { MemberRead, MemberSkipped, EndMark, Damaged };

// Level 2: the 16-bit size of the whole header at offset 0; the name in
// extended header 01h; the data follows the whole header.
HeaderRead readLevel2(ArchiveWalk& walk, uint32_t start, char* nameOut) {
    const uint8_t* headerBuf = walk.headerBuf;
    MemberFields& fields = walk.memberFields;
    readInto(walk, BaseReadSize, Level2BaseSize - BaseReadSize);
    size_t headerSize = level2HeaderSize(headerBuf);
    if (lzhGet16(headerBuf) == 0) return EndMark;
    if (lzhGet16(headerBuf) < Level2BaseSize) return Damaged;
    walk.memberDataPos = positionAfter(start, uint32_t(headerSize));
    walk.scanPos = positionAfter(walk.memberDataPos, lzhGet32(headerBuf + HdrPackedSize));
    int chainEnd = readExtendedChain(walk, Level2BaseSize - 2);
    if (chainEnd < 0) return MemberSkipped;
    // Bytes of the header past the chain (OS-9/68k's two) are in its CRC.
    size_t held = size_t(chainEnd);
    if (headerSize > held && headerSize <= size_t(HeaderBufSize)) {
        readInto(walk, chainEnd, int(headerSize - held));
        held = headerSize;
    }
    if (walk.shortRead || !headerCrcHolds(headerBuf, Level2BaseSize - 2, std::min(held, headerSize))) return Damaged;

    int length = 0;
    const uint8_t* name = findExtended(headerBuf, Level2BaseSize - 2, ExtFileName, &length);
    int dirLength = 0;
    const uint8_t* dir = findExtended(headerBuf, Level2BaseSize - 2, ExtDirName, &dirLength);
    if (unnamed(name ? length : 0, dir)) return Damaged;
    storeNameAndPath(walk, dir, dirLength, name, length, nameOut);
    fields.size = lzhGet32(headerBuf + HdrOriginalSize);
    dosPackTime(lzhGet32(headerBuf + HdrTime), &fields.time, &fields.date);
    const uint8_t* attrib = findExtended(headerBuf, Level2BaseSize - 2, ExtDosAttrib, &length);
    fields.attrib = (attrib && length >= 1) ? attrib[0] : headerBuf[HdrAttrib];
    walk.streamAtData = held == headerSize;
    return MemberRead;
}

// Levels 0 and 1: S = byte 0, the base header is S + 2 bytes.
HeaderRead readLevel01(ArchiveWalk& walk, uint32_t start, char* nameOut) {
    uint8_t* headerBuf = walk.headerBuf;
    MemberFields& fields = walk.memberFields;
    int s = headerBuf[0];
    if (s == 0) return EndMark;
    if (s + 2 < 22) return Damaged;
    readInto(walk, BaseReadSize, s + 2 - BaseReadSize);
    // The archiver reads no further than a header whose checksum fails.
    if (walk.shortRead || baseHeaderChecksum(headerBuf) != headerBuf[1]) return Damaged;
    walk.scanPos = positionAfter(start + uint32_t(s) + 2, lzhGet32(headerBuf + HdrPackedSize));

    fields.size = lzhGet32(headerBuf + HdrOriginalSize);
    fields.time = lzhGet16(headerBuf + HdrTime);
    fields.date = lzhGet16(headerBuf + HdrDate);
    fields.attrib = headerBuf[HdrAttrib];

    // The name of the base header, unless level 1 has one in extended
    // header 01h. Level 0 keeps its CRC where level 1 keeps the first
    // extended size.
    const uint8_t* name = headerBuf + HdrName;
    int length = headerBuf[HdrNameLength];
    if (length > s - 20) length = s - 20;
    const uint8_t* dir = nullptr;
    int dirLength = 0;
    int headerLength = s + 2;
    if (fields.level != 0) {
        headerLength = readExtendedChain(walk, s);
        if (headerLength < 0) return MemberSkipped;
        if (walk.shortRead || !headerCrcHolds(headerBuf, s, size_t(headerLength))) return Damaged;
        int extLength = 0;
        const uint8_t* extName = findExtended(headerBuf, s, ExtFileName, &extLength);
        if (extName) {
            name = extName;
            length = extLength;
        }
        dir = findExtended(headerBuf, s, ExtDirName, &dirLength);
    }
    if (unnamed(length, dir)) return Damaged;
    storeNameAndPath(walk, dir, dirLength, name, length, nameOut);
    // A Unix time, where there is one, is the stamp: the DOS fields hold
    // the creator's local time.
    uint32_t unixTime = 0;
    if (unixTimeOf(headerBuf, size_t(headerLength), &unixTime)) dosPackTime(unixTime, &fields.time, &fields.date);
    walk.memberDataPos = start + uint32_t(headerLength);
    walk.streamAtData = true;
    return MemberRead;
}

// The start of a header by its method identifier, as the archiver's
// reader tells one: "-lh?-", "-lz4-", "-lz5-", "-lzs-", or "-pm?-" but
// "-pms-" (a text in PMarc's self-extracting program).
bool isMethodIdentifier(const uint8_t* m) {
    if (m[0] != '-' || m[4] != '-') return false;
    if (m[1] == 'l' && m[2] == 'h') return true;
    if (m[1] == 'l' && m[2] == 'z') return m[3] == '4' || m[3] == '5' || m[3] == 's';
    return m[1] == 'p' && m[2] == 'm' && m[3] != 's';
}

}  // namespace

// The search looks at each offset from scanPos in turn, up to 65543 (where
// the archiver's 64 KB of search in steps of 12 ends), for a method
// identifier at offset + 2 with at least 13 bytes from the offset on. In
// an Amiga self-extracting program ("LhASFX V1.2,") the first header after
// that text belongs to the program and is passed over.
int findNextHeader(ArchiveWalk& walk) {
    ArchiveInput* in = walk.archiveFile;
    walk.stopped = WalkAtEnd;
    if (in->seek(walk.scanPos) != 0) {
        walk.stopped = WalkUnreadable;
        return 0;
    }
    if (walk.firstFound) {
        size_t got = in->read(walk.headerBuf, PatternEnd);
        if (got == size_t(PatternEnd)) return 1;
        // Nothing more, or the end mark: the end; anything else is a header cut short.
        if (got > 0 && walk.headerBuf[0] != 0) walk.stopped = WalkDamaged;
        return 0;
    }
    constexpr uint32_t LastStart = 65543;
    constexpr size_t Look = 13;                 // bytes needed from an offset on
    static const char AmigaStub[] = "LhASFX V1.2,";
    uint8_t buf[Look + SearchChunk];
    size_t have = 0;                  // bytes in buf
    uint32_t bufPos = walk.scanPos;   // file position of buf[0]
    bool skipOne = false;
    while (bufPos <= LastStart) {
        size_t got = in->read(buf + have, SearchChunk);
        if (got == 0) return 0;
        have += got;
        // Offsets below end are looked at; only one with "-" 2 bytes on
        // (kDash) or an "L" (kL) can begin either text.
        size_t end = have >= Look ? have - Look + 1 : 0;
        if (bufPos + end > LastStart + 1) end = LastStart + 1 - bufPos;
        auto nextWith = [&](size_t from, int byte, size_t at) {
            const void* p = memchr(buf + from + at, byte, end - from);
            return p ? size_t(static_cast<const uint8_t*>(p) - buf) - at : end;
        };
        size_t kDash = nextWith(0, '-', 2), kL = nextWith(0, 'L', 0);
        for (size_t k; (k = std::min(kDash, kL)) < end;) {
            if (k == kDash && isMethodIdentifier(buf + k + 2)) {
                if (!skipOne) {
                    uint32_t start = bufPos + uint32_t(k);
                    if (in->seek(start) != 0) {
                        walk.stopped = WalkUnreadable;
                        return 0;
                    }
                    if (in->read(walk.headerBuf, PatternEnd) != size_t(PatternEnd)) return 0;
                    walk.scanPos = start;
                    walk.firstFound = true;
                    return 1;
                }
                skipOne = false;
            }
            if (k == kL && memcmp(buf + k, AmigaStub, sizeof AmigaStub - 1) == 0) skipOne = true;
            if (k == kDash) kDash = nextWith(k + 1, '-', 2);
            if (k == kL) kL = nextWith(k + 1, 'L', 0);
        }
        size_t k = end;
        memmove(buf, buf + k, have - k);
        bufPos += uint32_t(k);
        have -= k;
    }
    return 0;
}

// A member whose extended headers do not fit headerBuf is passed over;
// the walk goes on after its data.
char* readMemberHeader(ArchiveWalk& walk, char* nameOut) {
    for (;;) {
        walk.streamAtData = false;
        walk.shortRead = false;
        if (!findNextHeader(walk)) return nullptr;
        uint32_t start = walk.scanPos;
        const size_t rest = BaseReadSize - PatternEnd;
        HeaderRead r = Damaged;
        if (walk.archiveFile->read(walk.headerBuf + PatternEnd, rest) != rest) {
            if (walk.headerBuf[0] == 0) r = EndMark;
        } else {
            walk.memberFields.level = walk.headerBuf[HdrLevel];
            if (walk.memberFields.level <= 2)
                r = walk.memberFields.level == 2 ? readLevel2(walk, start, nameOut) : readLevel01(walk, start, nameOut);
        }
        if (r == MemberRead) return nameOut;
        if (r != MemberSkipped) {
            walk.stopped = r == EndMark ? WalkAtEnd : WalkDamaged;
            return nullptr;
        }
    }
}
