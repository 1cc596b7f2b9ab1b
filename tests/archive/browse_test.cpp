// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an archive's members into the archive catalogue: which members
// become rows, and the title each row takes from its decoded start.
#include <gtest/gtest.h>

#include "archive/browse.h"
#include "archive_support.h"
#include "docs/catalogue.h"

namespace {

// A document whose bytes 64 on hold `title`, as -lh5- data or, with
// -lh0-, as it is.
Member document(const std::string& name, const Bytes& title, const std::string& method = "-lh5-") {
    Bytes doc(200, 0);
    for (size_t i = 0; i < title.size(); i++) doc[64 + i] = title[i];
    Member m;
    m.name = name;
    m.method = method;
    m.data = method == "-lh0-" ? doc : literalStream(doc, 200);
    if (method == "-lh0-") m.size = uint32_t(doc.size());
    return m;
}

class BrowseTest : public ::testing::Test {
protected:
    void TearDown() override {
        releaseCatalogue(&ctx.list.archive);
        closeArchive();
    }
    // Reads the archive made of these members (its last cut bytes
    // short); the rows' names, and in outcome what the reading came to.
    std::vector<std::string> read(const std::vector<Bytes>& members, size_t cut = 0) {
        Bytes bytes;
        for (const Bytes& m : members) bytes.insert(bytes.end(), m.begin(), m.end());
        bytes.resize(bytes.size() - cut);
        EXPECT_TRUE(openArchive(dir.write("A.LZH", bytes)));
        ctx.list.archive.count = 0;
        outcome = readArchiveMembers(ctx, testWalk);
        std::vector<std::string> names;
        for (int i = 0; i < ctx.list.archive.count; i++) names.push_back(ctx.list.archive.entries[i]->name);
        return names;
    }
    std::string title(int i) { return ctx.list.archive.entries[i]->title; }
    TempDir dir;
    ProgramContext ctx;
    MembersRead outcome = MembersAll;
};

const Bytes Long(70, 'T');   // longer than any title field

TEST_F(BrowseTest, Lh5AndStoredDocumentsBecomeRowsInArchiveOrder) {
    Member note = document("NOTE.TXT", {'n'});
    Member report = document("REPORT.JSW", {'r'});
    report.size = 2000;
    report.time = 0x7BDD;
    report.date = 0x2E8F;
    report.attrib = 0x21;
    std::vector<std::string> names = read({level1Member(note), level1Member(document("STORED.JSW", {'s'}, "-lh0-")),
                                           level1Member(report), level1Member(document("OLD.JAC", {'o'}, "-lh2-")),
                                           level1Member(document("PLAN.JSH", {'p'})), level1Member(document("SUB.LZH", {'z'}))});
    ASSERT_EQ(names, (std::vector<std::string>{"STORED.JSW", "REPORT.JSW", "PLAN.JSH"}));
    EXPECT_EQ(title(0), "s");
    const FileEntry* r = ctx.list.archive.entries[1];
    EXPECT_EQ(r->kind, KindIchitaro);
    EXPECT_EQ(r->mark, 0);
    EXPECT_EQ(r->size, 2000u);
    EXPECT_EQ(r->time, 0x7BDD);
    EXPECT_EQ(r->date, 0x2E8F);
    EXPECT_EQ(r->attrib, 0x21);
    EXPECT_EQ(title(1), "r");
    EXPECT_EQ(ctx.list.archive.entries[2]->kind, KindHanako);
}

TEST_F(BrowseTest, TheTitleFieldLengthFollowsTheKind) {
    const struct { const char* name; size_t length; } cases[] = {
        {"A.JSH", 64}, {"A.JAH", 60}, {"A.JSW", 60}, {"A.CTL", 60}, {"A.JAC", 60},
    };
    for (const auto& c : cases) {
        read({level1Member(document(c.name, Long))});
        ASSERT_EQ(ctx.list.archive.count, 1) << c.name;
        EXPECT_EQ(title(0), std::string(c.length, 'T')) << c.name;
        releaseCatalogue(&ctx.list.archive);
        closeArchive();
    }
}

TEST_F(BrowseTest, TitlesKeepFFhBytesAndEndAtTheirFirstNul) {
    read({level1Member(document("FF.JSW", {0xFF, 'a', 0xFF, 0xFF, 'b'})),
          level1Member(document("NUL.JSW", {'x', 'y', 0, 'z'}))});
    ASSERT_EQ(ctx.list.archive.count, 2);
    EXPECT_EQ(title(0), "\xFF" "a\xFF\xFF" "b");
    EXPECT_EQ(title(1), "xy");
}

// A member that decodes to nothing (a bad first block) still gets its row,
// with an empty title, not the title of the member before it.
TEST_F(BrowseTest, AMemberThatDecodesToNothingHasAnEmptyTitle) {
    Member bad = document("BAD.JSW", {});
    bad.data = Bytes{0x00, 0x10, 0xFF, 0xFF, 0xFF};   // code-length count 31
    read({level1Member(document("GOOD.JSW", Long)), level1Member(bad)});
    ASSERT_EQ(ctx.list.archive.count, 2);
    EXPECT_EQ(title(1), "");
}

// 512 rows at most; a 513th document that would be a row says that the
// list is not the whole archive, members that would not be rows do not.
TEST_F(BrowseTest, AtMost512RowsAreListedAndMoreAreSaid) {
    std::vector<Bytes> members;
    for (int i = 0; i < 513; i++) {
        char name[16];
        snprintf(name, sizeof name, "D%03d.JSW", i);
        members.push_back(level1Member(document(name, {uint8_t('0' + i % 10)})));
    }
    Bytes last = members.back();
    members.pop_back();
    members.push_back(level1Member(document("NOTE.TXT", {'n'})));
    members.push_back(level1Member(document("OLD.JSW", {'o'}, "-lh2-")));
    std::vector<std::string> names = read(members);
    ASSERT_EQ(names.size(), 512u);
    EXPECT_EQ(outcome, MembersAll);
    releaseCatalogue(&ctx.list.archive);
    closeArchive();

    members.push_back(last);
    names = read(members);
    ASSERT_EQ(names.size(), 512u);
    EXPECT_EQ(names.front(), "D000.JSW");
    EXPECT_EQ(names.back(), "D511.JSW");
    EXPECT_EQ(outcome, MembersTooMany);
}

// A document member cut short by the end of the archive is no row, and the
// reading says the archive is damaged; so does a header the walk ends at,
// and a member of no document cut short (the walk ends at it).
TEST_F(BrowseTest, AMemberCutShortOrADamagedHeaderIsSaid) {
    Bytes good = level1Member(document("GOOD.JSW", {'g'}));
    Bytes badSum = level1Member(document("BAD.JSW", {'b'}));
    badSum[1] ^= 1;
    const struct { const char* what; std::vector<Bytes> members; size_t cut; size_t rows; MembersRead outcome; } cases[] = {
        {"whole", {good, good}, 0, 2, MembersAll},
        {"a document cut by one byte", {good, level1Member(document("CUT.JSW", Long))}, 1, 1, MembersDamaged},
        {"a document cut inside its start", {good, level1Member(document("CUT.JSW", Long))}, 150, 1, MembersDamaged},
        {"a cut member of no document", {good, level1Member(document("CUT.TXT", Long))}, 150, 1, MembersDamaged},
        {"a damaged header", {good, badSum, good}, 0, 1, MembersDamaged},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = read(c.members, c.cut);
        EXPECT_EQ(names.size(), c.rows) << c.what;
        EXPECT_EQ(outcome, c.outcome) << c.what;
        releaseCatalogue(&ctx.list.archive);
        closeArchive();
    }
}

}  // namespace
