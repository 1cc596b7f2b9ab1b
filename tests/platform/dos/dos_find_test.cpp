// SPDX-License-Identifier: GPL-3.0-or-later
// Find first / next: attribute masks, DOS patterns, "." and "..", the
// volume label, and what a search returns about each entry.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "lib/broken_leads.h"
#include "platform/dos/dos_testing.h"

namespace {

using Names = std::vector<std::string>;

class DosFind : public DosTest {
protected:
    void SetUp() override
    {
        DosTest::SetUp();
        tree.dir("d/SUB");
        tree.dir("d/.git");
        tree.file("d/REPORT.JSW", "12345");
        tree.file("d/RO.JSW", "", 0444);
        tree.file("d/.hidden.jsw");
        tree.file("d/README");
        tree.file("d/PACK.LZH");
        ASSERT_EQ(mkfifo(tree.path("d/PIPE.JSW").c_str(), 0644), 0);
    }
    static uint8_t attribOf(const char* pattern, uint16_t mask)
    {
        DosFindData f;
        if (dosFindFirst(pattern, mask, &f) != 0)
            return 0xFF;
        dosFindClose(&f);
        return f.attrib;
    }
};

// In a pattern a broken lead byte is one byte of the name and the byte
// after it is read as itself: "*" is still a wildcard.
TEST_F(DosFind, ABrokenLeadByteLeavesAWildcardAfterIt)
{
    tree.file("d/" + utf8(u8"亜"));  // 889Fh
    ASSERT_EQ(start("A=%", "d"), 0);
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        std::string pattern = withBrokenLead(c, "", "");
        Names want = c.after == "*" ? Names{"\x88\x9F"} : Names{};
        EXPECT_EQ(names(pattern.c_str(), 0), want) << c.what;
    }
}

