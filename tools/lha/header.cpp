#include "header.h"

#include <cstring>

#include "sjis.h"

namespace lha {
namespace {

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | uint32_t{p[3]} << 24; }
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// Splits a stored name at '/', at '\' outside double-byte characters (unless
// the name is a Unix one in UTF-8), and at 0xFF, dropping empty parts.
void splitInto(std::vector<std::string>& out, const std::string& s, bool unixUtf8) {
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!unixUtf8 && isSjisLead(c) && i + 1 < s.size()) {
            cur += s[i];
            cur += s[++i];
            continue;
        }
        if (c == '/' || c == 0xFF || (c == '\\' && !unixUtf8)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    if (!cur.empty()) out.push_back(cur);
}

void storedPath(ParsedHeader& out, const std::string& dir, const std::string& name) {
    bool unixUtf8 = out.os == 'U' && isValidUtf8(dir) && isValidUtf8(name);
    splitInto(out.path, dir, unixUtf8);
    splitInto(out.path, name, unixUtf8);
    const std::string& first = dir.empty() ? name : dir;
    unsigned char c = first.empty() ? 0 : static_cast<unsigned char>(first[0]);
    bool drive = first.size() >= 2 && first[1] == ':' && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    out.absolute = c == '/' || c == '\\' || c == 0xFF || drive;
}

}  // namespace

DosStamp dosStampFromUnix(time_t t) {
    struct tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (0u << 9 | 1u << 5 | 1u) << 16;
    if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
    uint32_t date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

time_t unixFromDosStamp(DosStamp s) {
    struct tm tm {};
    uint32_t date = s >> 16, time = s & 0xFFFF;
    tm.tm_year = static_cast<int>((date >> 9) + 80);
    tm.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    tm.tm_sec = static_cast<int>((time & 31) * 2);
    tm.tm_isdst = -1;
    return mktime(&tm);
}

std::vector<uint8_t> level1Header(const NewMember& m) {
    std::vector<uint8_t> h;
    if (m.path.empty()) return h;
    const std::string& name = m.path.back();
    std::vector<uint8_t> ext;
    if (m.path.size() > 1) {
        std::string dir;
        for (size_t i = 0; i + 1 < m.path.size(); ++i) dir += m.path[i] + '\xFF';
        put16(ext, static_cast<uint32_t>(dir.size() + 3));  // size of this extended header
        ext.push_back(0x02);
        ext.insert(ext.end(), dir.begin(), dir.end());
    }
    if (name.empty() || name.size() > 230 || ext.size() > 0xFFFF) return {};
    uint64_t packed = m.packedSize + ext.size();
    if (packed > 0xFFFFFFFFu || m.originalSize > 0xFFFFFFFFu) return {};

    h.push_back(static_cast<uint8_t>(25 + name.size()));
    h.push_back(0);  // checksum, below
    h.insert(h.end(), m.method, m.method + 5);
    put32(h, static_cast<uint32_t>(packed));
    put32(h, static_cast<uint32_t>(m.originalSize));
    put32(h, m.stamp);  // time, then date
    h.push_back(m.attribute);
    h.push_back(1);  // level
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    put16(h, m.crc);
    h.push_back('M');
    // The size of the first extended header ends the base header; the
    // extended header itself ends with the size of the next (0).
    if (ext.empty()) {
        put16(h, 0);
    } else {
        h.insert(h.end(), ext.begin(), ext.begin() + 2);
        h.insert(h.end(), ext.begin() + 2, ext.end());
        put16(h, 0);
    }
    unsigned sum = 0;
    for (size_t i = 2; i < size_t{h[0]} + 2; ++i) sum += h[i];
    h[1] = static_cast<uint8_t>(sum);
    return h;
}

HeaderResult parseHeader(const uint8_t* p, size_t avail, ParsedHeader& out, std::string& error) {
    out = ParsedHeader{};
    if (avail == 0 || p[0] == 0) return HeaderResult::End;
    if (avail < 22) {
        error = "header cut short";
        return HeaderResult::Bad;
    }
    if (p[2] != '-' || p[6] != '-') {
        error = "no member header here";
        return HeaderResult::Bad;
    }
    out.method.assign(reinterpret_cast<const char*>(p + 2), 5);
    out.level = p[20];
    std::string name, dir;
    uint64_t packed = get32(p + 7);
    uint64_t extTotal = 0;
    size_t pos;
    size_t nextExt;

    if (out.level == 0 || out.level == 1) {
        size_t base = size_t{p[0]} + 2;
        size_t n = p[21];
        if (base > avail || 22 + n > base) {
            error = "header cut short";
            return HeaderResult::Bad;
        }
        unsigned sum = 0;
        for (size_t i = 2; i < base; ++i) sum += p[i];
        if ((sum & 0xFF) != p[1]) {
            error = "header checksum does not match";
            return HeaderResult::Bad;
        }
        name.assign(reinterpret_cast<const char*>(p + 22), n);
        out.stamp = get32(p + 15);
        if (out.level == 0) {
            out.os = 0;
            out.headerLength = base;
            out.dataLength = packed;
            storedPath(out, "", name);
            return HeaderResult::Ok;
        }
        if (base < 27 + n) {
            error = "header cut short";
            return HeaderResult::Bad;
        }
        out.os = p[24 + n];
        pos = base;
        nextExt = get16(p + base - 2);
    } else if (out.level == 2) {
        size_t total = get16(p);
        if (total < 26 || total > avail) {
            error = "header cut short";
            return HeaderResult::Bad;
        }
        out.os = p[23];
        out.stamp = dosStampFromUnix(static_cast<time_t>(get32(p + 15)));
        pos = 26;
        nextExt = get16(p + 24);
        avail = total;
    } else {
        error = "header level " + std::to_string(out.level) + " is not supported";
        return HeaderResult::Bad;
    }

    while (nextExt) {
        if (nextExt < 3 || pos + nextExt > avail) {
            error = "extended header cut short";
            return HeaderResult::Bad;
        }
        const uint8_t* e = p + pos;
        std::string data(reinterpret_cast<const char*>(e + 1), nextExt - 3);
        if (e[0] == 0x01) name = data;
        if (e[0] == 0x02) dir = data;
        pos += nextExt;
        extTotal += nextExt;
        nextExt = get16(e + nextExt - 2);
    }
    if (out.level == 1) {
        if (packed < extTotal) {
            error = "packed size smaller than its extended headers";
            return HeaderResult::Bad;
        }
        out.headerLength = pos;
        out.dataLength = packed - extTotal;
    } else {
        out.headerLength = get16(p);
        out.dataLength = packed;
    }
    storedPath(out, dir, name);
    return HeaderResult::Ok;
}

bool walkArchive(const uint8_t* data, size_t size, std::vector<MemberSpan>& members, std::string& error) {
    members.clear();
    uint64_t off = 0;
    while (off < size) {
        MemberSpan m;
        m.offset = off;
        HeaderResult r = parseHeader(data + off, size - off, m.header, error);
        if (r == HeaderResult::End) return true;
        if (r == HeaderResult::Bad) {
            error = "at byte " + std::to_string(off) + ": " + error;
            return false;
        }
        m.length = m.header.headerLength + m.header.dataLength;
        if (m.length > size - off) {
            error = "member data cut short at byte " + std::to_string(off);
            return false;
        }
        off += m.length;
        members.push_back(std::move(m));
    }
    return true;
}

}  // namespace lha
