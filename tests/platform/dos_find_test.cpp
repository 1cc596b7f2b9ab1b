// Find first / next: attribute masks, DOS patterns, "." and "..", the
// volume label, and what a search returns about each entry.
#include <sys/stat.h>
#include <sys/time.h>

#include "dos_testing.h"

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

}  // namespace
