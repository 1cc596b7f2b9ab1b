// SPDX-License-Identifier: GPL-3.0-or-later
// DOS handles: open never truncates, create does, read-only files refuse
// writing (also to root), rename never replaces, and a handle's date and
// time set back to what was read restore the exact timestamp.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <ctime>

#include "platform/dos/dos_testing.h"

namespace {

// Runs the DOS handle calls against real host files in a temporary tree and compares two views:
// what the DOS side returns (handle, count, last error) and what then lies on the host. A test
// first puts its files into the tree, then maps drives onto it with start(), and only then makes
// DOS calls by their DOS names. Failing calls return -1 and leave their reason in dosLastError(),
// so the reason is read before another DOS call is made. The class adds nothing to DosTest but the
// suite's name. The helpers between the tests read the host directly, not through the DOS layer.
class DosFiles : public DosTest {};

TEST_F(DosFiles, OpenReadWriteSeekWithoutTruncating)
{
    tree.file("DOC.JSW", "0123456789");
    ASSERT_EQ(start("A=%"), 0);
    int h = dosOpen("doc.jsw", OpenWrite);
    ASSERT_GE(h, 5);
    // The two bytes go over offsets 4 and 5 and the length stays 10. So a seek of 0 from the end
    // (origin 2) gives 10, and -3 from there (origin 1) gives 7.
    EXPECT_EQ(dosSeek(h, 4, 0), 4);
    EXPECT_EQ(dosWrite(h, "ab", 2), 2);
    EXPECT_EQ(dosSeek(h, 0, 2), 10);
    EXPECT_EQ(dosSeek(h, -3, 1), 7);
    char none[1];
    EXPECT_EQ(dosRead(h, none, 1), -1);  // opened for writing
    EXPECT_EQ(dosLastError(), DosErrAccessDenied);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(tree.read("DOC.JSW"), "0123ab6789");

    h = dosOpen("DOC.JSW", OpenReadWrite);
    ASSERT_GE(h, 0);
    // Zeroed and one byte longer than the read, so the three bytes end in a NUL when made into a
    // string.
    char buf[4] = {};
    EXPECT_EQ(dosRead(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf), "012");
    EXPECT_EQ(dosClose(h), 0);
    // The first close gave the number up, so a second one has to be refused as a bad handle.
    EXPECT_EQ(dosClose(h), -1);
    EXPECT_EQ(dosLastError(), DosErrBadHandle);
    EXPECT_EQ(dosRead(99, buf, 1), -1);
    EXPECT_EQ(dosOpen("MISSING.JSW", OpenRead), -1);
    EXPECT_EQ(dosLastError(), DosErrFileNotFound);
}

TEST_F(DosFiles, ReadOnlyFilesRefuseWritingEvenToRoot)
{
    // The host lets root write to a file of mode 0444, so when the tests run as root the refusal
    // can only come from the DOS layer looking at the mode itself.
    tree.file("RO.JSW", "keep", 0444);
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosOpen("RO.JSW", OpenWrite), -1);
    EXPECT_EQ(dosLastError(), DosErrAccessDenied);
    EXPECT_EQ(dosOpen("RO.JSW", OpenReadWrite), -1);
    EXPECT_EQ(dosCreate("RO.JSW", 0), -1);
    EXPECT_EQ(dosDelete("RO.JSW"), -1);
    EXPECT_EQ(dosLastError(), DosErrAccessDenied);
    EXPECT_EQ(tree.read("RO.JSW"), "keep");
    EXPECT_EQ(dosFile("RO.JSW"), "keep");
    // A refused write is an ordinary error return and must not reach the critical error handler.
    EXPECT_TRUE(CriticalLog::codes.empty());
}

TEST_F(DosFiles, CreateTruncatesAndCreateNewRefusesAnyExistingName)
{
    tree.file("old.jsw", "old contents");
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosCreateNew("OLD.JSW", 0), -1);
    EXPECT_EQ(dosLastError(), DosErrFileExists);
    int h = dosCreate("OLD.JSW", 0);  // the existing host file, found by DOS name
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosWrite(h, "new", 3), 3);
    dosClose(h);
    EXPECT_EQ(tree.read("old.jsw"), "new");
    // On a case-sensitive host a create that skipped the lookup by DOS name would leave a second
    // file beside old.jsw.
    EXPECT_FALSE(tree.exists("OLD.JSW"));

    h = dosCreateNew("FRESH.JSW", AttrReadOnly);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosWrite(h, "x", 1), 1);  // the handle writes; the file is read-only after
    dosClose(h);
    EXPECT_EQ(tree.read("FRESH.JSW"), "x");
    DosFindData f;
    ASSERT_EQ(dosFindFirst("FRESH.JSW", 0, &f), 0);
    EXPECT_EQ(f.attrib, AttrArchive | AttrReadOnly);
    EXPECT_EQ(dosCreate("SUBDIR", AttrDirectory), -1);
}

