// SPDX-License-Identifier: GPL-3.0-or-later
// The member header walk on archives built byte by byte.
#include <gtest/gtest.h>

#include "lib/broken_leads.h"
#include "lzh/crc16.h"
#include "lzh/lzh_header.h"
#include "lzh/lzh_names.h"
#include "platform/text/sjis.h"
#include "archive_support.h"

namespace {

class LzhTest : public ::testing::Test {
protected:
    void TearDown() override { closeArchive(); }
    bool open(const Bytes& bytes) { return openArchive(dir.write("TEST.LZH", bytes)); }
    TempDir dir;
};

Member member(const std::string& name, size_t dataSize = 30) {
    Member m;
    m.name = name;
    for (size_t i = 0; i < dataSize; i++) m.data.push_back(uint8_t(0x40 + i % 7));  // no "-" in the data
    return m;
}

TEST_F(LzhTest, ThreeMembersComeInFileOrderWithTheirFields) {
    Member a = member("NOTE.TXT"), b = member("REPORT.JSW", 77), c = member("PLAN.JSH");
    b.size = 123456;
    b.time = 0x7BDD;   // 15:30:58
    b.date = 0x2E8F;   // 2003-04-15
    b.attrib = 0x21;
    ASSERT_TRUE(open(concat({level1Member(a), level1Member(b), level1Member(c), {0}})));
    char name[MemberNameSize];
    ASSERT_STREQ(readMemberHeader(testWalk, name), "NOTE.TXT");
    ASSERT_STREQ(readMemberHeader(testWalk, name), "REPORT.JSW");
    EXPECT_EQ(testWalk.member.size, 123456u);
    EXPECT_EQ(testWalk.member.time, 0x7BDD);
    EXPECT_EQ(testWalk.member.date, 0x2E8F);
    EXPECT_EQ(testWalk.member.attrib, 0x21);
    uint32_t bStart = uint32_t(level1Member(a).size());
    EXPECT_EQ(testWalk.member.dataStart, bStart + 35 + 2);   // S = 25 + 10, no extended header
    EXPECT_EQ(testWalk.scanPos, testWalk.member.dataStart + 77);
    ASSERT_STREQ(readMemberHeader(testWalk, name), "PLAN.JSH");
    EXPECT_EQ(readMemberHeader(testWalk, name), nullptr);
}

// An input whose seeks fail from the nth on.
class FailingSeeks final : public ArchiveInput {
public:
    FailingSeeks(const Bytes& bytes, int ok) : in_(bytes.data(), bytes.size()), ok_(ok) {}
    size_t read(uint8_t* buf, size_t count) override { return in_.read(buf, count); }
    int seek(uint64_t pos) override { return ok_-- > 0 ? in_.seek(pos) : -1; }
    uint64_t length() override { return in_.length(); }

private:
    MemoryArchiveInput in_;
    int ok_;
};

// Why the walk ends, and the members it gave before: the end of the
// archive (the end mark, the file's end, padding of 1Ah or 00h, bytes that
// hold no member), a header the archiver reads no further than (cut short,
// a checksum or a header CRC that fails, a level 3 that is none), bytes that
// are no header with a member after them, a member cut short by the file's
// end, or an input that cannot seek. A header CRC that holds, at level 1
// or 2, is read past.
TEST_F(LzhTest, TheWalkSaysWhyItEnded) {
    Member crcd = member("CRC.JSW");
    crcd.ext = {{0x00, Bytes{0, 0}}};
    Bytes good1 = level1Member(crcd), good2 = level2Member(crcd, 889088826u);
    setHeaderCrc(good1);
    setHeaderCrc(good2);
    Bytes bad1 = good1, bad2 = good2;
    bad1[bad1.size() - 34] ^= 1;    // the CRC's low byte: the last size and 30 bytes of data follow it
    bad2[bad2.size() - 34] ^= 1;
    Bytes a = level1Member(member("A.JSW"));
    Bytes badSum = level1Member(member("B.JSW"));
    badSum[1] ^= 1;
    Bytes level3 = level1Member(member("C.JSW"));
    level3[20] = 3;
    const std::vector<std::string> justA{"A.JSW"};
    Bytes cut = level1Member(member("CUT.JSW"));
    cut.resize(cut.size() - 10);
    const std::string tail = "\r\nThis program needs MS-DOS 3.1 or later.\r\n$";
    const struct { const char* what; Bytes bytes; std::vector<std::string> names; WalkStop stopped; } cases[] = {
        {"the end mark", concat({a, {0}}), justA, WalkAtEnd},
        {"the end of the file", a, justA, WalkAtEnd},
        {"the end mark and padding", concat({a, Bytes(40, 0)}), justA, WalkAtEnd},
        {"1Ah padding and no end mark", concat({a, Bytes(128 - a.size() % 128, 0x1A)}), justA, WalkAtEnd},
        {"a short run of 1Ah", concat({a, Bytes(3, 0x1A)}), justA, WalkAtEnd},
        {"a program's tail after the last member", concat({a, Bytes(tail.begin(), tail.end())}), justA, WalkAtEnd},
        {"bytes that are no header before a member", concat({a, Bytes(9, 'x'), a}), justA, WalkDamaged},
        {"a member cut short", concat({a, cut}), {"A.JSW", "CUT.JSW"}, WalkDamaged},
        {"no header at all", Bytes(300, 'x'), {}, WalkAtEnd},
        {"a header cut short", concat({a, Bytes(good1.begin(), good1.begin() + 12)}), justA, WalkDamaged},
        {"an extended header cut short", concat({a, Bytes(good1.begin(), good1.begin() + 36)}), justA, WalkDamaged},
        {"a checksum that fails", concat({a, badSum, a}), justA, WalkDamaged},
        {"level 3", concat({a, level3}), justA, WalkDamaged},
        {"level-1 header CRCs", concat({good1, bad1, a}), {"CRC.JSW"}, WalkDamaged},
        {"level-2 header CRCs", concat({good2, bad2, a}), {"CRC.JSW"}, WalkDamaged},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(open(c.bytes)) << c.what;
        EXPECT_EQ(walkNames(), c.names) << c.what;
        EXPECT_EQ(testWalk.stopped, c.stopped) << c.what;
        closeArchive();
    }
    Bytes two = concat({a, a});
    // The first member takes two seeks (to the search, to the header found).
    for (int ok : {0, 2}) {
        FailingSeeks in(two, ok);
        ArchiveWalk walk{};
        walk.archiveFile = &in;
        EXPECT_EQ(walkNames(walk).size(), size_t(ok / 2)) << ok;
        EXPECT_EQ(walk.stopped, WalkUnreadable) << ok;
    }
}

// Level 3 (sizes 4 bytes wide): its name, Unix time and where its data
// lies, read as the other levels are.
TEST_F(LzhTest, Level3IsReadLikeTheOthers) {
    PinnedZone utc("UTC");
    Member m = member("THREE.JSW", 40);
    m.ext = {{0x02, Bytes{'D', 0xFF}}, {0x00, Bytes{0, 0}}};
    Bytes three = level3Member(m, 889088826u);
    // The header CRC over the whole header, its own field taken as zeros.
    size_t headerSize = three.size() - 40;
    uint16_t crc = crc16(three.data(), headerSize);
    three[headerSize - 4 - 2] = uint8_t(crc);
    three[headerSize - 4 - 1] = uint8_t(crc >> 8);
    ASSERT_TRUE(open(concat({three, level1Member(member("NEXT.JSW"))})));
    char name[MemberNameSize];
    ASSERT_STREQ(readMemberHeader(testWalk, name), "THREE.JSW");
    EXPECT_EQ(testWalk.member.level, 3);
    EXPECT_STREQ(testWalk.member.path, "D/THREE.JSW");
    EXPECT_EQ(testWalk.member.dataStart, headerSize);
    EXPECT_EQ(testWalk.member.date, 0x2465);
    EXPECT_EQ(testWalk.member.time, 0x48E3);
    ASSERT_STREQ(readMemberHeader(testWalk, name), "NEXT.JSW");
    closeArchive();
    three[headerSize - 4 - 2] ^= 1;
    ASSERT_TRUE(open(three));
    EXPECT_EQ(walkNames(), std::vector<std::string>{});
    EXPECT_EQ(testWalk.stopped, WalkDamaged);
    EXPECT_STREQ(testWalk.problem, "header CRC does not match");
}

TEST_F(LzhTest, ArchivesWithoutAMemberGiveNothing) {
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"a single 00h byte", {0}},
        {"an empty file", {}},
        {"no \"-\" at all", Bytes(300, 'x')},
        {"a header whose size byte is 0", concat({{0, 0}, Bytes{'-', 'l', 'h', '5', '-'}, Bytes(30, 0), level1Member(member("A.JSW"))})},
        {"a size below 20", concat({{19, 0}, Bytes{'-', 'l', 'h', '5', '-'}, Bytes(30, 0), level1Member(member("A.JSW"))})},
        {"a header cut short", {30, 0, '-', 'l', 'h', '5', '-', 1, 2, 3}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(open(c.bytes)) << c.what;
        EXPECT_EQ(walkNames(), std::vector<std::string>{}) << c.what;
        closeArchive();
    }
}

