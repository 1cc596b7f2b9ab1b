#include "lzh/lzh_header.h"

#include <cstdio>
#include <cstring>

#include "platform/sys/dos_time.h"

namespace {

void put16(uint8_t* p, uint32_t x) {
    p[0] = uint8_t(x);
    p[1] = uint8_t(x >> 8);
}
void put32(uint8_t* p, uint32_t x) {
    put16(p, x & 0xFFFF);
    put16(p + 2, x >> 16);
}

int bad(ParsedMember* out, const char* why) {
    snprintf(out->error, sizeof out->error, "%s", why);
    return HeaderBad;
}

// The name ends at a NUL: Amiga and MorphOS archivers store a comment after it.
size_t nameBeforeNul(const uint8_t* name, size_t n) {
    const void* nul = memchr(name, 0, n);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - name) : n;
}

}  // namespace

uint8_t baseHeaderChecksum(const uint8_t* header) {
    unsigned sum = 0;
    for (size_t i = 2; i < size_t(header[0]) + 2; i++) sum += header[i];
    return uint8_t(sum);
}

bool unixTimeOf(const uint8_t* header, size_t avail, uint32_t* t) {
    if (avail < 22 || header[HdrLevel] > 1) return false;
    size_t base = size_t(header[0]) + 2, n = header[HdrNameLength];
    if (base > avail || HdrName + n + 2 > base) return false;
    if (header[HdrLevel] == 0) {
        const uint8_t* area = header + HdrName + n + 2;
        size_t length = base - (HdrName + n + 2);
        bool unixArea = length >= 12 && (area[0] == 'U' || area[0] == OsOs9_68k) && area[1] == 0;
        if (!unixArea || memcmp(header + HdrMethod, "-pm", 3) == 0) return false;
        *t = lzhGet32(area + 2);
        return true;
    }
    for (size_t pos = base, next = lzhGet16(header + base - 2); next >= 3 && pos + next <= avail;) {
        if (header[pos] == ExtUnixTime && next >= 3 + 4) {
            *t = lzhGet32(header + pos + 1);
            return true;
        }
        pos += next;
        next = lzhGet16(header + pos - 2);
    }
    return false;
}

int parseMemberHeader(const uint8_t* p, size_t avail, ParsedMember* out) {
    *out = ParsedMember{};
    if (avail == 0 || p[0] == 0) return HeaderEnd;
    if (avail < 22) return bad(out, "header cut short");
    if (p[HdrMethod] != '-' || p[HdrMethod + 4] != '-') return bad(out, "no member header here");
    out->method = p + HdrMethod;
    out->level = p[HdrLevel];
    out->packedSize = lzhGet32(p + HdrPackedSize);
    out->originalSize = lzhGet32(p + HdrOriginalSize);
    uint64_t extTotal = 0;
    size_t pos;
    size_t nextExt;

    if (out->level == 0 || out->level == 1) {
        size_t base = size_t(p[0]) + 2;
        size_t n = p[HdrNameLength];
        if (base > avail || HdrName + n > base) return bad(out, "header cut short");
        if (baseHeaderChecksum(p) != p[1]) return bad(out, "header checksum does not match");
        out->name = p + HdrName;
        out->nameLength = nameBeforeNul(out->name, n);
        out->time = lzhGet16(p + HdrTime);
        out->date = lzhGet16(p + HdrDate);
        if (out->level == 0) {
            out->headerLength = base;
            out->dataLength = out->packedSize;
            return HeaderOk;
        }
        // Level 1: CRC, OS and the first extended size follow the name.
        if (base < 27 + n) return bad(out, "header cut short");
        out->os = p[HdrName + n + 2];
        pos = base;
        nextExt = lzhGet16(p + base - 2);
    } else if (out->level == 2) {
        size_t total = avail >= 24 ? level2HeaderSize(p) : 0;
        if (total < size_t(Level2BaseSize) || total > avail) return bad(out, "header cut short");
        out->os = p[23];
        dosPackTime(lzhGet32(p + HdrTime), &out->time, &out->date);
        pos = Level2BaseSize;
        nextExt = lzhGet16(p + Level2BaseSize - 2);
        avail = total;
    } else {
        snprintf(out->error, sizeof out->error, "header level %d is not supported", out->level);
        return HeaderBad;
    }

    while (nextExt) {
        if (nextExt < 3 || pos + nextExt > avail) return bad(out, "extended header cut short");
        const uint8_t* e = p + pos;
        if (e[0] == ExtFileName) {
            out->name = e + 1;
            out->nameLength = nameBeforeNul(out->name, nextExt - 3);
        } else if (e[0] == ExtDirName) {
            out->dir = e + 1;
            out->dirLength = nextExt - 3;
        }
        pos += nextExt;
        extTotal += nextExt;
        nextExt = lzhGet16(e + nextExt - 2);
    }
    if (out->level == 1) {
        if (out->packedSize < extTotal) return bad(out, "packed size smaller than its extended headers");
        out->headerLength = pos;
        out->dataLength = out->packedSize - extTotal;
    } else {
        out->headerLength = level2HeaderSize(p);
        out->dataLength = out->packedSize;
    }
    return HeaderOk;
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