TEST_F(DosFiles, DeleteRemovesFilesButNotDirectories)
{
    tree.file("GONE.JSW");
    tree.dir("DIR");
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosDelete("gone.jsw"), 0);
    EXPECT_FALSE(tree.exists("GONE.JSW"));
    EXPECT_EQ(dosDelete("GONE.JSW"), -1);
    EXPECT_EQ(dosLastError(), DosErrFileNotFound);
    EXPECT_EQ(dosDelete("DIR"), -1);
    EXPECT_TRUE(tree.exists("DIR"));
}

TEST_F(DosFiles, RenameNeverReplaces)
{
    tree.file("REPORT.JSW", "report");
    tree.file("memo.jsw", "memo");
    tree.file("Long Name.jsw", "long");
    tree.dir("SUB");
    ASSERT_EQ(start("A=%"), 0);
    // The targets are another file in DOS and in host case, a file known by its short alias, the
    // source itself and a directory. Even renaming a file to its own name is refused.
    for (const char* target : {"MEMO.JSW", "memo.jsw", "LONGNA~1.JSW", "REPORT.JSW", "SUB"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(dosRename("REPORT.JSW", target), -1);
        EXPECT_EQ(dosLastError(), DosErrAccessDenied);
    }
    EXPECT_EQ(tree.read("REPORT.JSW"), "report");
    EXPECT_EQ(tree.read("memo.jsw"), "memo");
    EXPECT_EQ(tree.read("Long Name.jsw"), "long");

    EXPECT_EQ(dosRename("report.jsw", "new.jsw"), 0);  // stored in upper case
    EXPECT_EQ(tree.read("NEW.JSW"), "report");
    EXPECT_FALSE(tree.exists("REPORT.JSW"));
    EXPECT_EQ(dosRename("LONGNA~1.JSW", "SHORT.JSW"), 0);
    EXPECT_EQ(tree.read("SHORT.JSW"), "long");
    // A rename may move a file to another directory as long as the drive stays the same.
    EXPECT_EQ(dosRename("NEW.JSW", "SUB\\NEW.JSW"), 0);
    EXPECT_EQ(tree.read("SUB/NEW.JSW"), "report");
    EXPECT_EQ(dosRename("MISSING.JSW", "X.JSW"), -1);
    EXPECT_EQ(dosLastError(), DosErrFileNotFound);
}

TEST_F(DosFiles, RenameAcrossDrivesIsRefused)
{
    tree.dir("a");
    tree.dir("b");
    tree.file("a/X.JSW", "x");
    // Both drives are folders of one temporary tree, where the host's own rename would work, so
    // the refusal has to come from comparing the drives.
    ASSERT_EQ(start("A=%/a;B=%/b", "a"), 0);
    EXPECT_EQ(dosRename("X.JSW", "B:\\X.JSW"), -1);
    EXPECT_EQ(dosLastError(), DosErrNotSameDevice);
    EXPECT_TRUE(tree.exists("a/X.JSW"));
}

// The file's modification time, exact.
timespec mtimeOf(const std::string& path)
{
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mtim;
}

TEST_F(DosFiles, SettingBackTheReadTimeRestoresTheExactTimestamp)
{
    tree.file("DOC.JSW", std::string(200, 'x'));
    // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
    // time. Its nanoseconds don't fit in DOS's packed time, so they can come back only if the
    // layer kept the full timestamp.
    timespec original[2] = {{0, UTIME_OMIT}, {981173106, 123456789}};  // 2001-02-03, odd second
    ASSERT_EQ(utimensat(AT_FDCWD, tree.path("DOC.JSW").c_str(), original, 0), 0);
    ASSERT_EQ(start("A=%"), 0);

    int h = dosOpen("DOC.JSW", OpenWrite);
    ASSERT_GE(h, 0);
    uint16_t time, date;
    ASSERT_EQ(dosGetFileTime(h, &time, &date), 0);
    dosSeek(h, 64, 0);
    // The write moves the host's modification time to now, so the old time has to be set after it.
    ASSERT_EQ(dosWrite(h, "title", 5), 5);
    ASSERT_EQ(dosSetFileTime(h, time, date), 0);
    ASSERT_EQ(dosClose(h), 0);
    timespec after = mtimeOf(tree.path("DOC.JSW"));
    EXPECT_EQ(after.tv_sec, original[1].tv_sec);
    EXPECT_EQ(after.tv_nsec, original[1].tv_nsec);

    // Other values are taken as DOS gives them: local time, 2-second steps.
    h = dosOpen("DOC.JSW", OpenRead);
    // The date packs years since 1980, month and day: 18, 3, 5 is 1998-03-05. The time packs
    // hours, minutes and two-second units: 9, 7, 15 is 09:07:30. These differ from the file's
    // present time, so the nanoseconds become 0.
    uint16_t newDate = (18 << 9) | (3 << 5) | 5, newTime = (9 << 11) | (7 << 5) | 15;
    ASSERT_EQ(dosSetFileTime(h, newTime, newDate), 0);
    dosClose(h);
    after = mtimeOf(tree.path("DOC.JSW"));
    EXPECT_EQ(after.tv_sec, localSeconds(1998, 3, 5, 9, 7, 30));
    EXPECT_EQ(after.tv_nsec, 0);
}

TEST_F(DosFiles, HandlesRunOutAsDosFilesDo)
{
    tree.file("X.JSW");
    ASSERT_EQ(start("A=%"), 0);
    std::vector<int> open;
    int h;
    // The cap of 1000 ends the loop should the handles never run out. Normally the failed open
    // ends it, and its error is still there for the check below.
    while ((h = dosOpen("X.JSW", OpenRead)) >= 0 && open.size() < 1000)
        open.push_back(h);
    EXPECT_EQ(dosLastError(), DosErrTooManyFiles);
    EXPECT_GT(open.size(), 15u);
    for (int k : open)
        dosClose(k);
    EXPECT_GE(dosOpen("X.JSW", OpenRead), 0);
}

TEST_F(DosFiles, PipesAndDevicesAreNoFiles)
{
    ASSERT_EQ(mkfifo(tree.path("PIPE.JSW").c_str(), 0644), 0);
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosOpen("PIPE.JSW", OpenRead), -1);  // would block forever
    EXPECT_EQ(dosLastError(), DosErrAccessDenied);
}

}  // namespace