// Stray bytes before the first header (a program stub) are searched over
// within 64 KB; between members they end the walk, as the archiver reaches
// nothing past them.
TEST_F(LzhTest, StrayBytesAreSearchedOverBeforeTheFirstMemberOnly) {
    Bytes stub(500, 'Z');
    stub[100] = '-';   // a lone "-" that starts no pattern
    stub[101] = '-';
    ASSERT_TRUE(open(concat({stub, level1Member(member("A.JSW")), Bytes(77, 0x90), level1Member(member("B.JSW"))})));
    EXPECT_EQ(walkNames(), (std::vector<std::string>{"A.JSW"}));
    closeArchive();
    for (size_t length : {65543u, 65544u}) {
        ASSERT_TRUE(open(concat({Bytes(length, 'Z'), level1Member(member("A.JSW")), level1Member(member("B.JSW"))})));
        EXPECT_EQ(walkNames().size(), length == 65543u ? 2u : 0u) << length;
        closeArchive();
    }
}

// The search reads the archive in pieces: an identifier that lies across
// the end of one is found all the same, with its header's first bytes.
TEST_F(LzhTest, AHeaderLyingAcrossTwoReadsOfTheSearchIsFound) {
    for (size_t stubLength = 110; stubLength <= 400; stubLength++) {
        Bytes image = concat({Bytes(stubLength, 'Z'), level1Member(member("LATE.JSW"))});
        MemoryArchiveInput input(image.data(), image.size());
        ArchiveWalk walk{};
        walk.archiveFile = &input;
        char name[MemberNameSize];
        ASSERT_STREQ(readMemberHeader(walk, name), "LATE.JSW") << stubLength;
        EXPECT_EQ(walk.member.dataStart, stubLength + 25 + 8 + 2) << stubLength;
    }
}

