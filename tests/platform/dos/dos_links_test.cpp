// SPDX-License-Identifier: GPL-3.0-or-later
// Writes through symbolic links: only onto a file inside the drive with the
// link's own extension; any other link refuses writing (as a read-only
// file does, and shows the read-only attribute), its target untouched.
#include <unistd.h>

#include "platform/dos/dos_testing.h"

namespace {

class DosLinks : public DosTest {
protected:
    void SetUp() override
    {
        DosTest::SetUp();
        tree.dir("drive/SUB");
        tree.dir("outdir");
        tree.file("victim.txt", "victim bytes");
        tree.file("outside.jsw", "outside doc");
        tree.file("outdir/far.jsw", "far doc");
        tree.file("drive/notes.txt", "notes");
        tree.file("drive/SUB/real.jsw", "real doc");
        tree.file("drive/SUB/fig.jsh", "hanako");
        link("../victim.txt", "drive/OUT.JSW");
        link(tree.path("outside.jsw"), "drive/OUTDOC.JSW");  // absolute target
        link("notes.txt", "drive/TXT.JSW");
        link("SUB/fig.jsh", "drive/KIND.JSW");
        link("SUB/real.jsw", "drive/GOOD.JSW");
        link("../outdir", "drive/FAR");
        ASSERT_EQ(start("A=%/drive", "drive"), 0);
    }
    void link(const std::string& target, const std::string& at)
    {
        ASSERT_EQ(symlink(target.c_str(), tree.path(at).c_str()), 0) << at;
    }
    uint8_t attribOf(const char* name)
    {
        DosFindData data;
        EXPECT_EQ(dosFindFirst(name, AttrReadOnly | AttrDirectory, &data), 0) << name;
        dosFindClose(&data);
        return data.attrib;
    }
};

TEST_F(DosLinks, OnlyALinkOntoADocumentOfItsKindInsideTheDriveIsWritten)
{
    struct Case {
        const char* name;
        bool writable;
        const char* target;  // relative to the tree
        const char* before;
    };
    const Case cases[] = {
        {"OUT.JSW", false, "victim.txt", "victim bytes"},
        {"OUTDOC.JSW", false, "outside.jsw", "outside doc"},
        {"TXT.JSW", false, "drive/notes.txt", "notes"},
        {"KIND.JSW", false, "drive/SUB/fig.jsh", "hanako"},
        {"FAR\\FAR.JSW", false, "outdir/far.jsw", "far doc"},
        {"GOOD.JSW", true, "drive/SUB/real.jsw", "real doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int h = dosOpen(c.name, OpenReadWrite);
        if (c.writable) {
            ASSERT_GE(h, 0);
            EXPECT_EQ(dosWrite(h, "R", 1), 1);
            EXPECT_EQ(dosClose(h), 0);
            EXPECT_EQ(tree.read(c.target), "Real doc");
            EXPECT_EQ(attribOf(c.name) & AttrReadOnly, 0);
            continue;
        }
        EXPECT_EQ(h, -1);
        EXPECT_EQ(dosLastError(), DosErrAccessDenied);
        EXPECT_EQ(dosCreate(c.name, 0), -1);  // would truncate
        EXPECT_EQ(tree.read(c.target), c.before);
        if (std::string(c.name).find('\\') == std::string::npos) {
            EXPECT_EQ(attribOf(c.name) & AttrReadOnly, AttrReadOnly);
        }
        // Reading through the link stays as it was.
        h = dosOpen(c.name, OpenRead);
        ASSERT_GE(h, 0);
        EXPECT_EQ(dosClose(h), 0);
    }
    char target[64] = {};
    ASSERT_GT(readlink(tree.path("drive/OUT.JSW").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../victim.txt");
    EXPECT_TRUE(CriticalLog::codes.empty());
}

TEST_F(DosLinks, CreateThroughAGoodLinkTruncatesTheTargetAndNewFilesNeverGoOutside)
{
    int h = dosCreate("GOOD.JSW", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(tree.read("drive/SUB/real.jsw"), "");
    EXPECT_EQ(dosCreateNew("FAR\\NEW.JSW", 0), -1);
    EXPECT_FALSE(tree.exists("outdir/NEW.JSW"));
    EXPECT_FALSE(tree.exists("outdir/new.jsw"));
}

// A folder reached through a link: entered, and written by name in, only
// while what the link leads to lies inside the drive; a link turned
// outside after it was entered is checked again at each write.
TEST_F(DosLinks, FolderLinksAreEnteredAndWrittenOnlyInsideTheDrive)
{
    link("SUB", "drive/INDIR");
    tree.file("outdir/real.jsw", "far real");
    EXPECT_EQ(dosChdir("FAR"), -1);
    EXPECT_EQ(dosLastError(), DosErrPathNotFound);
    ASSERT_EQ(dosChdir("INDIR"), 0);
    char cwd[80];
    ASSERT_EQ(dosGetCwd(cwd, sizeof cwd), 0);
    EXPECT_STREQ(cwd, "A:\\INDIR");
    // Through the link inside: each write lands in SUB.
    EXPECT_EQ(dosRename("REAL.JSW", "MOVED.JSW"), 0);
    EXPECT_TRUE(tree.exists("drive/SUB/MOVED.JSW"));
    EXPECT_EQ(dosRename("MOVED.JSW", "real.jsw"), 0);
    int probe = dosCreateTemp("ZAMTST.$$$");
    ASSERT_GE(probe, 0);
    EXPECT_EQ(dosClose(probe), 0);

    // The link now leads outside: no write by name goes there.
    ASSERT_EQ(unlink(tree.path("drive/INDIR").c_str()), 0);
    link("../outdir", "drive/INDIR");
    struct Write {
        const char* what;
        int (*call)();
    };
    const Write writes[] = {
        {"rename", [] { return dosRename("REAL.JSW", "MOVED.JSW"); }},
        {"rename into it", [] { return dosRename("\\NOTES.TXT", "NOTES.TXT"); }},
        {"delete", [] { return dosDelete("REAL.JSW"); }},
        {"create", [] { return dosCreate("NEW.JSW", 0); }},
        {"open", [] { return dosOpen("REAL.JSW", OpenReadWrite); }},
        {"probe", [] { return dosCreateTemp("ZAMTST.$$$"); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(w.call(), -1);
        EXPECT_EQ(dosLastError(), DosErrAccessDenied);
    }
    EXPECT_EQ(tree.read("outdir/real.jsw"), "far real");
    EXPECT_EQ(tree.read("drive/notes.txt"), "notes");
    EXPECT_FALSE(tree.exists("outdir/MOVED.JSW"));
    EXPECT_FALSE(tree.exists("outdir/NEW.JSW"));
    EXPECT_FALSE(tree.exists("outdir/NOTES.TXT"));
    EXPECT_FALSE(tree.exists("outdir/notes.txt"));
}

}  // namespace
