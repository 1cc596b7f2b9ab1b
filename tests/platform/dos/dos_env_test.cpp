// SPDX-License-Identifier: GPL-3.0-or-later
// PATH, TMP and COMSPEC in DOS form.
#include "platform/dos/dos_testing.h"

namespace {

class DosEnv : public DosTest {
protected:
    EnvGuard env{{"PATH", "TMP", "TMPDIR", "COMSPEC", "SHELL"}};
};

TEST_F(DosEnv, PathIsDosPathsJoinedBySemicolons)
{
    tree.dir("bin");
    tree.dir("Long Tools");
    std::string path = tree.path("bin") + ":/nonexistent:" + tree.path("Long Tools") + "::/usr/bin";
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_STREQ(dosGetEnv("PATH"), "A:\\BIN;A:\\LONGTO~1");  // /usr/bin lies on no drive
    unsetenv("PATH");
    EXPECT_EQ(dosGetEnv("PATH"), nullptr);
}

// Only the PATH folders that hold the name are given, in PATH's order, as
// long as the caller asks for more; a file of another case is the name too.
TEST_F(DosEnv, PathFoldersHoldingANameAreGivenInOrderUntilOneIsTaken)
{
    tree.dir("a/bin");
    tree.dir("a/Long Tools");
    tree.dir("a/Other Tools");
    tree.dir("a/etc");
    tree.dir("outside");
    tree.file("a/Long Tools/zam.cfg", "");
    tree.file("a/etc/ZAM.CFG", "");
    tree.file("a/Other Tools/ZAM.CFG.OLD", "");
    tree.file("outside/ZAM.CFG", "");  // on no drive
    std::string path = tree.path("a/bin") + ":" + tree.path("outside") + ":" + tree.path("a/Other Tools") + ":" +
                       tree.path("a/Long Tools") + ":/nonexistent:" + tree.path("a/etc/ZAM.CFG") + ":" +
                       tree.path("a/etc");
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(start("A=%/a", "a"), 0);
    std::vector<std::string> given;
    auto all = [](const char* folder, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(folder);
        return false;
    };
    EXPECT_FALSE(dosEachPathFolderHolding("ZAM.CFG", all, &given));
    EXPECT_EQ(given, (std::vector<std::string>{"A:\\LONGTO~1", "A:\\ETC"}));
    given.clear();
    auto first = [](const char* folder, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(folder);
        return true;
    };
    EXPECT_TRUE(dosEachPathFolderHolding("zam.cfg", first, &given));
    EXPECT_EQ(given, (std::vector<std::string>{"A:\\LONGTO~1"}));
    EXPECT_FALSE(dosEachPathFolderHolding("NONE.CFG", all, &given));
    unsetenv("PATH");
    EXPECT_FALSE(dosEachPathFolderHolding("ZAM.CFG", all, &given));
}

// The host's temporary folder: TMP, else TMPDIR, else /tmp, the first that
// lies on a drive.
TEST_F(DosEnv, TmpIsTheDosPathOfTheHostTemporaryFolder)
{
    tree.dir("tmp");
    tree.dir("td");
    ASSERT_EQ(start("A=/;B=%"), 0);
    unsetenv("TMP");
    unsetenv("TMPDIR");
    EXPECT_STREQ(dosGetEnv("TMP"), "A:\\TMP");
    setenv("TMPDIR", tree.path("td").c_str(), 1);
    EXPECT_STREQ(dosGetEnv("TMP"), "B:\\TD");
    setenv("TMP", tree.path("tmp").c_str(), 1);
    EXPECT_STREQ(dosGetEnv("TMP"), "B:\\TMP");
    setenv("TMP", tree.path("missing").c_str(), 1);  // given as it is: its opens fail later
    EXPECT_STREQ(dosGetEnv("TMP"), "B:\\MISSING");
    ASSERT_EQ(start("A=%/tmp", "tmp"), 0);
    setenv("TMP", "/var/tmp", 1);                   // on no drive: TMPDIR, then /tmp, neither on one
    EXPECT_EQ(dosGetEnv("TMP"), nullptr);
    setenv("TMPDIR", tree.path("tmp").c_str(), 1);
    EXPECT_STREQ(dosGetEnv("TMP"), "A:\\");
}

TEST_F(DosEnv, ComspecFallsBackToShellThenBinSh)
{
    tree.dir("bin");
    tree.file("bin/command", "", 0755);
    tree.file("bin/bash", "", 0755);
    ASSERT_EQ(start("A=/;C=%"), 0);
    setenv("COMSPEC", tree.path("bin/command").c_str(), 1);
    setenv("SHELL", tree.path("bin/bash").c_str(), 1);
    EXPECT_STREQ(dosGetEnv("COMSPEC"), "C:\\BIN\\COMMAND");
    unsetenv("COMSPEC");
    EXPECT_STREQ(dosGetEnv("COMSPEC"), "C:\\BIN\\BASH");
    unsetenv("SHELL");
    EXPECT_STREQ(dosGetEnv("COMSPEC"), "A:\\BIN\\SH");
    EXPECT_EQ(dosGetEnv("HOME"), nullptr);
}

}  // namespace
