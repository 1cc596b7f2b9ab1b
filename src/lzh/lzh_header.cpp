// SPDX-License-Identifier: GPL-3.0-or-later
// The one member-header reader: the base header of its level, then the
// chain of extended headers, read once in order from the input, the
// header's CRC-16 taken as the bytes go by; and the level-1 writer.
#include "lzh/lzh_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lzh/crc16.h"
#include "lzh/lzh_names.h"
#include "platform/sys/dos_time.h"
#include "platform/text/sjis.h"

namespace {

void put16(uint8_t* p, uint32_t x) {
    p[0] = uint8_t(x);
    p[1] = uint8_t(x >> 8);
}
void put32(uint8_t* p, uint32_t x) {
    put16(p, x & 0xFFFF);
    put16(p + 2, x >> 16);
}
uint64_t get64(const uint8_t* p) { return uint64_t(lzhGet32(p)) | uint64_t(lzhGet32(p + 4)) << 32; }

// The bytes of one header, read in order; crc is the CRC-16 of all of
// them so far, the header CRC's own field counted as zeros.
struct HeaderBytes {
    ArchiveInput& in;
    HeaderScratch& scratch;
    uint16_t crc;
    bool take(uint8_t* p, size_t n) {
        size_t got = in.read(p, n);
        crc = crc16Update(crc, p, got);
        return got == n;
    }
    bool skip(uint64_t n) {
        while (n > 0) {
            size_t k = size_t(std::min<uint64_t>(n, sizeof scratch.chunk));
            if (!take(scratch.chunk, k)) return false;
            n -= k;
        }
        return true;
    }
    bool takeCrcField(uint16_t* stored) {
        static const uint8_t Zeros[2] = {0, 0};
        uint8_t p[2];
        if (in.read(p, 2) != 2) return false;
        crc = crc16Update(crc, Zeros, 2);
        *stored = lzhGet16(p);
        return true;
    }
    // Up to room bytes of an n-byte part into p (the rest read past);
    // *kept gets how many, *cut whether some did not fit.
    bool keep(uint8_t* p, size_t room, uint64_t n, size_t* kept, bool* cut) {
        *kept = size_t(std::min<uint64_t>(n, room));
        *cut = n > room;
        return take(p, *kept) && skip(n - *kept);
    }
};

// What the extended headers gave.
struct Extended {
    size_t nameLength = 0, dirLength = 0;
    bool haveName = false, haveDir = false, partCut = false;
    bool haveCrc = false;
    uint16_t headerCrc = 0;
    int attrib = -1;
    bool haveSizes64 = false;
    uint64_t packed64 = 0, original64 = 0;
    bool attributesOf = false;
    bool haveMode = false;
    uint16_t mode = 0;
    bool haveTime = false;
    uint32_t time = 0;
};

// Follows the chain whose first size is next, sizes width bytes wide, at
// most limit bytes of it; *used gets its length. nullptr, or why it is damaged.
const char* readChain(HeaderBytes& h, uint64_t next, int width, uint64_t limit, uint64_t* used, Extended& e) {
    *used = 0;
    while (next != 0) {
        if (next < uint64_t(1 + width)) return "extended header cut short";
        if (next > limit - *used) return "extended header cut short";
        *used += next;
        uint8_t type;
        if (!h.take(&type, 1)) return "extended header cut short";
        uint64_t length = next - 1 - uint64_t(width);
        bool ok = true;
        if (type == ExtFileName || type == ExtDirName) {
            bool cut = false;
            bool name = type == ExtFileName;
            ok = h.keep(name ? h.scratch.name : h.scratch.dir, StoredPartRoom, length,
                        name ? &e.nameLength : &e.dirLength, &cut);
            (name ? e.haveName : e.haveDir) = true;
            e.partCut = e.partCut || cut;
        } else if (type == ExtCommon && length >= 2) {
            ok = h.takeCrcField(&e.headerCrc) && h.skip(length - 2);
            e.haveCrc = true;
        } else {
            uint8_t small[16];
            size_t kept = 0;
            bool cut = false;
            ok = h.keep(small, sizeof small, length, &kept, &cut);
            if (type == ExtDosAttrib && kept >= 1) e.attrib = small[0];
            if (type == ExtSizes64 && kept >= 16) {
                e.haveSizes64 = true;
                e.packed64 = get64(small);
                e.original64 = get64(small + 8);
            }
            if (type == ExtAttributesOf) e.attributesOf = true;
            if (type == ExtUnixMode && kept >= 2) {
                e.haveMode = true;
                e.mode = lzhGet16(small);
            }
            if (type == ExtUnixTime && kept >= 4) {
                e.haveTime = true;
                e.time = lzhGet32(small);
            }
        }
        uint8_t size[4] = {0, 0, 0, 0};
        if (!ok || !h.take(size, size_t(width))) return "extended header cut short";
        next = width == 2 ? lzhGet16(size) : lzhGet32(size);
    }
    return nullptr;
}

// The name ends at a NUL: Amiga and MorphOS archivers store a comment after it.
size_t beforeNul(const uint8_t* p, size_t n) {
    const void* nul = memchr(p, 0, n);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - p) : n;
}