TEST_F(LzhTest, MethodLikeTextsOfAProgramStubAreNoHeaders) {
    // A table of method names and a ruled line, as in a self-extracting program.
    Bytes stub = {'\n', 0, '-', 'L', 'H', '5', '-', 0, '-', 'L', 'H', '4', '-', 0, '-', '-', '-', '-', '-', '-', '-', '-'};
    stub.insert(stub.end(), 30, 0x01);
    ASSERT_TRUE(open(concat({Bytes(40, 'M'), stub, level1Member(member("REAL.JSW"))})));
    EXPECT_EQ(walkNames(), std::vector<std::string>{"REAL.JSW"});
}

// A packed size two bytes too large puts scanPos inside the next header:
// the archiver reads nothing there, nor does the walk.
TEST_F(LzhTest, APackedSizeTooLargeEndsTheWalk) {
    Bytes first = level1Member(member("A.JSW"));
    first[7] = uint8_t(first[7] + 2);
    first[1] = baseHeaderChecksum(first.data());
    ASSERT_TRUE(open(concat({first, level1Member(member("B.JSW"))})));
    EXPECT_EQ(walkNames(), std::vector<std::string>{"A.JSW"});
}

TEST_F(LzhTest, APatternInTheFirstTwoBytesIsPassedOver) {
    // A pattern at 0 or at 1 would put its header before the file.
    for (Bytes start : {Bytes{'-', 'l', 'h', '5', '-', 'Z', 'Z'}, Bytes{'Z', '-', 'l', 'h', '5', '-', 'Z'}}) {
        ASSERT_TRUE(open(concat({start, level1Member(member("C.JSW"))})));
        EXPECT_EQ(walkNames(), std::vector<std::string>{"C.JSW"});
        closeArchive();
    }
}