TEST_F(DosFind, MasksChooseWhatIsFound)
{
    ASSERT_EQ(start("A=%", "d"), 0);
    struct Case {
        uint16_t mask;
        Names expected;
    } cases[] = {
        {0x00, {"PACK.LZH", "README", "REPORT.JSW", "RO.JSW"}},
        {AttrReadOnly | AttrArchive, {"PACK.LZH", "README", "REPORT.JSW", "RO.JSW"}},
        {AttrHidden, {"HIDDEN~1.JSW", "PACK.LZH", "README", "REPORT.JSW", "RO.JSW"}},
        {AttrDirectory, {".", "..", "PACK.LZH", "README", "REPORT.JSW", "RO.JSW", "SUB"}},
        {0xFFFF, {".", "..", "GIT~1", "HIDDEN~1.JSW", "PACK.LZH", "README", "REPORT.JSW", "RO.JSW", "SUB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(names("*.*", c.mask), c.expected);
    }
}

TEST_F(DosFind, PatternsMatchAsDosMatchesThem)
{
    ASSERT_EQ(start("A=%", "d"), 0);
    struct Case {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"*.LZH", {"PACK.LZH"}},
        {"*.lzh", {"PACK.LZH"}},
        {"*", {"README"}},  // no extension only
        {"R*.*", {"README", "REPORT.JSW", "RO.JSW"}},
        {"R?.JSW", {"RO.JSW"}},
        {"REPORT.JSW", {"REPORT.JSW"}},
        {"report.jsw", {"REPORT.JSW"}},
        {"*.J*", {"REPORT.JSW", "RO.JSW"}},
        {"..\\D", {}},  // directories only with the mask
        {"NONE.JSW", {}},
        {"SUB\\*.*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(names(c.pattern, 0), c.expected);
    }
    EXPECT_EQ(names("..\\D", AttrDirectory), (Names{"D"}));
    EXPECT_EQ(names("SUB\\*.*", AttrDirectory), (Names{".", ".."}));
    EXPECT_EQ(names("*.LZH", 0xFFFF), (Names{"PACK.LZH"}));
}

TEST_F(DosFind, AnEmptySearchAndTheEndReportNoMoreFiles)
{
    ASSERT_EQ(start("A=%", "d"), 0);
    DosFindData f;
    EXPECT_EQ(dosFindFirst("*.XYZ", 0, &f), -1);
    EXPECT_EQ(dosLastError(), DosErrNoMoreFiles);
    ASSERT_EQ(dosFindFirst("*.LZH", 0, &f), 0);
    EXPECT_EQ(dosFindNext(&f), -1);
    EXPECT_EQ(dosLastError(), DosErrNoMoreFiles);
    EXPECT_EQ(dosFindNext(&f), -1);
    EXPECT_EQ(dosFindFirst("NOWHERE\\*.*", 0, &f), -1);
    EXPECT_EQ(dosLastError(), DosErrPathNotFound);
}

// Each entry of one search has its own time, however its neighbours' seconds
// run, and a search begun after the zone changed packs in the new zone.
TEST_F(DosFind, TimesFollowEachEntryAndTheZone)
{
    const time_t first = 889088826, second = first + 6;  // 1998-03-05 09:07:06 UTC, 6 s on
    const std::map<std::string, time_t> stamps = {
        {"A.JSW", first}, {"B.JSW", first}, {"C.JSW", second}, {"D.JSW", first}};
    tree.dir("t");
    for (const auto& [name, at] : stamps) {
        tree.file("t/" + name);
        struct timeval tv[2] = {{at, 0}, {at, 0}};
        ASSERT_EQ(utimes(tree.path("t/" + name).c_str(), tv), 0);
    }
    const char* had = getenv("TZ");
    std::string old = had ? had : "";
    auto packed = [&](const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
        std::map<std::string, uint32_t> out;
        DosFindData f;
        for (int r = dosFindFirst("*.JSW", 0, &f); r == 0; r = dosFindNext(&f))
            out[f.name] = uint32_t(f.date) << 16 | f.time;
        return out;
    };
    ASSERT_EQ(start("A=%", "t"), 0);
    const uint32_t day = uint32_t((18 << 9) | (3 << 5) | 5) << 16;
    auto at = [&](int hour, int sec) { return day | uint32_t(hour << 11 | 7 << 5 | sec / 2); };
    using Times = std::map<std::string, uint32_t>;
    EXPECT_EQ(packed("UTC0"), (Times{{"A.JSW", at(9, 6)}, {"B.JSW", at(9, 6)}, {"C.JSW", at(9, 12)}, {"D.JSW", at(9, 6)}}));
    EXPECT_EQ(packed("JST-9"),
              (Times{{"A.JSW", at(18, 6)}, {"B.JSW", at(18, 6)}, {"C.JSW", at(18, 12)}, {"D.JSW", at(18, 6)}}));
    if (had)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(DosFind, AttributesSizeAndTime)
{
    struct timeval tv[2] = {{0, 0}, {0, 0}};
    tv[0].tv_sec = tv[1].tv_sec = localSeconds(1998, 3, 5, 9, 7, 31);
    ASSERT_EQ(utimes(tree.path("d/REPORT.JSW").c_str(), tv), 0);
    tv[0].tv_sec = tv[1].tv_sec = 86400 * 365;  // 1971
    ASSERT_EQ(utimes(tree.path("d/RO.JSW").c_str(), tv), 0);
    ASSERT_EQ(start("A=%", "d"), 0);

    DosFindData f;
    ASSERT_EQ(dosFindFirst("REPORT.JSW", 0, &f), 0);
    EXPECT_EQ(f.attrib, AttrArchive);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.date, (18 << 9) | (3 << 5) | 5);
    EXPECT_EQ(f.time, (9 << 11) | (7 << 5) | 15);
    ASSERT_EQ(dosFindFirst("RO.JSW", 0, &f), 0);
    EXPECT_EQ(f.attrib, AttrArchive | AttrReadOnly);
    EXPECT_EQ(f.date, (0 << 9) | (1 << 5) | 1);  // before 1980: 1980-01-01
    EXPECT_EQ(f.time, 0);
    EXPECT_EQ(attribOf("SUB", AttrDirectory), AttrDirectory);
    EXPECT_EQ(attribOf("GIT~1", 0xFFFF), AttrDirectory | AttrHidden);
    EXPECT_EQ(attribOf("HIDDEN~1.JSW", AttrHidden), AttrArchive | AttrHidden);
    EXPECT_EQ(attribOf("..", AttrDirectory), AttrDirectory);
}

TEST_F(DosFind, AtADriveRootThereIsNoParent)
{
    ASSERT_EQ(start("A=%/d", "d"), 0);
    Names all = names("*.*", 0xFFFF);
    EXPECT_EQ(all.front(), "GIT~1");
    EXPECT_EQ(names("..", AttrDirectory), Names{});
    EXPECT_EQ(names("..\\*.*", 0xFFFF), Names{});
    EXPECT_EQ(dosLastError(), DosErrPathNotFound);
}

TEST_F(DosFind, VolumeLabelOnlyWithItsBitAndOnlyAtTheRoot)
{
    ASSERT_EQ(start("A=%:docs;B=%/d/SUB:DOCUMENTS1;C=%/d/SUB", "d"), 0);
    DosFindData f;
    ASSERT_EQ(dosFindFirst("A:\\*.*", AttrVolume, &f), 0);
    EXPECT_STREQ(f.name, "DOCS");
    EXPECT_EQ(f.attrib, AttrVolume);
    EXPECT_EQ(dosFindNext(&f), -1);  // 08h alone: the label and nothing else
    EXPECT_EQ(names("B:\\*.*", AttrVolume), Names{"DOCUMENT.S1"});
    EXPECT_EQ(names("C:\\*.*", AttrVolume), Names{});  // no label mapped
    EXPECT_EQ(names("A:\\D\\*.*", AttrVolume), Names{});  // not the root
    Names all = names("A:\\*.*", 0xFFFF);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "DOCS");
    EXPECT_EQ(names("*.*", 0xFFFF).front(), ".");
}

TEST_F(DosFind, SearchesRunSideBySideAndStaleIdsEndQuietly)
{
    ASSERT_EQ(start("A=%", "d"), 0);
    DosFindData a, b;
    ASSERT_EQ(dosFindFirst("R*.*", 0, &a), 0);
    ASSERT_EQ(dosFindFirst("*.LZH", 0, &b), 0);
    EXPECT_STREQ(a.name, "README");
    ASSERT_EQ(dosFindNext(&a), 0);
    EXPECT_STREQ(a.name, "REPORT.JSW");
    EXPECT_STREQ(b.name, "PACK.LZH");
    dosFindClose(&a);
    EXPECT_EQ(dosFindNext(&a), -1);
    // Many searches left unfinished do not run out of search slots.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(dosFindFirst("*.*", 0, &a), 0);
    EXPECT_EQ(names("*.LZH", 0), Names{"PACK.LZH"});
}

// What a search gives of each entry, for comparing two searches.
using Found = std::vector<std::tuple<std::string, int, int, int, long>>;

Found found(const char* pattern, uint16_t mask, DosFindWant want)
{
    Found out;
    DosFindData f;
    for (int r = dosFindFirstWhere(pattern, mask, DosFindScope{want, nullptr, false}, &f); r == 0; r = dosFindNext(&f))
        out.emplace_back(f.name, f.attrib, f.time, f.date, static_cast<long>(f.size));
    return out;
}

Found takenBy(const Found& all, DosFindWant want)
{
    Found out;
    for (const auto& e : all)
        if (want(std::get<0>(e).c_str(), (std::get<1>(e) & AttrDirectory) != 0))
            out.push_back(e);
    return out;
}

bool onlyDirectories(const char*, bool directory) { return directory; }
bool directoriesOrJsw(const char* name, bool directory)
{
    const char* dot = std::strrchr(name, '.');
    return directory || (dot && std::strcmp(dot, ".JSW") == 0);
}
bool onlyJswFiles(const char* name, bool directory)
{
    const char* dot = std::strrchr(name, '.');
    return !directory && dot && std::strcmp(dot, ".JSW") == 0;
}

// A filtered search gives exactly the entries of the full one that want
// takes, with the same attributes, times and sizes, whether the listing
// takes entry types from the directory or stats every entry, and whatever
// the links among them point at.
TEST_F(DosFind, AFilteredSearchGivesWhatTheFullOneGivesThatWantTakes)
{
    tree.dir("elsewhere/ADIR");
    tree.file("elsewhere/target.jsw", "abcdefgh");
    ASSERT_EQ(symlink(tree.path("elsewhere/ADIR").c_str(), tree.path("d/LINKDIR.JSW").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("elsewhere/target.jsw").c_str(), tree.path("d/LINKDOC.JSW").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("nowhere").c_str(), tree.path("d/BROKEN.JSW").c_str()), 0);
    EnvGuard guard({"ZAMORAX_NO_DTYPE"});
    for (bool ignoreTypes : {false, true}) {
        SCOPED_TRACE(ignoreTypes ? "types ignored" : "types from the directory");
        if (ignoreTypes)
            setenv("ZAMORAX_NO_DTYPE", "1", 1);
        else
            unsetenv("ZAMORAX_NO_DTYPE");
        ASSERT_EQ(start("A=%", "d"), 0);
        for (uint16_t mask : {uint16_t{AttrDirectory}, uint16_t{0xFFFF}}) {
            SCOPED_TRACE(mask);
            Found all = found("*.*", mask, nullptr);
            for (DosFindWant want : {onlyDirectories, onlyJswFiles})
                EXPECT_EQ(found("*.*", mask, want), takenBy(all, want));
        }
        EXPECT_EQ(names("*.JSW", AttrDirectory), (Names{"LINKDIR.JSW", "LINKDOC.JSW", "REPORT.JSW", "RO.JSW"}));
        // A search that keeps only what a load takes, and one that opens
        // what it gives, give the same.
        for (bool opens : {false, true}) {
            Found some;
            DosFindData f;
            DosFindScope scope{onlyJswFiles, directoriesOrJsw, opens};
            for (int r = dosFindFirstWhere("*.*", 0xFFFF, scope, &f); r == 0; r = dosFindNext(&f))
                some.emplace_back(f.name, f.attrib, f.time, f.date, static_cast<long>(f.size));
            EXPECT_EQ(some, takenBy(found("*.*", 0xFFFF, nullptr), onlyJswFiles)) << opens;
        }
    }
}

// A search for one name, which is looked up instead of found in a listing,
// gives what the search of every name gives of it, in a folder too large
// to be read for a lookup: exact names, other cases, folders, aliases,
// links, and names that are not there or are no file.
TEST_F(DosFind, ASearchForOneNameGivesWhatTheWholeSearchGivesOfIt)
{
    for (int i = 0; i < 400; ++i)
        tree.file("d/filler" + std::to_string(i) + ".txt");
    tree.file("d/lower.jsw", "lower");
    tree.file("d/Mixed.Jsw", "mixed");
    tree.file("d/MIXED.JSW", "exact");
    tree.file("d/Long document name.jsw", "long");
    tree.dir("d/folder");
    ASSERT_EQ(symlink(tree.path("d/lower.jsw").c_str(), tree.path("d/LINKED.JSW").c_str()), 0);
    ASSERT_EQ(start("A=%", "d"), 0);
    Found all = found("*.*", 0xFFFF, nullptr);
    for (const char* name : {"LOWER.JSW", "lower.jsw", "MIXED.JSW", "MIXED~1.JSW", "LONGDO~1.JSW", "FOLDER",
                             "LINKED.JSW", "PIPE.JSW", "NONE.JSW", "FILLER7.TXT"}) {
        SCOPED_TRACE(name);
        std::string upper = dosUpperAscii(name);
        Found expected;
        for (const auto& e : all)
            if (std::get<0>(e) == upper)
                expected.push_back(e);
        EXPECT_EQ(found(name, 0xFFFF, nullptr), expected);
        EXPECT_EQ(found(name, 0, nullptr), takenBy(expected, [](const char*, bool directory) { return !directory; }));
    }
    EXPECT_EQ(names("MIXED~1.JSW", 0).size(), 1u);
}

// Each entry is asked about when its turn comes, as it is then: one that
// turned into a pipe or a folder since the search began is passed over (a
// search that opens what it gives never waits on the pipe), one that
// changed gives its new size, and dosOpenFound reads the file given.
TEST_F(DosFind, EntriesAreTakenAsTheyAreWhenTheirTurnComes)
{
    tree.file("d/A1.JSW", "first");
    tree.file("d/A2.JSW", "two");
    tree.file("d/A3.JSW", "three");
    tree.file("d/A4.JSW", "four");
    ASSERT_EQ(start("A=%", "d"), 0);
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        DosFindData f;
        ASSERT_EQ(dosFindFirstWhere("A*.JSW", 0xFFFF, DosFindScope{onlyJswFiles, directoriesOrJsw, opens}, &f), 0);
        EXPECT_STREQ(f.name, "A1.JSW");
        ASSERT_EQ(unlink(tree.path("d/A2.JSW").c_str()), 0);
        ASSERT_EQ(mkfifo(tree.path("d/A2.JSW").c_str(), 0644), 0);
        ASSERT_EQ(unlink(tree.path("d/A3.JSW").c_str()), 0);
        tree.dir("d/A3.JSW");
        tree.file("d/A4.JSW", "four, longer");
        ASSERT_EQ(dosFindNext(&f), 0);
        EXPECT_STREQ(f.name, "A4.JSW");
        EXPECT_EQ(f.size, 12u);
        int h = dosOpenFound(&f);
        ASSERT_GE(h, 0);
        EXPECT_EQ(readAll(h), "four, longer");
        dosClose(h);
        EXPECT_EQ(dosFindNext(&f), -1);
        // Once the search is over, the name is looked up as dosOpen does.
        h = dosOpenFound(&f);
        ASSERT_GE(h, 0);
        EXPECT_EQ(readAll(h), "four, longer");
        dosClose(h);
        ASSERT_EQ(unlink(tree.path("d/A2.JSW").c_str()), 0);
        ASSERT_EQ(rmdir(tree.path("d/A3.JSW").c_str()), 0);
        tree.file("d/A2.JSW", "two");
        tree.file("d/A3.JSW", "three");
        tree.file("d/A4.JSW", "four");
    }
}