bool isSeparatorAt(const uint8_t* p, size_t n, bool utf8) {
    return n > 0 && storedComponentEnd(p, n, 0, utf8) == 0;
}

// Appends the components of a stored part to out.path ("/" before each but
// the first unless lead, "." and empty ones dropped); *used counts the
// path's bytes, *fits goes false once it is full. *last gets the part's
// last component when it ends the part (a part that ends in a separator
// names a folder: no file name).
void appendComponents(MemberHeader* out, const uint8_t* p, size_t n, size_t* used, bool* fits,
                      const uint8_t** last, size_t* lastLength) {
    for (size_t i = 0; i <= n;) {
        size_t end = storedComponentEnd(p, n, i, out->utf8Name);
        size_t k = end - i;
        if (end == n) {
            *last = p + i;
            *lastLength = k;
        }
        if (k > 0 && !(k == 1 && p[i] == '.')) {
            bool slash = *used > 0 && out->path[*used - 1] != '/';
            if (*used + slash + k + 1 > size_t(MemberPathSize)) *fits = false;
            if (*fits) {
                if (slash) out->path[(*used)++] = '/';
                memcpy(out->path + *used, p + i, k);
                *used += k;
            }
        }
        i = end + 1;
    }
}

// The file name: the last component, cut to 255 bytes before a character
// that does not fit.
void setFileName(MemberHeader* out, const uint8_t* part, size_t length) {
    size_t n = length;
    if (n > size_t(MemberNameSize - 1)) {
        n = 0;
        while (n < length) {
            size_t width = 1;
            if (out->utf8Name) {
                while (n + width < length && (part[n + width] & 0xC0) == 0x80) width++;
            } else {
                width = size_t(sjisCharLength(part + n, length - n));
            }
            if (n + width > size_t(MemberNameSize - 1)) break;
            n += width;
        }
        out->nameCut = true;
    }
    if (n > 0) memcpy(out->fileName, part, n);
    out->fileName[n] = '\0';
}

void setPath(MemberHeader* out, const uint8_t* dir, size_t dirLength, const uint8_t* name, size_t nameLength) {
    out->utf8Name = out->os == 'U' && isUtf8(reinterpret_cast<const char*>(dir), dirLength) &&
                    isUtf8(reinterpret_cast<const char*>(name), nameLength);
    size_t used = 0;
    bool fits = true;
    const uint8_t* first = dirLength > 0 ? dir : name;
    if (isSeparatorAt(first, dirLength > 0 ? dirLength : nameLength, out->utf8Name)) out->path[used++] = '/';
    const uint8_t* last = nullptr;
    size_t lastLength = 0;
    appendComponents(out, dir, dirLength, &used, &fits, &last, &lastLength);
    // The file name is the name's own: a folder's entry (a name of "", or
    // one ending in a separator) has none.
    last = nullptr;
    lastLength = 0;
    appendComponents(out, name, nameLength, &used, &fits, &last, &lastLength);
    if (lastLength == 1 && last[0] == '.') lastLength = 0;
    out->path[fits ? used : 0] = '\0';
    out->pathCut = out->pathCut || !fits;
    setFileName(out, last, lastLength);
}

// The last folder of the path is EAS (in any case).
bool inEasFolder(const MemberHeader& m) {
    const char* slash = strrchr(m.path, '/');
    if (slash == nullptr || slash - m.path < 3) return false;
    const char* folder = slash - 3;
    return (folder == m.path || folder[-1] == '/') && (folder[0] | 0x20) == 'e' && (folder[1] | 0x20) == 'a' &&
           (folder[2] | 0x20) == 's';
}

}  // namespace