TEST_F(LzhTest, ExtendedHeadersAreFollowedAndSkipped) {
    Member m = member("DOC.JSW", 50);
    m.ext = {{0x00, Bytes{0x12, 0x34}}, {0x40, Bytes{0x20, 0x00}}, {0x7F, Bytes(27, 0)}};  // 5 + 5 + 30 = 40 bytes
    Bytes first = level1Member(m);
    setHeaderCrc(first);
    Bytes bytes = concat({first, level1Member(member("NEXT.JSW"))});
    ASSERT_TRUE(open(bytes));
    char name[MemberNameSize];
    ASSERT_STREQ(readMemberHeader(testWalk, name), "DOC.JSW");
    const uint32_t baseEnd = 25 + 7 + 2;
    EXPECT_EQ(testWalk.member.dataStart, baseEnd + 40);
    EXPECT_EQ(testWalk.scanPos, baseEnd + 40 + 50);
    ASSERT_STREQ(readMemberHeader(testWalk, name), "NEXT.JSW");
}

TEST_F(LzhTest, NamesAreTheFileNamePartAndPathsKeepTheStoredFolders) {
    const struct { const char* what; std::string stored, name, path; } cases[] = {
        {"12 bytes whole", "ABCDEFGH.JSW", "ABCDEFGH.JSW", "ABCDEFGH.JSW"},
        {"DOS path", "DIR\\SUB\\MEMO.JSW", "MEMO.JSW", "DIR/SUB/MEMO.JSW"},
        {"leading separator", "\\DOCS\\A.JSW", "A.JSW", "/DOCS/A.JSW"},
        {"Unix path", "dir/sub/memo.jsw", "memo.jsw", "dir/sub/memo.jsw"},
        {"FFh separator", "DIR\xFFMEMO.JSW", "MEMO.JSW", "DIR/MEMO.JSW"},
        {"a long name keeps its extension", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.JSW", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.JSW",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ.JSW"},
        {"5Ch as a second byte is no separator", "D\\\x95\x5C.JSW", "\x95\x5C.JSW", "D/\x95\x5C.JSW"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(open(level1Member(member(c.stored)))) << c.what;
        char name[MemberNameSize];
        ASSERT_STREQ(readMemberHeader(testWalk, name), c.name.c_str()) << c.what;
        EXPECT_STREQ(testWalk.member.path, c.path.c_str()) << c.what;
        closeArchive();
    }
}

// The folder's components come first; a NUL ends the folder as it ends a
// name, and "." components are dropped.
TEST_F(LzhTest, PathsJoinTheDirectoryHeaderAndTheName) {
    const struct { Bytes dir; const char* path; } cases[] = {
        {{'T', 'W', 'O', 0xFF, 'S', 'U', 'B', 0xFF}, "TWO/SUB/A.JSW"},
        {{'D', 0xFF, 0, 'x', 0xFF}, "D/A.JSW"},
        {{'.', 0xFF, 'D', 0xFF, '.', 0xFF}, "D/A.JSW"},
    };
    for (const auto& c : cases) {
        Member m = member("A.JSW");
        m.ext = {{0x02, c.dir}};
        ASSERT_TRUE(open(level1Member(m)));
        char name[MemberNameSize];
        ASSERT_STREQ(readMemberHeader(testWalk, name), "A.JSW");
        EXPECT_STREQ(testWalk.member.path, c.path);
        closeArchive();
    }
}

// A path over 1023 bytes is given as "", yet the name is still its last
// component; a name part over 255 bytes is cut before the character that
// does not fit.
TEST_F(LzhTest, LongPathsAndNamesAreCutOrGivenUp) {
    const Bytes longDir(1017, 'D');
    Bytes kana = {'X', 'Y'};   // then 150 two-byte characters: 302 bytes
    for (int i = 0; i < 150; i++) kana.insert(kana.end(), {0x82, 0xA0});
    const std::string cutKana(kana.begin(), kana.begin() + 254);
    Bytes subKana = {'S', '\\'};
    subKana.insert(subKana.end(), kana.begin(), kana.end());
    const struct {
        const char* what;
        Bytes dir, name;
        std::string expectName, expectPath;
    } cases[] = {
        {"directory too long", longDir, {'M', 'E', 'M', 'O', '.', 'J', 'S', 'W'}, "MEMO.JSW", ""},
        {"name part too long", {}, kana, cutKana, std::string(kana.begin(), kana.end())},
        {"both too long", longDir, subKana, cutKana, ""},
    };
    for (const auto& c : cases) {
        Member m = member("");
        m.ext = {{0x01, c.name}};
        if (!c.dir.empty()) m.ext.push_back({0x02, c.dir});
        ASSERT_TRUE(open(level1Member(m))) << c.what;
        char name[MemberNameSize];
        ASSERT_STREQ(readMemberHeader(testWalk, name), c.expectName.c_str()) << c.what;
        EXPECT_STREQ(testWalk.member.path, c.expectPath.c_str()) << c.what;
        closeArchive();
    }
}

// A name part over 255 bytes is cut after the broken lead byte at byte 254,
// which is one character; a "/" or FFh after it still ends a component.
TEST_F(LzhTest, ABrokenLeadByteIsOneCharacterOfAStoredName) {
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        std::string stored = withBrokenLead(c, std::string(254, 'A'), "BB");
        std::string name = c.after == "/" || c.after == "\xff" ? "BB" : std::string(254, 'A') + BrokenLead;
        Member m = member("");
        m.ext = {{0x01, Bytes(stored.begin(), stored.end())}};
        ASSERT_TRUE(open(level1Member(m))) << c.what;
        char got[MemberNameSize];
        ASSERT_STREQ(readMemberHeader(testWalk, got), name.c_str()) << c.what;
        closeArchive();
    }
}

TEST_F(LzhTest, ANameInExtendedHeader01hReplacesTheBaseName) {
    Member m = member("");
    m.ext = {{0x01, Bytes{'L', 'O', 'N', 'G', '.', 'J', 'S', 'W'}}};
    ASSERT_TRUE(open(level1Member(m)));
    EXPECT_EQ(walkNames(), std::vector<std::string>{"LONG.JSW"});
}

TEST_F(LzhTest, APackedSizeThatWouldWrapEndsTheWalk) {
    Bytes m = level1Member(member("WRAP.JSW"));
    m[7] = 0xF0;   // packed size FFFFFFF0h
    m[8] = m[9] = m[10] = 0xFF;
    m[1] = baseHeaderChecksum(m.data());
    ASSERT_TRUE(open(concat({level1Member(member("A.JSW")), m})));
    EXPECT_EQ(walkNames(), (std::vector<std::string>{"A.JSW", "WRAP.JSW"}));
}

TEST_F(LzhTest, Level0HasNoExtendedHeaders) {
    Member a = member("SUB\\ZERO.JSW", 40);
    ASSERT_TRUE(open(concat({level0Member(a), level0Member(member("TWO.JSH"))})));
    char name[MemberNameSize];
    ASSERT_STREQ(readMemberHeader(testWalk, name), "ZERO.JSW");
    EXPECT_EQ(testWalk.member.level, 0);
    EXPECT_EQ(testWalk.member.date, 0x2465);
    EXPECT_EQ(testWalk.member.dataStart, 22u + 12u + 2u);   // the CRC at S is no extended size
    EXPECT_EQ(testWalk.scanPos, testWalk.member.dataStart + 40);
    ASSERT_STREQ(readMemberHeader(testWalk, name), "TWO.JSH");
}

// The archiver writes level-1 headers beside the one reader that reads
// them: the view's walk reads them back whole.
TEST_F(LzhTest, WrittenLevel1HeadersReadBackThroughTheWalk) {
    const std::string name = "\x95\x5C\x8E\xA6.JSW";   // 表示.JSW: a trail byte 5Ch
    const std::string dir = "SUB\xFF";
    Level1Member m{"-lh5-", 40, 1234, 0x48E3, 0x2465, 0x21,
                   reinterpret_cast<const uint8_t*>(name.data()), name.size(),
                   reinterpret_cast<const uint8_t*>(dir.data()), dir.size(), 0xBEEF};
    Bytes image(level1HeaderRoom(dir.size()));
    size_t length = writeLevel1Header(m, image.data(), image.size());
    ASSERT_EQ(length, 27 + name.size() + 3 + dir.size());
    image.resize(length);
    image.insert(image.end(), 40, 0x41);
    image.push_back(0);

    MemoryArchiveInput input(image.data(), image.size());
    ArchiveWalk walk{};
    walk.archiveFile = &input;
    char walked[MemberNameSize];
    ASSERT_STREQ(readMemberHeader(walk, walked), name.c_str());
    EXPECT_EQ(walk.member.size, 1234u);
    EXPECT_EQ(walk.member.time, 0x48E3);
    EXPECT_EQ(walk.member.date, 0x2465);
    EXPECT_EQ(walk.member.attrib, 0x21);
    EXPECT_EQ(walk.member.crc, 0xBEEF);
    EXPECT_EQ(walk.member.os, 'M');
    EXPECT_EQ(walk.member.dataStart, length);
    EXPECT_EQ(walk.member.packedSize, 40u);   // the directory's header counts as packed data, not as the data
    EXPECT_EQ(std::string(walk.member.path), "SUB/" + name);
    EXPECT_EQ(walk.scanPos, length + 40);
    EXPECT_EQ(readMemberHeader(walk, walked), nullptr);
    EXPECT_EQ(walk.stopped, WalkAtEnd);

    image[HdrOriginalSize] ^= 1;   // its checksum no longer holds
    MemoryArchiveInput again(image.data(), image.size());
    ArchiveWalk second{};
    second.archiveFile = &again;
    EXPECT_EQ(readMemberHeader(second, walked), nullptr);
    EXPECT_EQ(second.stopped, WalkDamaged);
    EXPECT_STREQ(second.problem, "header checksum does not match");
}

TEST_F(LzhTest, Level1HeadersThatDoNotFitAreNotWritten) {
    const std::string longName(231, 'N');
    const std::string bigDir(0xFFFD, 'D');
    uint8_t out[512];
    const struct { const char* what; std::string name, dir; uint64_t packed, original; size_t room; } cases[] = {
        {"no name", "", "", 10, 10, sizeof out},
        {"a name of 231 bytes", longName, "", 10, 10, sizeof out},
        {"a directory header of 64 KB", "A.JSW", bigDir, 10, 10, sizeof out},
        {"a packed size that passes 4 GB with the directory's header", "A.JSW", "SUB\xFF", 0xFFFFFFFFu - 6, 10, sizeof out},
        {"an original size of 4 GB", "A.JSW", "", 10, 0x100000000u, sizeof out},
        {"too little room", "A.JSW", "", 10, 10, 31},
    };
    for (const auto& c : cases) {
        Level1Member m{"-lh5-", c.packed, c.original, 0, 0x21, 0x20,
                       reinterpret_cast<const uint8_t*>(c.name.data()), c.name.size(),
                       reinterpret_cast<const uint8_t*>(c.dir.data()), c.dir.size(), 0};
        EXPECT_EQ(writeLevel1Header(m, out, c.room), 0u) << c.what;
    }
}

TEST_F(LzhTest, Level2TakesNameAttributeAndUnixTimeFromItsHeader) {
    PinnedZone utc("UTC");
    Member a = member("TWO.JSW", 60);
    a.ext = {{0x02, Bytes{'D', 'I', 'R', 0xFF}}, {0x40, Bytes{0x21, 0x00}}};
    a.size = 4321;
    // 1998-03-05 09:07:06 UTC
    Bytes bytes = concat({level2Member(a, 889088826u), level2Member(member("NEXT.JSH"), 889088826u)});
    ASSERT_TRUE(open(bytes));
    char name[MemberNameSize];
    ASSERT_STREQ(readMemberHeader(testWalk, name), "TWO.JSW");
    EXPECT_EQ(testWalk.member.level, 2);
    EXPECT_EQ(testWalk.member.size, 4321u);
    EXPECT_EQ(testWalk.member.date, 0x2465);
    EXPECT_EQ(testWalk.member.time, 0x48E3);
    EXPECT_EQ(testWalk.member.attrib, 0x21);
    const uint32_t headerSize = 24 + 2 + (3 + 7) + (3 + 4) + (3 + 2);
    EXPECT_EQ(testWalk.member.dataStart, headerSize);
    EXPECT_EQ(testWalk.scanPos, headerSize + 60);
    ASSERT_STREQ(readMemberHeader(testWalk, name), "NEXT.JSH");
    EXPECT_EQ(testWalk.member.attrib, 0x20);   // no 40h header: the byte at 19
    EXPECT_EQ(readMemberHeader(testWalk, name), nullptr);
}

}  // namespace

