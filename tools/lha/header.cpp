// SPDX-License-Identifier: GPL-3.0-or-later
#include "header.h"

#include <fcntl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "lzh/lzh_header.h"
#include "platform/sys/dos_time.h"

namespace lha {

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

std::vector<std::string> storedComponents(const char* path) {
    std::vector<std::string> parts;
    // The reader joins components with "/", which no component holds.
    for (const char* p = path; *p != '\0';) {
        const char* slash = std::strchr(p, '/');
        size_t n = slash ? size_t(slash - p) : std::strlen(p);
        if (n > 0) parts.emplace_back(p, n);
        p += n + (slash ? 1 : 0);
    }
    return parts;
}

bool storedAbsolute(const char* path) {
    unsigned char d = static_cast<unsigned char>(path[0]) | 0x20;
    return path[0] == '/' || (d >= 'a' && d <= 'z' && path[1] == ':' && (path[2] == '/' || path[2] == '\0'));
}

time_t mtimeOf(const MemberHeader& h) {
    return h.hasUnixTime ? static_cast<time_t>(h.unixTime) : unixFromDosStamp(stampOf(h));
}

bool ArchiveFile::open(const std::string& path) {
    fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_) return false;
    input_ = std::make_unique<FdArchiveInput>(fd_.get());
    walk_ = std::make_unique<ArchiveWalk>();
    walk_->archiveFile = input_.get();
    return true;
}

const MemberHeader* ArchiveFile::next() {
    char name[MemberNameSize];
    return readMemberHeader(*walk_, name) ? &walk_->member : nullptr;
}

std::string ArchiveFile::damage() const {
    const ArchiveWalk& w = *walk_;
    if (input_->error() != 0) return std::string("cannot read it: ") + std::strerror(input_->error());
    if (w.stopped == WalkUnreadable) return "cannot read it";
    if (w.stopped != WalkDamaged) return "";
    if (w.cutShort) return w.problem;
    char text[WalkProblemSize + 96];
    std::snprintf(text, sizeof text, "damaged header at byte %" PRIu64 " (%s) after %d member%s; the rest is not reached",
                  w.stopPos, w.problem, w.members, w.members == 1 ? "" : "s");
    return text;
}

}  // namespace lha