uint8_t baseHeaderChecksum(const uint8_t* header) {
    unsigned sum = 0;
    for (size_t i = 2; i < size_t(header[0]) + 2; i++) sum += header[i];
    return uint8_t(sum);
}

bool isMethodIdentifier(const uint8_t* m) {
    if (m[0] != '-' || m[4] != '-') return false;
    if (m[1] == 'l' && m[2] == 'h') return true;
    if (m[1] == 'l' && m[2] == 'z') return m[3] == '4' || m[3] == '5' || m[3] == 's';
    return m[1] == 'p' && m[2] == 'm' && m[3] != 's';
}

HeaderRead readMemberHeaderAt(ArchiveInput& in, uint64_t at, const uint8_t first[7], MemberHeader* out,
                              HeaderScratch& scratch, char* problem) {
    auto damaged = [&](const char* why) {
        snprintf(problem, 96, "%s", why);
        return HeaderRead::Damaged;
    };
    memset(out, 0, offsetof(MemberHeader, path));
    out->path[0] = out->fileName[0] = '\0';
    out->pathCut = out->utf8Name = out->nameCut = false;
    out->start = at;
    memcpy(out->method, first + HdrMethod, 5);

    uint8_t base[257];   // a level-0 or level-1 base header is at most 257 bytes
    memcpy(base, first, 7);
    HeaderBytes h{in, scratch, crc16(first, 7)};
    if (!h.take(base + 7, 21 - 7)) return damaged("header cut short");
    out->level = base[HdrLevel];
    out->originalSize = lzhGet32(base + HdrOriginalSize);
    uint64_t packed = lzhGet32(base + HdrPackedSize);
    Extended e;
    const uint8_t* name = nullptr;
    size_t nameLength = 0;
    uint64_t headerLength = 0;
    const char* why = nullptr;

    if (out->level <= 1) {
        size_t s = base[0];
        if (s + 2 < 22) return damaged("header cut short");
        if (!h.take(base + 21, s + 2 - 21)) return damaged("header cut short");
        if (baseHeaderChecksum(base) != base[1]) return damaged("header checksum does not match");
        size_t n = std::min<size_t>(base[HdrNameLength], s - 20);
        name = base + HdrName;
        nameLength = beforeNul(name, n);
        out->time = lzhGet16(base + HdrTime);
        out->date = lzhGet16(base + HdrDate);
        out->attrib = base[HdrAttrib];
        headerLength = s + 2;
        if (out->level == 0) {
            if (s + 2 >= HdrName + n + 2) {
                out->hasCrc = true;
                out->crc = lzhGet16(base + HdrName + n);
            }
            // LHa for UNIX and LHA for OS-9/68k: 'U' or 'K', 00h, a Unix time
            // and mode after the CRC; in a PMarc member that area is a comment.
            const uint8_t* area = base + HdrName + n + 2;
            bool unixArea = s + 2 >= HdrName + n + 2 + 12 && (area[0] == 'U' || area[0] == OsOs9_68k) &&
                            area[1] == 0 && memcmp(out->method, "-pm", 3) != 0;
            if (unixArea) {
                e.haveTime = true;
                e.time = lzhGet32(area + 2);
                e.haveMode = true;
                e.mode = lzhGet16(area + 6);
            }
            out->packedSize = packed;
        } else {
            // CRC, OS and the first extended size follow the name.
            if (s + 2 < HdrName + n + 5) return damaged("header cut short");
            out->hasCrc = true;
            out->crc = lzhGet16(base + HdrName + n);
            out->os = base[HdrName + n + 2];
            uint64_t chain = 0;
            why = readChain(h, lzhGet16(base + s), 2, UINT64_MAX, &chain, e);
            if (why != nullptr) return damaged(why);
            if (packed < chain) return damaged("packed size smaller than its extended headers");
            headerLength += chain;
            out->packedSize = packed - chain;
        }
    } else if (out->level == 2 || out->level == 3) {
        bool three = out->level == 3;
        int baseSize = three ? Level3BaseSize : Level2BaseSize;
        if (three && lzhGet16(base) != 4) return damaged("header level 3 of a size width that is not 4");
        if (!h.take(base + 21, size_t(baseSize - 21))) return damaged("header cut short");
        // LHA for OS-9/68k (system 'K') writes a level-2 size 2 short,
        // leaving out the size field itself.
        headerLength = three ? lzhGet32(base + 24) : lzhGet16(base) + (base[23] == OsOs9_68k ? 2u : 0u);
        if (headerLength < uint64_t(baseSize)) return damaged("header cut short");
        out->hasCrc = true;
        out->crc = lzhGet16(base + 21);
        out->os = base[23];
        e.haveTime = true;
        e.time = lzhGet32(base + HdrTime);
        out->attrib = base[HdrAttrib];
        uint64_t chain = 0;
        uint64_t next = three ? lzhGet32(base + 28) : lzhGet16(base + 24);
        why = readChain(h, next, three ? 4 : 2, headerLength - uint64_t(baseSize), &chain, e);
        if (why != nullptr) return damaged(why);
        // Bytes of the header past the chain (OS-9/68k's two, a pad byte)
        // are in its CRC.
        if (!h.skip(headerLength - uint64_t(baseSize) - chain)) return damaged("header cut short");
        out->packedSize = packed;
    } else {
        char text[48];
        snprintf(text, sizeof text, "header level %d is not read", out->level);
        return damaged(text);
    }
    if (e.haveCrc && h.crc != e.headerCrc) return damaged("header CRC does not match");

    if (e.haveName) {
        name = scratch.name;
        nameLength = beforeNul(scratch.name, e.nameLength);
    }
    // A folder, too, ends at a NUL: no path holds one.
    size_t dirLength = e.haveDir ? beforeNul(scratch.dir, e.dirLength) : 0;
    // A header with neither a name nor a folder, which the archiver's reader
    // refuses (LHa for UNIX writes level-0 folder entries so).
    if (nameLength == 0 && !e.haveDir) return damaged("a member without a name");
    out->pathCut = e.partCut;
    setPath(out, scratch.dir, dirLength, name, nameLength);

    if (e.attrib >= 0) out->attrib = uint8_t(e.attrib);
    if (e.haveSizes64) {
        out->originalSize = e.original64;
        if (out->level >= 2) out->packedSize = e.packed64;
    }
    out->size = uint32_t(std::min<uint64_t>(out->originalSize, 0xFFFFFFFFu));
    out->hasUnixTime = e.haveTime;
    out->unixTime = e.time;
    // A Unix time, where there is one, is the stamp: the DOS fields hold
    // the creator's local time.
    if (e.haveTime) dosPackTime(e.time, &out->time, &out->date);
    out->hasUnixMode = e.haveMode;
    out->unixMode = e.mode;
    bool folderEntry = memcmp(out->method, "-lhd-", 5) == 0;
    out->extendedAttributes =
        (e.attributesOf && inEasFolder(*out)) || ((out->attrib & 0x10) != 0 && !folderEntry && out->originalSize > 0);
    out->dataStart = at + headerLength;
    if (out->packedSize > UINT64_MAX - out->dataStart) return damaged("packed size past any archive");
    return HeaderRead::Member;
}

