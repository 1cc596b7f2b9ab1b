// SPDX-License-Identifier: GPL-3.0-or-later
// Headers as other systems write them, and headers the view cannot hold:
// each is read as the bundled archiver (liblhasa) reads it, or passed over
// alone.
#include <gtest/gtest.h>

#include "archive_support.h"
#include "lzh/lzh_header.h"
#include "platform/sys/dos_time.h"

namespace {

// A 200-byte document whose title field (offset 64) holds title.
Bytes document(const std::string& title) {
    Bytes d(200, 0);
    std::copy(title.begin(), title.end(), d.begin() + 64);
    return d;
}

Member stored(const std::string& name, const std::string& title) {
    Member m;
    m.name = name;
    m.method = "-lh0-";
    m.data = document(title);
    m.size = uint32_t(m.data.size());
    return m;
}

struct Read {
    std::string name;
    MemberHeader fields;
    std::string title;
};

// Every member of the image with the title its decoded start holds.
std::vector<Read> walkImage(const Bytes& image) {
    static MemberDecoder decoder;
    MemoryArchiveInput in(image.data(), image.size());
    ArchiveWalk walk{};
    walk.archiveFile = &in;
    std::vector<Read> out;
    char name[MemberNameSize];
    uint8_t start[256];
    while (out.size() < 100 && readMemberHeader(walk, name)) {
        Read r{name, walk.member, ""};
        if (decodeMemberStart(decoder, walk, start, sizeof start) == 0)
            r.title = std::string(reinterpret_cast<const char*>(start + 64));
        out.push_back(r);
    }
    return out;
}

// The same member as LHA for OS-9/68k writes a level-2 header: system 'K'
// and a header size that leaves out its own two bytes.
Bytes os9Level2(const Member& m, uint32_t unixTime) {
    Bytes b = level2Member(m, unixTime);
    b[23] = 'K';
    putLe16(b, 0);
    uint16_t size = uint16_t(b[0] | b[1] << 8);
    b[0] = uint8_t(size - 2), b[1] = uint8_t((size - 2) >> 8);
    b.resize(b.size() - 2);
    return b;
}

TEST(OtherSystemsTest, Os9Level2HeadersAreTwoBytesLongerThanTheySay) {
    Bytes image = concat({os9Level2(stored("A.JSW", "FIRST"), 1000000000), level2Member(stored("B.JSW", "SECOND"), 1000000000)});
    std::vector<Read> r = walkImage(image);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, "A.JSW");
    EXPECT_EQ(r[0].title, "FIRST");
    EXPECT_EQ(r[1].name, "B.JSW");
    EXPECT_EQ(r[1].title, "SECOND");

    // The data starts where the header, two bytes longer than its size, ends.
    size_t first = level2Member(stored("A.JSW", "FIRST"), 0).size() - 200;
    EXPECT_EQ(r[0].fields.dataStart, first);
    EXPECT_EQ(r[1].fields.dataStart, first + 200 + first);
}

// Level 0 from LHa for UNIX ('U') and LHA for OS-9/68k ('K'): the area after
// the CRC holds the time in UTC, which is the stamp; the DOS fields hold
// the creator's local time. Other areas, and PMarc's comments, leave the
// DOS fields.
TEST(OtherSystemsTest, Level0UnixAndOs9AreasGiveTheStampInUtc) {
    PinnedZone tokyo("JST-9");
    uint16_t time, date;
    dosPackTime(1000000000, &time, &date);   // 2001-09-09 10:46:40 in Tokyo
    const struct {
        const char* what;
        const char* method;
        Bytes area;
        bool unixTime;
    } cases[] = {
        {"OS-9/68k", "-lh0-", {'K', 0, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0xA4, 0x01, 0, 0}, true},
        {"LHa for UNIX", "-lh0-", {'U', 0, 0x00, 0xCA, 0x9A, 0x3B, 0xA4, 0x81, 0, 0, 0, 0}, true},
        {"short", "-lh0-", {'K', 0, 0x00, 0xCA, 0x9A, 0x3B}, false},
        {"not 00h after the system", "-lh0-", {'K', 1, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0xA4, 0x01, 0, 0}, false},
        {"a PMarc comment", "-pm0-", {'K', 0, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0xA4, 0x01, 0, 0}, false},
        {"OS-9 (6809)", "-lh0-", {'9', 0, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0xA4, 0x01, 0, 0}, false},
    };
    for (const auto& c : cases) {
        Member m = stored("C.JSW", "T");
        m.method = c.method;
        Bytes b = level0Member(m);
        // The area goes between the CRC and the data; S grows with it.
        size_t crcEnd = 24 + m.name.size();
        b.insert(b.begin() + long(crcEnd), c.area.begin(), c.area.end());
        b[0] = uint8_t(b[0] + c.area.size());
        b[1] = baseHeaderChecksum(b.data());
        std::vector<Read> r = walkImage(b);
        ASSERT_EQ(r.size(), 1u) << c.what;
        EXPECT_EQ(r[0].title, "T") << c.what;
        EXPECT_EQ(r[0].fields.time, c.unixTime ? time : m.time) << c.what;
        EXPECT_EQ(r[0].fields.date, c.unixTime ? date : m.date) << c.what;
    }
}

// Extended headers are read as they come, however long their chain: the
// member of 1200 bytes of comments is read, and those after it.
TEST(OtherSystemsTest, ALongChainOfExtendedHeadersIsReadWhole) {
    Member big = stored("BIG.JSW", "B");
    big.ext = {{0x3F, Bytes(600, 'c')}, {0x3F, Bytes(600, 'd')}};   // comments
    for (bool level2 : {false, true}) {
        SCOPED_TRACE(level2 ? "level 2" : "level 1");
        auto make = [&](const Member& m) { return level2 ? level2Member(m, 1000000000) : level1Member(m); };
        std::vector<Read> r = walkImage(concat({make(stored("A.JSW", "A")), make(big), make(stored("C.JSW", "C"))}));
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].name, "A.JSW");
        EXPECT_EQ(r[1].name, "BIG.JSW");
        EXPECT_EQ(r[1].title, "B");
        EXPECT_EQ(r[2].name, "C.JSW");
        EXPECT_EQ(r[2].title, "C");
    }
}

}  // namespace
