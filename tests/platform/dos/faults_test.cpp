// SPDX-License-Identifier: GPL-3.0-or-later
// ZAMORAX_FAULTS: which calls count, which one is hit, and what it does.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/broken_leads.h"
#include "platform/dos/faults.h"

namespace {

class Faults : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("ZAMORAX_FAULTS");
        faultsReload();
    }
    static void use(const char* rules)
    {
        setenv("ZAMORAX_FAULTS", rules, 1);
        faultsReload();
    }
    // Hits of n calls of service on name: a string of '.' (no fault) and 'x'.
    static std::string pattern(FaultService service, const char* name, int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += faultCheck(service, name).hit ? 'x' : '.';
        return s;
    }
};

TEST_F(Faults, CountsChooseTheCall)
{
    struct Case {
        const char* rules;
        const char* hits;
    } cases[] = {
        {"read@3", "..x..."},
        {"read@3+", "..xxxx"},
        {"read@*", "xxxxxx"},
        {"read@1,read@4", "x..x.."},
        {"write@1", "......"},  // another service
        {"READ@2", "......"},   // service names are lower case
        {"read@0", "......"},   // malformed: ignored
        {"read@x", "......"},
        {"read", "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        testing::internal::CaptureStderr();
        use(c.rules);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(pattern(FaultService::Read, "A.JSW", 6), c.hits);
        bool wellFormed = std::string(c.hits) != "......" || std::string(c.rules) == "write@1";
        EXPECT_EQ(err.empty(), wellFormed) << err;
    }
}

TEST_F(Faults, ANameCountsOnlyItsOwnCallsInAnyCase)
{
    use("open:x.jsw@2=crit2");
    EXPECT_FALSE(faultCheck(FaultService::Open, "Y.JSW").hit);
    EXPECT_FALSE(faultCheck(FaultService::Open, "X.JSW").hit);
    EXPECT_FALSE(faultCheck(FaultService::Open, nullptr).hit);
    FaultHit hit = faultCheck(FaultService::Open, "A:\\DOCS\\x.jsw");
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.critical, 2);
    EXPECT_FALSE(faultCheck(FaultService::Open, "X.JSW").hit);
}

TEST_F(Faults, ShiftJisNamesAreGivenInUtf8)
{
    use(reinterpret_cast<const char*>(u8"open:文書.JSW@1"));
    EXPECT_FALSE(faultCheck(FaultService::Open, "X.JSW").hit);
    EXPECT_TRUE(faultCheck(FaultService::Open, "文書.JSW").hit);
}

// A rule names the last component of a path: one after a broken lead byte
// and a "/" or ":" too.
TEST_F(Faults, TheLastComponentFollowsABrokenLeadByte)
{
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        use("open:x.jsw@1");
        bool separated = c.after == "/" || c.after == ":";
        EXPECT_EQ(faultCheck(FaultService::Open, withBrokenLead(c, "DIR", "X.JSW").c_str()).hit, separated);
    }
}

TEST_F(Faults, AProgramNameKeepsARuleToItsOwnProcess)
{
    use((std::string(program_invocation_short_name) + "/read:A.JSW@2,lha/read@1").c_str());
    EXPECT_EQ(pattern(FaultService::Read, "A.JSW", 3), ".x.");
    testing::internal::CaptureStderr();
    use("/read@1");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pattern(FaultService::Read, "A.JSW", 2), "..");
}

TEST_F(Faults, Effects)
{
    struct Case {
        const char* rules;
        int critical;
        int hostErrno;
        bool shortIo;
    } cases[] = {
        {"write@1", -1, 0, false},
        {"write@1=fail", -1, 0, false},
        {"write@1=crit0", 0, 0, false},
        {"write@1=crit12", 12, 0, false},
        {"write@1=eacces", -1, EACCES, false},
        {"write@1=eio", -1, EIO, false},
        {"write@1=enospc", -1, ENOSPC, false},
        {"write@1=erofs", -1, EROFS, false},
        {"write@1=short", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        use(c.rules);
        FaultHit hit = faultCheck(FaultService::Write, "A.JSW");
        EXPECT_TRUE(hit.hit);
        EXPECT_EQ(hit.critical, c.critical);
        EXPECT_EQ(hit.hostErrno, c.hostErrno);
        EXPECT_EQ(hit.shortIo, c.shortIo);
    }
    testing::internal::CaptureStderr();
    use("write@1=explode");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("explode"), std::string::npos);
    EXPECT_FALSE(faultCheck(FaultService::Write, "A.JSW").hit);
}

TEST_F(Faults, EachRuleCountsForItselfAndTheFirstHitDecides)
{
    use("alloc@2=crit3,alloc@2+=eio,memblock@1");
    EXPECT_FALSE(faultCheck(FaultService::Alloc, nullptr).hit);
    FaultHit second = faultCheck(FaultService::Alloc, nullptr);
    EXPECT_EQ(second.critical, 3);
    EXPECT_EQ(second.hostErrno, 0);
    FaultHit third = faultCheck(FaultService::Alloc, nullptr);
    EXPECT_EQ(third.critical, -1);
    EXPECT_EQ(third.hostErrno, EIO);
    EXPECT_TRUE(faultCheck(FaultService::MemBlock, nullptr).hit);
    EXPECT_FALSE(faultCheck(FaultService::MemBlock, nullptr).hit);
}

}  // namespace