size_t writeLevel1Header(const Level1Member& m, uint8_t* out, size_t room) {
    const size_t n = m.nameLength;
    if (n == 0 || n > 230 || m.dirLength + 3 > 0xFFFF) return 0;
    const size_t ext = m.dirLength ? m.dirLength + 3 : 0;   // the directory's extended header
    const uint64_t packed = m.packedSize + ext;
    if (packed > 0xFFFFFFFFu || m.originalSize > 0xFFFFFFFFu) return 0;
    const size_t length = HdrName + n + 5 + ext;
    if (length > room) return 0;

    out[0] = uint8_t(25 + n);
    memcpy(out + HdrMethod, m.method, 5);
    put32(out + HdrPackedSize, uint32_t(packed));
    put32(out + HdrOriginalSize, uint32_t(m.originalSize));
    put16(out + HdrTime, m.time);
    put16(out + HdrDate, m.date);
    out[HdrAttrib] = m.attribute;
    out[HdrLevel] = 1;
    out[HdrNameLength] = uint8_t(n);
    memcpy(out + HdrName, m.name, n);
    uint8_t* q = out + HdrName + n;
    put16(q, m.crc);
    q[2] = 'M';
    // The size of the first extended header ends the base header; the
    // extended header itself ends with the size of the next (0).
    put16(q + 3, uint32_t(ext));
    q += 5;
    if (ext) {
        q[0] = ExtDirName;
        memcpy(q + 1, m.dir, m.dirLength);
        put16(q + 1 + m.dirLength, 0);
    }
    out[1] = baseHeaderChecksum(out);
    return length;
}