namespace {

// Sorted because a directory is listed in no fixed order. Names that begin with a dot are
// included, which the temp file tests depend on.
std::vector<std::string> entriesOf(const TempTree& tree)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree.root))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended (and been waited for).
pid_t endedProcess()
{
    // The child leaves by _exit so that it neither runs the test program's exit handlers nor
    // flushes its copied output buffers.
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Until it is waited for, an ended child stays a zombie whose id still counts as in use.
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(DosFiles, ATempFileHasNoNameAndLeavesTheFileOfItsNameAlone)
{
    tree.file("ZAMTST.$$$", "my notes");
    ASSERT_EQ(start("A=%"), 0);
    int h = dosCreateTemp("ZAMTST.$$$");
    ASSERT_GE(h, 5);
    EXPECT_EQ(dosWrite(h, "probe", 5), 5);
    // Checked while the handle is open: the temp file must not show in the folder even then.
    EXPECT_EQ(entriesOf(tree), std::vector<std::string>{"ZAMTST.$$$"});
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(entriesOf(tree), std::vector<std::string>{"ZAMTST.$$$"});
    EXPECT_EQ(tree.read("ZAMTST.$$$"), "my notes");
}

TEST_F(DosFiles, ANamedTempFileGoesAtCloseAndOnesOfEndedProcessesAtTheNextCreate)
{
    std::string ended = ".zamprobe-" + std::to_string(endedProcess());
    // The parent process is running during the test, so its id stands for a live owner.
    std::string alive = ".zamprobe-" + std::to_string(getppid());
    std::string mine = ".zamprobe-" + std::to_string(getpid());
    tree.file(ended);                        // left by a run that crashed
    tree.file(alive);                        // another run, still going
    tree.file(".zamprobe-1x");               // not a name of ours
    tree.file(".zamprobe-2", "user data");   // not empty: never ours
    ASSERT_EQ(start("A=%"), 0);
    dosTempUnnamed(false);
    int h = dosCreateTemp("ZAMTST.$$$");
    // Switched back before the assertion, which would leave the test on failure and keep named
    // temp files on for later tests.
    dosTempUnnamed(true);
    ASSERT_GE(h, 5);
    EXPECT_FALSE(tree.exists(ended));
    EXPECT_TRUE(tree.exists(mine));
    EXPECT_EQ(dosClose(h), 0);
    std::vector<std::string> want = {".zamprobe-1x", ".zamprobe-2", alive};
    // The place of the parent's id varies: ".zamprobe-1234" sorts before ".zamprobe-1x", but
    // ".zamprobe-4321" after ".zamprobe-2".
    std::sort(want.begin(), want.end());
    EXPECT_EQ(entriesOf(tree), want);
}

TEST_F(DosFiles, ATempFileOnAWriteProtectedDiskRaisesTheCriticalError)
{
    ASSERT_EQ(start("A=%"), 0);
    setenv("ZAMORAX_FAULTS", "create:ZAMTST.$$$@1=erofs", 1);
    // The variable is set after start(), so the faults have to be read again to take effect.
    faultsReload();
    EXPECT_EQ(dosCreateTemp("ZAMTST.$$$"), -1);
    EXPECT_EQ(dosLastError(), DosErrWriteProtect);
    // One entry means the handler was called exactly once, with code 0.
    EXPECT_EQ(CriticalLog::codes, std::vector<int>{0});
    EXPECT_TRUE(entriesOf(tree).empty());
}

}  // namespace