// dosOpenFound meets the open fault and the failures dosOpen meets.
TEST_F(DosFind, OpeningWhatWasFoundMeetsFaultsAndFailures)
{
    tree.file("d/GONE.JSW", "x");
    ASSERT_EQ(start("A=%/d", "d"), 0);
    DosFindData f;
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        faults("open:GONE.JSW@1");
        ASSERT_EQ(dosFindFirstWhere("GONE.JSW", 0, DosFindScope{onlyJswFiles, directoriesOrJsw, opens}, &f), 0);
        EXPECT_EQ(dosOpenFound(&f), -1);
        faults("");
        ASSERT_EQ(dosFindFirstWhere("GONE.JSW", 0, DosFindScope{onlyJswFiles, directoriesOrJsw, opens}, &f), 0);
        ASSERT_EQ(unlink(tree.path("d/GONE.JSW").c_str()), 0);
        int h = dosOpenFound(&f);
        if (opens) {  // opened by the search: the file it gave is read
            ASSERT_GE(h, 0);
            EXPECT_EQ(readAll(h), "x");
            dosClose(h);
        } else {
            EXPECT_EQ(h, -1);
            EXPECT_EQ(dosLastError(), DosErrFileNotFound);
        }
        tree.file("d/GONE.JSW", "x");
    }
    // The drive gone between the search and the open: critical error 2.
    ASSERT_EQ(dosFindFirstWhere("GONE.JSW", 0, DosFindScope{onlyJswFiles, directoriesOrJsw, false}, &f), 0);
    std::filesystem::remove_all(tree.path("d"));
    EXPECT_EQ(dosOpenFound(&f), -1);
    EXPECT_EQ(CriticalLog::codes, std::vector<int>{2});
}

