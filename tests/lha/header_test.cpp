// SPDX-License-Identifier: GPL-3.0-or-later
// Member headers and names: the level-1 layout written, and what is read back
// from stored names (separators, Shift-JIS second bytes, absolute paths).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "commands.h"
#include "header.h"
#include "wildcard.h"
#include "platform/sys/dos_time.h"
#include "sjis.h"

namespace {

// The first member of an archive image, read by the one header reader.
ArchiveWalk walk;
std::unique_ptr<MemoryArchiveInput> input;
const MemberHeader* first(const std::vector<uint8_t>& image) {
    input = std::make_unique<MemoryArchiveInput>(image.data(), image.size());
    walk = ArchiveWalk{};
    walk.archiveFile = input.get();
    char name[MemberNameSize];
    return readMemberHeader(walk, name) ? &walk.member : nullptr;
}

TEST(Header, Level1LayoutAsTheMsDosArchiverWritesIt) {
    lha::NewMember m{"-lh5-", 100, 250, 0x58A1'6C21u, 0x20, {"REPORT.JSW"}, 0xBEEF};
    auto h = lha::level1Header(m);
    ASSERT_EQ(h.size(), 27u + 10u);
    EXPECT_EQ(h[0], 25 + 10);
    EXPECT_EQ(std::string(h.begin() + 2, h.begin() + 7), "-lh5-");
    EXPECT_EQ(h[7] | h[8] << 8, 100);      // packed size
    EXPECT_EQ(h[11] | h[12] << 8, 250);    // original size
    EXPECT_EQ(h[15] | h[16] << 8, 0x6C21); // time
    EXPECT_EQ(h[17] | h[18] << 8, 0x58A1); // date
    EXPECT_EQ(h[20], 1);
    EXPECT_EQ(h[21], 10);
    EXPECT_EQ(h[32] | h[33] << 8, 0xBEEF);
    EXPECT_EQ(h[34], 'M');
    EXPECT_EQ(h[35] | h[36] << 8, 0);  // no extended header
    unsigned sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum += h[i];
    EXPECT_EQ(h[1], sum & 0xFF);
}

TEST(Header, DirectoriesGoToAnExtendedHeaderCountedInThePackedSize) {
    lha::NewMember m{"-lh0-", 5, 5, 0x58A1'6C21u, 0x20, {"SUB", "\x95\x5C", "A.TXT"}, 0};
    auto h = lha::level1Header(m);
    std::vector<uint8_t> image = h;
    image.insert(image.end(), {'h', 'e', 'l', 'l', 'o', 0});
    const MemberHeader* got = first(image);
    ASSERT_NE(got, nullptr) << walk.problem;
    EXPECT_EQ(lha::storedComponents(got->path), (std::vector<std::string>{"SUB", "\x95\x5C", "A.TXT"}));
    EXPECT_EQ(got->packedSize, 5u);
    EXPECT_EQ(got->dataStart, h.size());
    EXPECT_FALSE(lha::storedAbsolute(got->path));

    image[10] ^= 1;  // damage the header: its checksum no longer matches
    EXPECT_EQ(first(image), nullptr);
    EXPECT_EQ(walk.stopped, WalkDamaged);
}

std::vector<uint8_t> level0(const std::string& name) {
    std::vector<uint8_t> h(22 + name.size() + 2, 0);
    h[0] = static_cast<uint8_t>(h.size() - 2);
    std::memcpy(&h[2], "-lh0-", 5);
    h[20] = 0;
    h[21] = static_cast<uint8_t>(name.size());
    std::memcpy(&h[22], name.data(), name.size());
    unsigned sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum += h[i];
    h[1] = static_cast<uint8_t>(sum);
    return h;
}

TEST(Header, StoredNamesSplitAtSeparatorsOutsideDoubleByteCharacters) {
    struct Case {
        std::string stored;
        std::vector<std::string> path;
        bool absolute;
    };
    const Case cases[] = {
        {"DIR\\FILE.TXT", {"DIR", "FILE.TXT"}, false},
        {"sub/sub2/hello.txt", {"sub", "sub2", "hello.txt"}, false},
        {"\x95\x5C\x8E\xA6.JSW", {"\x95\x5C\x8E\xA6.JSW"}, false},  // 0x5C is the second byte of a character
        {"\\ETC\\PASSWD", {"ETC", "PASSWD"}, true},
        {"C:\\AUTOEXEC.BAT", {"C:", "AUTOEXEC.BAT"}, true},
        {"..\\EVIL", {"..", "EVIL"}, false},
    };
    for (const auto& c : cases) {
        auto img = level0(c.stored);
        const MemberHeader* got = first(img);
        ASSERT_NE(got, nullptr) << walk.problem;
        EXPECT_EQ(lha::storedComponents(got->path), c.path) << c.stored;
        EXPECT_EQ(lha::storedAbsolute(got->path), c.absolute) << c.stored;
    }
}

TEST(Names, ShiftJisAndHostForms) {
    EXPECT_EQ(lha::utf8ToSjis("\xE5\xA0\xB1\xE5\x91\x8A.JSW"), std::string("\x95\xF1\x8D\x90.JSW"));  // 報告
    EXPECT_EQ(lha::utf8ToSjis("\xF0\x9F\x98\x80"), std::nullopt);  // no such character in code page 932
    EXPECT_EQ(lha::nameToHost("\x95\x5C.TXT", false), "\xE8\xA1\xA8.TXT");  // 表: the 0x5C stays inside
    EXPECT_EQ(lha::nameToHost("\xE8\xA1\xA8", true), "\xE8\xA1\xA8");      // a Unix member in UTF-8
    EXPECT_EQ(lha::nameToHost("A\xFF" "B", false), "A%FFB");
    EXPECT_TRUE(lha::sjisEqualNoCase("report.jsw", "REPORT.JSW"));
    EXPECT_FALSE(lha::sjisEqualNoCase("\x83\x41", "\x83\x61"));  // second bytes are not letters
}

TEST(Names, PrintableEscapesWhatATerminalWouldObey) {
    lha::setTerminalUtf8(true);
    EXPECT_EQ(lha::printable("\x1B]2;evil\x07"), "\\x1B]2;evil\\x07");
    EXPECT_EQ(lha::printable("a\xC2\x9B" "b"), "a\\xC2\\x9Bb");  // C1 CSI
    EXPECT_EQ(lha::printable("\xE5\xA0\xB1"), "\xE5\xA0\xB1");
    EXPECT_EQ(lha::printable("\x95\xF1"), "\\x95\\xF1");  // not UTF-8
    lha::setTerminalUtf8(false);
    EXPECT_EQ(lha::printable("\xE5\xA0\xB1"), "\\xE5\\xA0\\xB1");
    lha::setTerminalUtf8(true);
}

TEST(CommandLine, ArchiveNamesAndMemberPatterns) {
    EXPECT_EQ(lha::archiveName("NEW"), "NEW.LZH");
    EXPECT_EQ(lha::archiveName("dir.d/NEW"), "dir.d/NEW.LZH");
    EXPECT_EQ(lha::archiveName("ARC.lzh"), "ARC.lzh");
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"report.jsw", "REPORT.JSW", true}, {"*.JSW", "MEMO.jsw", true},  {"*.*", "README", true},
        {"?EMO.JSW", "MEMO.JSW", true},     {"M*.JSW", "REPORT.JSW", false}, {"MEMO", "MEMO.JSW", false},
        {"?.JSW", "\xE8\xA1\xA8.JSW", true},  // ? is one character, not one byte
    };
    for (const auto& c : cases) EXPECT_EQ(lha::wildcardMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    for (const char* n : {"A.JSW", "a.ctl", "X.Jbw", "Y.JAH"}) EXPECT_TRUE(lha::isDocumentName(n)) << n;
    for (const char* n : {"A.TXT", "JSW", "A.JSWX"}) EXPECT_FALSE(lha::isDocumentName(n)) << n;
}

// The archiver's stamps come from the machine's conversion, the one the
// archive view uses for level-2 times.
TEST(Header, StampsAreTheMachinesDosTimeAndKeepTheirOrder) {
    const char* oldZone = getenv("TZ");
    std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const uint32_t Last = (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    const struct { time_t t; uint32_t stamp; } cases[] = {
        {0, (1u << 5 | 1u) << 16},                               // before 1980: 1980-01-01 00:00
        {889088826, 0x2465u << 16 | 0x48E3u},                    // 1998-03-05 09:07:06
        {4354819199, Last},                                      // 2107-12-31 23:59:59
        {7258118400, Last},                                      // 2200-01-01: the last stamp, not 2107-01-01
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lha::dosStampFromUnix(c.t), c.stamp) << c.t;
        uint16_t time, date;
        dosPackTime(c.t, &time, &date);
        EXPECT_EQ(uint32_t(date) << 16 | time, c.stamp) << c.t;
    }
    EXPECT_EQ(lha::unixFromDosStamp(0x2465u << 16 | 0x48E3u), 889088826);
    // A later file never gets an earlier stamp ("u" replaces by that order).
    EXPECT_LE(lha::dosStampFromUnix(4354819199 - 86400 * 300), lha::dosStampFromUnix(7258118400));
    if (oldZone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

}  // namespace
