// SPDX-License-Identifier: GPL-3.0-or-later
// The critical-error vector: which host errors DOS reports through it, the
// DOS error the call then returns, and the handler's retry answer.
#include <functional>

#include "platform/dos/dos_host.h"
#include "platform/dos/dos_testing.h"
#include "platform/helpers.h"

namespace {

// Makes host operations fail on purpose and checks what a DOS caller then sees: the code handed to
// the critical-error handler, the value of dosLastError(), the call's own result and the line left
// in the log. Each test starts with drive A mapped onto a temporary tree that holds a ten-byte
// DOC.JSW. A fault is set with faults() before the call it should hit, and the tests then compare
// what CriticalLog collected. Those that need other drives or another handler replace them in the
// body.
class DosCritical : public DosTest {
protected:
    void SetUp() override
    {
        DosTest::SetUp();
        tree.file("DOC.JSW", "0123456789");
        // A fatal failure here keeps googletest from running the test body, so no test goes on
        // without its drive.
        ASSERT_EQ(start("A=%"), 0);
    }
};

// One call of each service on DOC.JSW (or a new file); -1 when it failed.
int callService(const std::string& service)
{
    // These services need an open handle. A failed open gives -2, not -1, so that it can't pass
    // for the failure the caller expects of the service itself.
    if (service == "read" || service == "write" || service == "settime" || service == "seek" ||
        service == "close") {
        int h = dosOpen("DOC.JSW", OpenReadWrite);
        if (h < 0)
            return -2;
        char buf[4] = "abc";
        int r = 0;
        // Read, write and seek return a count or a position, so they are folded to 0 or -1; the
        // table can then expect 0 from every service that works.
        if (service == "read")
            r = dosRead(h, buf, 4) < 0 ? -1 : 0;
        else if (service == "write")
            r = dosWrite(h, buf, 3) < 0 ? -1 : 0;
        else if (service == "seek")
            r = dosSeek(h, 2, 0) < 0 ? -1 : 0;
        else if (service == "settime")
            r = dosSetFileTime(h, 0, 0x21);
        // For "close" the result of closing is the thing tested; for the others closing is only
        // tidying up and must not replace r.
        if (service == "close")
            return dosClose(h);
        dosClose(h);
        return r;
    }
    if (service == "open")
        return dosOpen("DOC.JSW", OpenRead) < 0 ? -1 : 0;
    if (service == "create") {
        int h = dosCreate("NEW.JSW", 0);
        // A created file is closed at once, so a good create also depends on a good close.
        return h < 0 ? -1 : dosClose(h);
    }
    if (service == "delete")
        return dosDelete("DOC.JSW");
    if (service == "rename")
        return dosRename("DOC.JSW", "OTHER.JSW");
    if (service == "chdir")
        return dosChdir("\\");
    if (service == "getcwd") {
        char buf[100];
        return dosGetCwd(buf, sizeof buf);
    }
    // Any name not matched above, "find" in the table, ends in a search.
    DosFindData f;
    return dosFindFirst("*.*", 0, &f);
}

// EIO becomes code 11 on read, open and find but code 10 on write; a full disk is also 10, and a
// read-only file system is 0. EACCES and a plain failure never reach the handler. "critN" raises
// code N directly, and the DOS error is N + 19: crit6 gives 25 and crit12 gives 31.
TEST_F(DosCritical, HostErrorsMapToCriticalErrorsOrOrdinaryFailures)
{
    struct Case {
        const char* fault;
        const char* service;
        int critical;  // -1: none
        int error;
    } cases[] = {
        {"read@1=eio", "read", 11, DosErrReadFault},
        {"write@1=eio", "write", 10, DosErrWriteFault},
        {"write@1=enospc", "write", 10, DosErrWriteFault},
        {"create@1=enospc", "create", 10, DosErrWriteFault},
        {"create@1=erofs", "create", 0, DosErrWriteProtect},
        {"rename@1=erofs", "rename", 0, DosErrWriteProtect},
        {"delete@1=erofs", "delete", 0, DosErrWriteProtect},
        {"open@1=eio", "open", 11, DosErrReadFault},
        {"find@1=eio", "find", 11, DosErrReadFault},
        {"settime@1=erofs", "settime", 0, DosErrWriteProtect},
        {"open@1=eacces", "open", -1, DosErrAccessDenied},
        {"write@1=eacces", "write", -1, DosErrAccessDenied},
        {"getcwd@1=crit2", "getcwd", 2, DosErrNotReady},
        {"chdir@1=crit2", "chdir", 2, DosErrNotReady},
        {"seek@1=crit6", "seek", 6, 25},
        {"close@1=crit12", "close", 12, 31},
        {"open@1=fail", "open", -1, DosErrFileNotFound},
        {"find@1", "find", -1, DosErrNoMoreFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        faults(c.fault);
        // The codes are compared as a whole list below, so each case has to begin with an empty
        // one.
        CriticalLog::install();
        EXPECT_EQ(callService(c.service), -1);
        // For a failed read or write, callService() has closed the handle by now, so this also
        // requires that a successful close leaves the last error as it was.
        EXPECT_EQ(dosLastError(), c.error);
        EXPECT_EQ(CriticalLog::codes, c.critical < 0 ? std::vector<int>{} : std::vector<int>{c.critical});
        faults("");
        // Shows that the call was valid and that only the fault made it fail.
        EXPECT_EQ(callService(c.service), 0) << "the same call without the fault";
        // The good second call really renamed or deleted DOC.JSW. Both names are put back, or the
        // next case would miss its file or find OTHER.JSW in the way.
        std::filesystem::remove(tree.path("OTHER.JSW"));
        tree.file("DOC.JSW", "0123456789");
    }
}

TEST_F(DosCritical, TheHandlerRunsBeforeTheCallReturnsAndSeesTheOperationAndItsContext)
{
    // Static, because a lambda without captures can still reach static locals. It receives
    // dosLastError() as read inside the handler.
    static int handleSeenDuringHandler;
    static void* contextSeen;
    handleSeenDuringHandler = -1;
    contextSeen = nullptr;
    int owner = 0;
    dosSetCriticalHandler([](uint16_t info, uint16_t code, void* context) {
        // This handler takes the place of the logging one, so it has to fill the lists itself.
        CriticalLog::codes.push_back(code);
        CriticalLog::devices.push_back(info);
        // The DOS error must already be set while the handler runs, not only after the call has
        // returned.
        handleSeenDuringHandler = dosLastError();
        contextSeen = context;
        // Answer 3 lets the call fail; answer 1 would run it again.
        return 3;
    }, &owner);
    faults("write@1=eio");
    int h = dosOpen("DOC.JSW", OpenWrite);
    EXPECT_EQ(dosWrite(h, "x", 1), -1);
    dosClose(h);
    ASSERT_EQ(CriticalLog::codes.size(), 1u);
    EXPECT_EQ(CriticalLog::devices[0] & 0x0100, 0x0100);  // a write
    EXPECT_EQ(CriticalLog::devices[0] & 0xFF, 0);         // drive A
    EXPECT_EQ(handleSeenDuringHandler, DosErrWriteFault);
    EXPECT_EQ(contextSeen, &owner) << "the handler is given what was installed with it";
}

TEST_F(DosCritical, RetryAnswerRunsTheCallAgain)
{
    // The fault hits only the first write to DOC.JSW, so the repeated one goes through.
    faults("write:DOC.JSW@1=enospc");
    CriticalLog::retries = 1;
    int h = dosOpen("DOC.JSW", OpenWrite);
    EXPECT_EQ(dosWrite(h, "xyz", 3), 3);
    dosClose(h);
    EXPECT_EQ(CriticalLog::codes, std::vector<int>{10});
    // Three bytes replace "012" and the other seven stay: the retry wrote at the same position,
    // and opening for writing did not shorten the file.
    EXPECT_EQ(tree.read("DOC.JSW"), "xyz3456789");
}

TEST_F(DosCritical, WithoutAHandlerTheCallJustFails)
{
    // With nobody to ask, the call fails with the same DOS error as when a handler answers "fail".
    dosSetCriticalHandler(nullptr);
    faults("read@1=eio");
    int h = dosOpen("DOC.JSW", OpenRead);
    char buf[4];
    EXPECT_EQ(dosRead(h, buf, 4), -1);
    EXPECT_EQ(dosLastError(), DosErrReadFault);
    dosClose(h);
}

TEST_F(DosCritical, ADriveWhoseDirectoryIsGoneIsNotReady)
{
    tree.dir("floppy");
    tree.file("floppy/X.JSW", "x");
    ASSERT_EQ(start("A=%;B=%/floppy"), 0);
    ASSERT_EQ(dosChdir("B:\\"), 0);
    // Removed only after B was mapped and entered, so the loss has to be noticed by each later
    // call.
    std::filesystem::remove_all(tree.path("floppy"));
    EXPECT_EQ(dosOpen("B:\\X.JSW", OpenRead), -1);
    EXPECT_EQ(dosLastError(), DosErrNotReady);
    DosFindData f;
    EXPECT_EQ(dosFindFirst("B:\\*.*", 0, &f), -1);
    EXPECT_EQ(dosCreate("B:\\NEW.JSW", 0), -1);
    // One code 2 for each of the open, the search and the create.
    EXPECT_EQ(CriticalLog::codes, (std::vector<int>{2, 2, 2}));
}

// A line names the service, its path with backslashes doubled and Shift-JIS turned into UTF-8,
// then the error; handle, critical code, answer and errno follow where they apply, and "injected"
// marks a fault set by the test.
TEST_F(DosCritical, EachFailureOfAServiceCallIsALineOfTheLog)
{
    tree.file("ro.jsw", "x", 0444);
    tree.dir("sub");
    struct Case {
        const char* fault;
        std::function<int()> call;  // the handle the call was on, else -1
        std::vector<std::string> lines;  // "#": that handle
    } cases[] = {
        {"", [] { return dosOpen("A:\\NONE\\X.JSW", OpenRead), -1; },
         {"dos open A:\\\\NONE\\\\X.JSW error 3 (path not found)"}},
        {"", [] { return dosOpen("RO.JSW", OpenWrite), -1; }, {"dos open RO.JSW error 5 (access denied)"}},
        {"", [] { return dosRead(42, nullptr, 1), 42; }, {"dos read \"\" handle # error 6 (invalid handle)"}},
        {"open@1=eacces", [] { return dosOpen("DOC.JSW", OpenRead), -1; },
         {"dos open DOC.JSW error 5 (access denied) errno EACCES (Permission denied) injected"}},
        {"read@1=eio", [] {
             // The handle's number is returned even though it is closed, because the expected line
             // contains it.
             int h = dosOpen("DOC.JSW", OpenRead);
             char buf[4];
             dosRead(h, buf, 4);
             dosClose(h);
             return h;
         },
         {"dos read DOC.JSW handle # error 30 (read fault) critical 11 on A: answer fail errno EIO "
          "(Input/output error) injected"}},
        {"write:DOC.JSW@1=enospc", [] {
             // The single retry is used up here; the later crit0 case counts on the answer being
             // "fail" again.
             CriticalLog::retries = 1;  // a line for each time the error is raised
             int h = dosOpen("DOC.JSW", OpenWrite);
             EXPECT_EQ(dosWrite(h, "xyz", 3), 3);
             dosClose(h);
             return h;
         },
         {"dos write DOC.JSW handle # error 29 (write fault) critical 10 on A: answer retry errno ENOSPC "
          "(No space left on device) injected"}},
        {"create@1=crit0", [] { return dosCreate("SUB\\\x91\xe8.JSW", 0), -1; },
         {"dos create SUB\\\\" + utf8(u8"題") + ".JSW error 19 (write-protected) critical 0 on A: answer fail injected"}},
        {"find@1=fail", [] {
             // An injected error 18 is logged, while the same error from a search that simply
             // finds nothing, further down, is not.
             DosFindData f;
             return dosFindFirst("*.LZH", 0, &f), -1;
         },
         {"dos find *.LZH error 18 (no more files) injected"}},
        // Searches end with DosErrNoMoreFiles: no failure.
        {"", [] { return names("*.*", AttrDirectory), -1; }, {}},
        {"", [] {
             DosFindData f;
             return dosFindFirst("*.LZH", 0, &f), -1;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        faults(c.fault);
        // Created anew for each case, so events() holds only the lines of this call.
        TestLog log;
        std::string handle = std::to_string(c.call());
        std::vector<std::string> lines = c.lines;
        // Handle numbers are known only after the call, so "#" is filled in now. Lines without "#"
        // stay as they are, and the -1 is not used.
        for (std::string& line : lines)
            if (size_t at = line.find('#'); at != std::string::npos)
                line.replace(at, 1, handle);
        EXPECT_EQ(log.events(), lines);
    }
}

TEST_F(DosCritical, FailuresOutsideAServiceCallAreNotLogged)
{
    TestLog log;
    DosPath p;
    // Called directly, dosResolve() sets the last error but writes no line; the same path through
    // dosOpen() below writes exactly one.
    EXPECT_NE(dosResolve("A:\\NONE\\X.JSW", p), 0);  // the machine's own look-up
    EXPECT_EQ(dosLastError(), DosErrPathNotFound);
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(dosOpen("A:\\NONE\\X.JSW", OpenRead), -1);
    EXPECT_EQ(log.events().size(), 1u);
}

}  // namespace