// A link's target that turns from a file into a directory leaves the link's
// directory as it was (so its listing is kept): the next search sees the
// link as a directory all the same.
TEST_F(DosFind, ALinkWhoseTargetChangesKindIsSeenAsItIsNow)
{
    tree.dir("elsewhere");
    tree.file("elsewhere/target");
    ASSERT_EQ(symlink(tree.path("elsewhere/target").c_str(), tree.path("d/LINK.JSW").c_str()), 0);
    usleep(200 * 1000);  // past the margin after which a listing is kept
    ASSERT_EQ(start("A=%", "d"), 0);
    EXPECT_EQ(found("LINK.JSW", 0xFFFF, onlyJswFiles).size(), 1u);
    EXPECT_EQ(found("LINK.JSW", 0xFFFF, onlyDirectories).size(), 0u);
    ASSERT_EQ(unlink(tree.path("elsewhere/target").c_str()), 0);
    ASSERT_EQ(mkdir(tree.path("elsewhere/target").c_str(), 0755), 0);
    EXPECT_EQ(found("LINK.JSW", 0xFFFF, onlyJswFiles).size(), 0u);
    Found now = found("LINK.JSW", 0xFFFF, onlyDirectories);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(std::get<1>(now[0]) & AttrDirectory, AttrDirectory);
}

