// SPDX-License-Identifier: GPL-3.0-or-later
// The archiver command lines: their exact text, the batches of five, and
// the names that may stand in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/broken_leads.h"
#include "archive/pack.h"
#include "docs/settings.h"

namespace {

// Rows named by `names`; those whose index is in `marked` carry mark 2.
struct Rows {
    std::vector<std::string> names;
    std::vector<FileEntry> rows;
    std::vector<FileEntry*> table;
    Rows(const std::vector<std::string>& given, const std::vector<int>& marked) : names(given), rows(given.size()) {
        for (size_t i = 0; i < names.size(); i++) {
            rows[i] = FileEntry{0, KindIchitaro, const_cast<char*>(names[i].c_str()), 0x20, 0, 0, 0, const_cast<char*>(""), nullptr};
            table.push_back(&rows[i]);
        }
        for (int m : marked) rows[size_t(m)].mark = 2;
    }
};

// The lines for all rows; leftOut (when given) gets the rows left out.
std::vector<std::string> lines(const SettingsRecord& settings, Rows& r, const char* archive, int extract,
                               std::vector<int>* leftOut = nullptr) {
    std::vector<std::string> out;
    int next = 0;
    int count = int(r.table.size());
    while (next < count) {
        char line[CommandLineSize];
        int left = -1;
        if (nextArchiverLine(settings, line, r.table.data(), count, &next, archive, extract, &left) > 0)
            out.push_back(line);
        if (left >= 0 && leftOut != nullptr) leftOut->push_back(left);
    }
    return out;
}

std::vector<std::string> names(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; i++) v.push_back("F" + std::to_string(i) + ".JSW");
    return v;
}

class PackTest : public ::testing::Test {
protected:
    SettingsRecord settings;
};

TEST_F(PackTest, MarkedRowsGoFiveToALineInCatalogueOrder) {
    const struct { const char* what; int rows; std::vector<int> marked; int extract; std::vector<std::string> expect; } cases[] = {
        {"two members extracted", 3, {0, 2}, 1, {"lha e -m DOCS.LZH  F1.JSW F3.JSW"}},
        {"five marked: one line", 5, {0, 1, 2, 3, 4}, 0,
         {"lha u -m NEW  F1.JSW F2.JSW F3.JSW F4.JSW F5.JSW"}},
        {"six marked: the second line holds one name", 8, {0, 1, 2, 3, 4, 7}, 0,
         {"lha u -m NEW  F1.JSW F2.JSW F3.JSW F4.JSW F5.JSW", "lha u -m NEW  F8.JSW"}},
        {"seven marked", 7, {0, 1, 2, 3, 4, 5, 6}, 0,
         {"lha u -m NEW  F1.JSW F2.JSW F3.JSW F4.JSW F5.JSW", "lha u -m NEW  F6.JSW F7.JSW"}},
        {"unmarked rows give no line", 4, {}, 0, {}},
    };
    for (const auto& c : cases) {
        Rows r(names(c.rows), c.marked);
        EXPECT_EQ(lines(settings, r, c.extract ? "DOCS.LZH" : "NEW", c.extract), c.expect) << c.what;
    }
}

