// SPDX-License-Identifier: GPL-3.0-or-later
// DOS memory blocks and the heap helper: one budget, injected failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/dos/faults.h"
#include "platform/dos/memory.h"

namespace {

class Memory : public ::testing::Test {
protected:
    void SetUp() override { base = dosBlocksInUse(); }
    void TearDown() override
    {
        unsetenv("ZAMORAX_MEMORY");
        unsetenv("ZAMORAX_FAULTS");
        memoryReload();
        faultsReload();
    }
    static void budget(const char* bytes)
    {
        setenv("ZAMORAX_MEMORY", bytes, 1);
        memoryReload();
    }
    static void faults(const char* rules)
    {
        setenv("ZAMORAX_FAULTS", rules, 1);
        faultsReload();
    }
    int base = 0;
};

TEST_F(Memory, BlocksHaveSegmentsAndTheirOwnMemory)
{
    uint16_t a = dosAllocParagraphs(250), b = dosAllocParagraphs(1);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(dosBlocksInUse(), base + 2);
    std::memset(dosBlockAddress(a), 0xAA, 4000);
    std::memset(dosBlockAddress(b), 0x55, 16);
    EXPECT_EQ(static_cast<unsigned char*>(dosBlockAddress(a))[3999], 0xAA);
    EXPECT_EQ(dosFreeParagraphs(a), 0);
    EXPECT_EQ(dosFreeParagraphs(a), -1);
    EXPECT_EQ(dosBlockAddress(a), nullptr);
    EXPECT_EQ(dosFreeParagraphs(0), -1);
    EXPECT_EQ(dosFreeParagraphs(b), 0);
    EXPECT_EQ(dosBlocksInUse(), base);
}

TEST_F(Memory, TheBudgetRunsOutAndComesBack)
{
    budget("10000");
    uint16_t a = dosAllocParagraphs(250);  // 4000 bytes
    uint16_t b = dosAllocParagraphs(250);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(dosAllocParagraphs(250), 0);
    EXPECT_EQ(sysAlloc(2001), nullptr);  // the heap draws from the same budget
    void* p = sysAlloc(2000);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(sysAlloc(1), nullptr);
    sysFree(p);
    dosFreeParagraphs(a);
    uint16_t c = dosAllocParagraphs(250);
    EXPECT_NE(c, 0);
    dosFreeParagraphs(b);
    dosFreeParagraphs(c);
}

TEST_F(Memory, InjectedFailuresHitTheChosenAllocation)
{
    faults("memblock@2,alloc@3");
    uint16_t a = dosAllocParagraphs(1);
    EXPECT_NE(a, 0);
    EXPECT_EQ(dosAllocParagraphs(1), 0);
    EXPECT_EQ(dosBlocksInUse(), base + 1);
    dosFreeParagraphs(a);
    char* s = sysStrdup("abc");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "abc");
    char* t = sysStrndup("abcdef", 3);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "abc");
    EXPECT_EQ(sysStrdup("x"), nullptr);  // the third heap allocation
    sysFree(s);
    sysFree(t);
    sysFree(nullptr);
}

}  // namespace