// A search that opens gives each file it takes open, with its attributes,
// times and size from the open file: over many files, with files too short
// for the title field, a pipe, a link, a folder and a read-only file among
// them (the pipe and the folder are no rows; the link gives its target).
TEST_F(DosFind, ASearchThatOpensGivesEachFileOpen)
{
    tree.dir("e");
    for (int i = 0; i < 150; ++i) {
        std::string body(64, '\0');
        body += "title " + std::to_string(i) + std::string(i % 3 == 0 ? 100 : 0, 'x');
        tree.file("e/D" + std::to_string(1000 + i) + ".JSW", i % 50 == 7 ? std::string("short") : body);
    }
    std::string edge(64, '\0');
    tree.file("e/EDGE.JSW", edge + "ends in the field");
    tree.file("e/EMPTY.JSW", "");
    tree.file("e/RO.JSW", edge + "read only", 0444);
    tree.dir("e/DIR.JSW");
    ASSERT_EQ(mkfifo(tree.path("e/PIPE.JSW").c_str(), 0644), 0);
    ASSERT_EQ(symlink("D1001.JSW", tree.path("e/LINK.JSW").c_str()), 0);
    ASSERT_EQ(start("A=%", "e"), 0);
    std::map<std::string, std::pair<uint8_t, std::string>> rows;  // name: attributes, bytes 64 to 123
    DosFindData f;
    DosFindScope scope{onlyJswFiles, directoriesOrJsw, true};
    for (int r = dosFindFirstWhere("*.JSW", 0xFFFF, scope, &f); r == 0; r = dosFindNext(&f)) {
        char buf[60];
        int h = dosOpenFound(&f);
        EXPECT_GE(h, 0) << f.name;
        int n = h >= 0 ? dosReadAt(h, buf, 60, 64) : -1;
        if (h >= 0)
            dosClose(h);
        rows[f.name] = {f.attrib, n >= 0 ? std::string(buf, n) : "<fail>"};
    }
    ASSERT_EQ(rows.size(), 150u + 4);  // the documents, EDGE, EMPTY, LINK, RO
    EXPECT_EQ(rows["D1000.JSW"].second, "title 0" + std::string(53, 'x'));
    EXPECT_EQ(rows["D1007.JSW"].second, "");
    EXPECT_EQ(rows["EDGE.JSW"].second, "ends in the field");
    EXPECT_EQ(rows["EMPTY.JSW"].second, "");
    EXPECT_EQ(rows["LINK.JSW"].second, "title 1");
    EXPECT_EQ(rows["RO.JSW"], std::make_pair(uint8_t(AttrArchive | AttrReadOnly), std::string("read only")));
    EXPECT_EQ(rows.count("PIPE.JSW") + rows.count("DIR.JSW"), 0u);
}

}  // namespace
