// SPDX-License-Identifier: GPL-3.0-or-later
// expandLine: one captured line into a 256-byte slot, tabs expanded; a
// document whose name holds a byte DOS forbids is never given to the converter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/viewer.h"
#include "docs/catalogue.h"
#include "docs/settings.h"
#include "platform/dos/dos_testing.h"
#include "screen/cells.h"
#include "screen/keyqueue.h"
#include "screen/text.h"

namespace {

struct LineCase {
    std::string text;
    std::string expected;
};

std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

const LineCase LineCases[] = {
    {"", ""},
    {"\n", ""},
    {"abc\n", "abc"},
    {"abc\ndef", "abc"},
    {"A\tB", "A" + rep(' ', 7) + "B"},
    {"\tX", rep(' ', 8) + "X"},
    {"1234567\tX", "1234567 X"},                    // one space reaches column 8
    {"12345678\tX", "12345678" + rep(' ', 8) + "X"},  // at a stop: a whole tab
    {"A\t\tB", "A" + rep(' ', 15) + "B"},
    {"\r", "\r"},                                   // other bytes copied unchanged
    {"会議録\t1", "会議録  1"},
    {rep('x', 200), rep('x', 128)},                 // 128 source bytes at most
    {rep('x', 127) + "\tY", rep('x', 127) + " "},   // the 128th byte is the tab, the Y is not taken
    {rep('\t', 128), rep(' ', 255)},                // never more than 255 bytes
};

TEST(ExpandLine, CopiesAndExpandsTabs)
{
    for (const LineCase& c : LineCases) {
        char slot[256];
        memset(slot, 0x55, sizeof slot);
        expandLine(slot, c.text.c_str());
        EXPECT_EQ(std::string(slot), c.expected) << "text=" << c.text;
    }
}

// Rows of a name of the test's own: the converter records each run, and
// the one key queued is what a box would wait for.
class ViewerNames : public DosTest {
protected:
    EnvGuard env{{"PATH"}};
    char name[16] = "";
    char title[1] = "";
    FileEntry row{};
    ProgramContext ctx;

    void SetUp() override
    {
        DosTest::SetUp();
        tree.dir("bin");
        tree.file("bin/conv", "#!/bin/sh\necho \"$@\" >> \"" + tree.path("runs") + "\"\n", 0755);
        setenv("PATH", tree.path("bin").c_str(), 1);
        ASSERT_EQ(start("A=%"), 0);
        std::snprintf(ctx.settings.VIWTOOL, sizeof ctx.settings.VIWTOOL, "conv");
        ctx.list.archiveMode = 0;
        row.kind = KindIchitaro;
        row.name = name;
        row.title = title;
        ctx.list.dir.entries[0] = &row;
        ctx.list.dir.count = 1;
    }
    void TearDown() override
    {
        ctx.list.dir.entries[0] = nullptr;
        ctx.list.dir.count = 0;
        keyQueueClear();
        DosTest::TearDown();
    }
    struct Outcome {
        bool ran;         // the converter was started
        bool keyTaken;    // a box waited for a key
        bool screenKept;  // the screen is as it was
    };
    Outcome view(const std::string& rowName)
    {
        std::snprintf(name, sizeof name, "%s", rowName.c_str());
        std::filesystem::remove(tree.path("runs"));
        keyQueueClear();
        pushKey(0x34, 0, " ", 1);
        clearScreen(' ', AttrWhite);
        Planes before = Planes::now();
        viewDocument(ctx, 0);
        return {tree.exists("runs"), keyQueueCount() == 0, Planes::now() == before};
    }
};

TEST_F(ViewerNames, ANameWithAForbiddenByteRunsNothingAndShowsNothing)
{
    std::string bytes = " \"*+,/:;<=>?[\\]|\x01\x1F\x7F";
    for (char b : bytes) {
        for (const char* ext : {".JSW", ".JAW"}) {
            std::string refused = std::string("A") + b + "B" + ext;
            Outcome o = view(refused);
            EXPECT_FALSE(o.ran) << refused;
            EXPECT_FALSE(o.keyTaken) << refused;
            EXPECT_TRUE(o.screenKept) << refused;
        }
    }
    // Names DOS allows are viewed by the same steps (5Ch as a second byte is no backslash).
    for (const char* allowed : {"AB.JSW", "表.JAW"}) {
        Outcome o = view(allowed);
        EXPECT_TRUE(o.ran) << allowed;
        EXPECT_TRUE(o.keyTaken) << allowed;
        EXPECT_TRUE(o.screenKept) << allowed;
    }
}

}  // namespace
