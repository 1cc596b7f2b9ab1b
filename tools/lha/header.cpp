#include "header.h"

#include "lzh/lzh_header.h"
#include "lzh/lzh_names.h"
#include "platform/sys/dos_time.h"
#include "sjis.h"

namespace lha {
namespace {

// Splits a stored name into its components, dropping empty ones.
void splitInto(std::vector<std::string>& out, const std::string& s, bool unixUtf8) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t from = 0; from <= s.size();) {
        size_t end = storedComponentEnd(p, s.size(), from, unixUtf8);
        if (end > from) out.push_back(s.substr(from, end - from));
        from = end + 1;
    }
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

std::string bytes(const uint8_t* p, size_t n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string(); }

}  // namespace

DosStamp dosStampFromUnix(time_t t) {
    uint16_t time, date;
    dosPackTime(t, &time, &date);
    return DosStamp{date} << 16 | time;
}

time_t unixFromDosStamp(DosStamp s) { return static_cast<time_t>(dosUnpackTime(s & 0xFFFF, s >> 16)); }

std::vector<uint8_t> level1Header(const NewMember& m) {
    if (m.path.empty()) return {};
    const std::string& name = m.path.back();
    std::string dir;
    for (size_t i = 0; i + 1 < m.path.size(); ++i) dir += m.path[i] + '\xFF';
    Level1Member l{m.method, m.packedSize, m.originalSize, static_cast<uint16_t>(m.stamp & 0xFFFF),
                   static_cast<uint16_t>(m.stamp >> 16), m.attribute,
                   reinterpret_cast<const uint8_t*>(name.data()), name.size(),
                   reinterpret_cast<const uint8_t*>(dir.data()), dir.size(), m.crc};
    std::vector<uint8_t> h(level1HeaderRoom(dir.size()));
    h.resize(writeLevel1Header(l, h.data(), h.size()));
    return h;
}

HeaderResult parseHeader(const uint8_t* p, size_t avail, ParsedHeader& out, std::string& error) {
    out = ParsedHeader{};
    ParsedMember m;
    int r = parseMemberHeader(p, avail, &m);
    if (r == HeaderEnd) return HeaderResult::End;
    if (r == HeaderBad) {
        error = m.error;
        return HeaderResult::Bad;
    }
    out.level = m.level;
    out.headerLength = m.headerLength;
    out.dataLength = m.dataLength;
    out.method.assign(reinterpret_cast<const char*>(m.method), 5);
    out.stamp = DosStamp{m.date} << 16 | m.time;
    out.os = m.os;
    storedPath(out, bytes(m.dir, m.dirLength), bytes(m.name, m.nameLength));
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