namespace {

// Component ends byte by byte, as the rule reads: a lead byte with a trail
// byte after it takes that byte; "/", FFh and (not in a UTF-8 name) "\" end,
// also right after a lead byte, which is then a broken character of its own.
size_t componentEndByteByByte(const Bytes& p, size_t from, bool utf8) {
    for (size_t i = from; i < p.size(); i++) {
        uint8_t b = p[i];
        if (!utf8 && isSjisLead(b) && i + 1 < p.size() && isSjisTrail(p[i + 1]))
            i++;
        else if (b == '/' || b == 0xFF || (b == '\\' && !utf8))
            return i;
    }
    return p.size();
}

// Every path of up to 7 bytes over plain, separator, lead and trail bytes,
// from every offset, as Shift-JIS and as UTF-8: the walk stops where the
// byte-by-byte rule stops.
TEST(StoredComponentEnd, StopsWhereTheByteByByteRuleStops) {
    const uint8_t alphabet[] = {'a', '/', '\\', 0xFF, 0x81, 0xE0};
    for (size_t len = 0; len <= 7; len++) {
        size_t combos = 1;
        for (size_t i = 0; i < len; i++) combos *= sizeof alphabet;
        for (size_t c = 0; c < combos; c++) {
            Bytes p;
            for (size_t i = 0, v = c; i < len; i++, v /= sizeof alphabet) p.push_back(alphabet[v % sizeof alphabet]);
            for (size_t from = 0; from <= len; from++)
                for (bool utf8 : {false, true})
                    ASSERT_EQ(storedComponentEnd(p.data(), p.size(), from, utf8), componentEndByteByByte(p, from, utf8))
                        << "length " << len << " combination " << c << " from " << from << " utf8 " << utf8;
        }
    }
}

}  // namespace

