// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: the mapping, the start directory, per-drive current directories,
// drives that are not ready, and the drive root as a wall.
#include "platform/dos/dos_testing.h"

namespace {

// Starts the DOS layer with different drive mappings over a temporary host tree and checks which
// DOS paths come out. A mapping lists LETTER=DIRECTORY pairs separated by semicolons, with % for
// the root of the tree, and start() also takes the host directory to begin in. Drives are numbered
// from 0 for A. A test may call start() again to replace the mapping, or change the host tree
// under a running one.
class DosDrives : public DosTest {};

TEST_F(DosDrives, StartDirectoryIsTheHostDirectorySeenThroughTheMapping)
{
    tree.dir("home/alice/docs");
    tree.dir("home/alice/Long Folder");
    ASSERT_EQ(start("A=%", "home/alice/docs"), 0);
    EXPECT_EQ(dosGetDisk(), 0);
    EXPECT_EQ(cwd(), "A:\\HOME\\ALICE\\DOCS");
    // "Long Folder" does not fit 8.3: the space goes, six letters stay and ~1 is added, giving
    // LONGFO~1.
    ASSERT_EQ(dosChdir("..\\LONGFO~1"), 0);
    EXPECT_EQ(cwd(), "A:\\HOME\\ALICE\\LONGFO~1");
    ASSERT_EQ(start("A=%", "home/alice/Long Folder"), 0);
    EXPECT_EQ(cwd(), "A:\\HOME\\ALICE\\LONGFO~1");
}

TEST_F(DosDrives, TheLongestMappedRootHoldsTheStart)
{
    tree.dir("home/alice/docs/sub");
    // The start lies below both roots. C's is the longer one, so C becomes current and only "sub"
    // is left as its path.
    ASSERT_EQ(start("A=%;C=%/home/alice/docs", "home/alice/docs/sub"), 0);
    EXPECT_EQ(dosGetDisk(), 2);
    EXPECT_EQ(cwd(), "C:\\SUB");
    // The result comes from the highest letter, not from the number of drives: A and C are two
    // drives, yet it is 3.
    EXPECT_EQ(dosSelectDisk(0), 3);  // highest mapped letter C
    // A drive that does not hold the start begins at its root.
    EXPECT_EQ(cwd(), "A:\\");
}

// Only the first case fails because of the start "out"; the others have faulty mappings.
// LABELTOOLONG has 12 letters, one over the limit.
TEST_F(DosDrives, BadStartsSayWhyAndFail)
{
    tree.dir("in");
    tree.dir("out");
    struct Case {
        const char* mapping;
        const char* message;
    } cases[] = {
        {"A=%/in", "lies on no drive"},
        {"A", "is not LETTER=DIRECTORY"},
        {"1=%", "is not LETTER=DIRECTORY"},
        {"A=%;A=%/in", "mapped twice"},
        {"A=%:LABELTOOLONG", "longer than 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping);
        testing::internal::CaptureStderr();
        // EXPECT, not ASSERT: leaving the test here would keep stderr captured, and googletest
        // allows only one capture at a time.
        EXPECT_NE(start(c.mapping, "out"), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(DosDrives, EachDriveKeepsItsOwnDirectory)
{
    tree.dir("a/x/y");
    tree.dir("b/z");
    ASSERT_EQ(start("A=%/a;B=%/b", "a"), 0);
    ASSERT_EQ(dosChdir("X\\Y"), 0);
    ASSERT_EQ(dosChdir("B:\\Z"), 0);  // sets B's directory, A stays current
    EXPECT_EQ(dosGetDisk(), 0);
    EXPECT_EQ(cwd(), "A:\\X\\Y");
    dosSelectDisk(1);
    EXPECT_EQ(cwd(), "B:\\Z");
    dosSelectDisk(0);
    EXPECT_EQ(cwd(), "A:\\X\\Y");
    // Without a letter the path means the current drive, so B keeps its directory.
    ASSERT_EQ(dosChdir("\\"), 0);
    EXPECT_EQ(cwd(), "A:\\");
    ASSERT_EQ(dosChdir("x"), 0);
    EXPECT_EQ(cwd(), "A:\\X");
    EXPECT_EQ(dosChdir("NOPE"), -1);
    EXPECT_EQ(dosLastError(), DosErrPathNotFound);
    // A failed change leaves the directory as it was.
    EXPECT_EQ(cwd(), "A:\\X");
}

TEST_F(DosDrives, UnmappedLettersAreInvalidAndMissingDirectoriesNotReady)
{
    tree.dir("a");
    ASSERT_EQ(start("A=%/a;B=%/floppy", "a"), 0);
    EXPECT_EQ(dosSelectDisk(2), 2);  // C is not mapped: nothing changes
    EXPECT_EQ(dosGetDisk(), 0);
    EXPECT_EQ(dosOpen("C:\\X.JSW", OpenRead), -1);
    EXPECT_EQ(dosLastError(), DosErrInvalidDrive);
    // An unmapped letter is an ordinary error and is not put to the handler.
    EXPECT_TRUE(CriticalLog::codes.empty());

    EXPECT_EQ(dosDriveReady(1), 0);
    EXPECT_EQ(CriticalLog::codes, std::vector<int>{2});
    dosSelectDisk(1);
    EXPECT_EQ(dosGetDisk(), 1);  // selecting does not touch the disk
    EXPECT_EQ(cwd(), "<fail>");
    EXPECT_EQ(dosLastError(), DosErrNotReady);
    // The first 2 came from dosDriveReady(), the second from cwd(); selecting the drive added
    // none.
    EXPECT_EQ(CriticalLog::codes, (std::vector<int>{2, 2}));
    EXPECT_EQ(CriticalLog::devices.back() & 0xFF, 1);  // drive B

    // The disk goes in: the same drive works.
    tree.dir("floppy");
    tree.file("floppy/X.JSW", "x");
    // Readiness is looked up anew, so the directory counts without another start().
    EXPECT_EQ(dosDriveReady(1), 1);
    EXPECT_EQ(cwd(), "B:\\");
    EXPECT_EQ(dosFile("X.JSW"), "x");
}

TEST_F(DosDrives, AHandlerAskingToRetrySeesTheDiskArrive)
{
    tree.dir("a");
    ASSERT_EQ(start("A=%/a;B=%/floppy", "a"), 0);
    // Static so that the lambda, which captures nothing, can reach the tree.
    static TempTree* t = &tree;
    dosSetCriticalHandler([](uint16_t, uint16_t code, void*) {
        CriticalLog::codes.push_back(code);
        t->dir("floppy");  // the user puts the disk in and presses a key
        // Answer 1 repeats the check, which now finds the directory; hence ready, with a single
        // code logged.
        return 1;
    });
    EXPECT_EQ(dosDriveReady(1), 1);
    EXPECT_EQ(CriticalLog::codes, std::vector<int>{2});
}

TEST_F(DosDrives, DotDotNeverClimbsAboveTheDriveRoot)
{
    tree.dir("root/in");
    tree.file("SECRET", "secret");
    // The same name inside and outside the drive; the content tells which file was reached.
    tree.file("root/SECRET", "mine");
    ASSERT_EQ(start("A=%/root", "root"), 0);
    // Going up from the root is an error, not a silent stay at the root.
    EXPECT_EQ(dosChdir(".."), -1);
    EXPECT_EQ(dosChdir("A:\\..\\.."), -1);
    EXPECT_EQ(cwd(), "A:\\");
    EXPECT_EQ(dosOpen("..\\SECRET", OpenRead), -1);
    // Here ".." only leaves IN and stays within the drive, so it is allowed.
    EXPECT_EQ(dosFile("\\IN\\..\\SECRET"), "mine");
    ASSERT_EQ(dosChdir("IN"), 0);
    EXPECT_EQ(dosFile("..\\SECRET"), "mine");
    EXPECT_EQ(dosOpen("..\\..\\SECRET", OpenRead), -1);
    EXPECT_EQ(dosCreate("..\\..\\NEW", 0), -1);
    // The refused create must leave nothing on the host above the root either.
    EXPECT_FALSE(tree.exists("NEW"));
}

TEST_F(DosDrives, HostPathsOfDosPaths)
{
    tree.dir("d/Sub Dir");
    tree.file("d/Sub Dir/file.jsw");
    ASSERT_EQ(start("A=%", "d"), 0);
    char host[512];
    // The short alias and the upper-case name are turned back into the real host names.
    ASSERT_TRUE(dosToHostPath("SUBDIR~1\\FILE.JSW", host, sizeof host));
    EXPECT_EQ(std::string(host), tree.path("d/Sub Dir/file.jsw"));
    // The file need not exist: its directory is resolved and the new name is added as given.
    ASSERT_TRUE(dosToHostPath("A:\\D\\NEW.JSW", host, sizeof host));
    EXPECT_EQ(std::string(host), tree.path("d/NEW.JSW"));
    EXPECT_FALSE(dosToHostPath("Q:\\X", host, sizeof host));
    // A buffer too small for the path gives false.
    EXPECT_FALSE(dosToHostPath("A:\\D\\FILE.JSW", host, 5));
}

}  // namespace