TEST_F(PackTest, ExtractNamesEachStoredPathAndSaysWhatItLeavesOut) {
    // Rows show 8.3 names; the members are named by their stored paths: one
    // that starts with "-" as a path in the current folder, "*" and "?" as
    // they are; a double quote, a control character or a Unix member's
    // backslash cannot stand on the line.
    Rows r({"A.JSW", "MYDOC~1.JSW", "X.JSW", "A~1.JSW", "B.JSW", "C.JSW", "D.JSW", "E.JSW", "F.JSW", "G.JSW",
            "H.JSW"},
           {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::string members[] = {"A.JSW", "My Doc.jsw", "-x.jsw", "two/A.JSW", "b*.jsw", "\x95\x5C \"q\".JSW",
                             "D.JSW", "-my doc.jsw", "tab\t.jsw", "back\\slash.jsw", "q?.jsw"};
    for (size_t i = 0; i < r.rows.size(); i++) r.rows[i].member = members[i].data();
    std::vector<int> leftOut;
    EXPECT_EQ(lines(settings, r, "DOCS.LZH", 1, &leftOut),
              (std::vector<std::string>{"lha e -m DOCS.LZH  A.JSW \"My Doc.jsw\" .\\-x.jsw two/A.JSW b*.jsw",
                                        "lha e -m DOCS.LZH  D.JSW \".\\-my doc.jsw\"", "lha e -m DOCS.LZH  q?.jsw"}));
    EXPECT_EQ(leftOut, (std::vector<int>{5, 8, 9}));
}

// The host names Pack hands to the archiver: each comes back through Melt
// as it is, or Pack leaves it out.
TEST_F(PackTest, HostNamesPackTakes) {
    for (const char* ok : {"report.jsw", "-draft.jsw", "--help.JSW", "q?.jsw", "star*.jsw", "My Doc.jsw",
                           "\xE5\xA0\xB1\xE5\x91\x8A.jsw", "\xE8\xA1\xA8.jsw", "\xE2\x91\xA0.jsw",
                           "\xE3\x80\x9C.jsw"})   // a wave dash: code page 932's full-width tilde
        EXPECT_EQ(isUnfitPackName(ok), 0) << ok;
    const std::string tooLong(231, 'n');
    for (const char* bad : {"", "quote\".jsw", "a\tb.jsw", "back\\slash.jsw", "del\x7F.jsw",
                            "caf\xC3\xA9.jsw",     // no Shift-JIS form
                            "\x95\x5C.jsw",        // Shift-JIS bytes: no UTF-8 name
                            tooLong.c_str()})
        EXPECT_EQ(isUnfitPackName(bad), 1) << bad;
}

TEST_F(PackTest, AWordThatDoesNotFitGoesOnTheNextLineOrIsLeftOut) {
    std::string long1(120, 'L'), long2(240, 'M');
    Rows r({"A.JSW", "B.JSW", "C.JSW"}, {0, 1, 2});
    std::string members[] = {long1 + ".JSW", long1 + ".JSH", long2 + ".JSW"};
    for (size_t i = 0; i < r.rows.size(); i++) r.rows[i].member = members[i].data();
    std::vector<int> leftOut;
    EXPECT_EQ(lines(settings, r, "DOCS.LZH", 1, &leftOut),
              (std::vector<std::string>{"lha e -m DOCS.LZH  " + members[0], "lha e -m DOCS.LZH  " + members[1]}));
    EXPECT_EQ(leftOut, std::vector<int>{2});
}

TEST_F(PackTest, TheToolTextComesFromTheSettings) {
    applySettingsLine(settings, "MELTOOL = unlzh -x");
    applySettingsLine(settings, "PAKTOOL = mklzh");
    Rows r(names(2), {1});
    EXPECT_EQ(lines(settings, r, "ARC.LZH", 1), std::vector<std::string>{"unlzh -x ARC.LZH  F2.JSW"});
    EXPECT_EQ(lines(settings, r, "ARC", 0), std::vector<std::string>{"mklzh ARC  F2.JSW"});
}

TEST_F(PackTest, NamesFitForTheArchiverCommandLine) {
    for (const char* ok : {"NEW", "A", "REPORT.JSW", "\x95\x5C", "\x83\x7C.JSW", "A-B", "NEW~1"})
        EXPECT_EQ(isUnfitArchiverWord(ok), 0) << ok;
    for (const char* bad : {"", "A|B", "X Y", "A*", "A+B", "A,B", "A/B", "A:B", "A;B", "A<B", "A=B", "A>B", "A?",
                            "A[B", "A\\B", "A]B", "A\"B", "A\tB", "A\x1B", "A\x7F", "-M"})
        EXPECT_EQ(isUnfitArchiverWord(bad), 1) << bad;
}

// The byte after a broken lead byte stands on the command line as itself:
// a control byte, a quote or a backslash there makes a member's word unfit,
// a blank or a wildcard an archive name.
TEST_F(PackTest, TheByteAfterABrokenLeadByteIsLookedAt) {
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        std::string word = withBrokenLead(c, "A", "B");
        uint8_t b = endsCString(c) ? 'B' : uint8_t(c.after[0]);
        int member = b < 0x20 || b == 0x7F || b == '"' || b == '\\';
        EXPECT_EQ(isUnfitMemberWord(word.c_str()), member) << c.what;
        EXPECT_EQ(isUnfitArchiverWord(word.c_str()), b != '.' && dosForbiddenNameByte(b)) << c.what;
    }
}

}  // namespace