// The CRC taken eight bytes at a time equals the one taken a bit at a time,
// for every length up to 40 and every point a buffer is split at.
TEST(Crc16, EverySplitGivesTheBitByBitCrc) {
    auto bitByBit = [](const uint8_t* p, size_t n) {
        unsigned c = 0;
        for (size_t i = 0; i < n; i++) {
            c ^= p[i];
            for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        }
        return uint16_t(c);
    };
    uint8_t buf[41];
    unsigned seed = 7;
    for (uint8_t& b : buf) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    for (size_t n = 0; n <= 40; n++)
        for (size_t split = 0; split <= n; split++)
            ASSERT_EQ(crc16Update(crc16Update(0, buf + 1, split), buf + 1 + split, n - split), bitByBit(buf + 1, n))
                << n << " bytes split at " << split;
    EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);   // CRC-16/ARC's check value
}

// Parts taken apart and joined give the CRC of the whole, at every split,
// and across a long run of zeros (the lengths' higher bits).
TEST(Crc16, JoinedPartsGiveTheCrcOfTheWhole) {
    uint8_t buf[41];
    unsigned seed = 11;
    for (uint8_t& b : buf) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    for (size_t n = 0; n <= 40; n++)
        for (size_t split = 0; split <= n; split++)
            ASSERT_EQ(crc16Combine(crc16(buf, split), crc16(buf + split, n - split), n - split), crc16(buf, n))
                << n << " bytes split at " << split;
    std::vector<uint8_t> zeros(300000, 0);
    zeros.push_back(0x5A);
    EXPECT_EQ(crc16Combine(crc16(buf, 41), crc16(zeros.data(), zeros.size()), zeros.size()),
              crc16Update(crc16(buf, 41), zeros.data(), zeros.size()));
}
