// SPDX-License-Identifier: GPL-3.0-or-later
// The command interpreter, with stand-in programs that record their
// arguments and working directory.
#include "lib/broken_leads.h"
#include "platform/dos/dos_testing.h"
#include "platform/helpers.h"
#include "platform/programs/command.h"
#include "platform/crt/crt.h"

namespace {

// Writes its working directory, then each argument, one a line, to $REC_OUT.
const char* const Recorder =
    "#!/bin/sh\n"
    "pwd > \"$REC_OUT\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC_OUT\"; done\n"
    "exit ${REC_STATUS:-0}\n";

class Command : public DosTest {
protected:
    EnvGuard env{{"PATH", "COMSPEC", "SHELL", "TMPDIR", "ZAMORAX_LIBEXEC", "REC_OUT", "REC_STATUS"}};

    void SetUp() override
    {
        DosTest::SetUp();
        tree.dir("bin");
        tree.dir("work/Sub Dir");
        tree.dir("tmpdir");
        tree.file("bin/rec", Recorder, 0755);
        tree.file("bin/id", "#!/bin/sh\n: > \"$REC_OUT.id\"\n", 0755);
        tree.file("bin/say", "#!/bin/sh\nprintf 'one\\r\\ntwo\\n'\nexit 4\n", 0755);
        tree.file("bin/notexec", Recorder, 0644);
        setenv("PATH", tree.path("bin").c_str(), 1);
        setenv("REC_OUT", tree.path("rec.out").c_str(), 1);
        setenv("TMPDIR", tree.path("tmpdir").c_str(), 1);
        unsetenv("ZAMORAX_LIBEXEC");
        unsetenv("REC_STATUS");
        ASSERT_EQ(start("A=%", "work"), 0);
    }
    // The recorder's lines: working directory, then the arguments.
    std::vector<std::string> recorded()
    {
        std::vector<std::string> out;
        std::stringstream ss(tree.read("rec.out"));
        for (std::string line; std::getline(ss, line);)
            out.push_back(line);
        std::filesystem::remove(tree.path("rec.out"));
        return out;
    }
};

TEST_F(Command, NoWordIsEverGivenToAShell)
{
    EXPECT_EQ(comRun("rec $(id) `id` ; | & a>b 'q' \"x y\" * \"\" \"$(id) z\""), 0);
    // Double quotes group blanks into one word, as the DOS C library reads a command tail.
    EXPECT_EQ(recorded(), (std::vector<std::string>{tree.path("work"), "$(id)", "`id`", ";", "|", "&", "a>b",
                                                    "'q'", "x y", "*", "", "$(id) z"}));
    EXPECT_FALSE(tree.exists("rec.out.id"));
    EXPECT_EQ(comRun("rec;id"), -1);  // one word, no such program
    EXPECT_FALSE(tree.exists("rec.out.id"));
}

TEST_F(Command, WordsNamingFilesOfTheCurrentDirectoryBecomeHostNames)
{
    tree.file("work/report.jsw");
    tree.file("work/-x.jsw");
    tree.file("work/Long Name.jsw");
    tree.file("work/Sub Dir/in.jsw");
    EXPECT_EQ(comRun("rec  REPORT.JSW .\\-X.JSW LONGNA~1.JSW other.jsw 文書.JSW SUBDIR~1\\IN.JSW -m"), 0);
    EXPECT_EQ(recorded(), (std::vector<std::string>{tree.path("work"), "report.jsw", tree.path("work/-x.jsw"),
                                                    "Long Name.jsw", "other.jsw", utf8(u8"文書.JSW"),
                                                    tree.path("work/Sub Dir/in.jsw"), "-m"}));
}

// A broken lead byte ends no word and hides no blank or quote after it;
// its word reaches the program with the byte replaced.
TEST_F(Command, ABrokenLeadByteTakesNoBlankOrQuote)
{
    const std::string broken = utf8(u8"A\uFFFD");
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        std::string line = withBrokenLead(c, "rec A", "1 C");
        ASSERT_EQ(comRun(line.c_str()), 0);
        std::vector<std::string> want = {tree.path("work")};
        if (endsCString(c)) {
            want.push_back(broken);
        } else if (c.after == " " || c.after == "\t" || c.after == "\n") {
            want.insert(want.end(), {broken, "1", "C"});
        } else if (c.after == "\"") {
            want.push_back(broken + "1 C");  // quoted to the end
        } else {
            std::string word = line.substr(4, line.size() - 6);
            want.insert(want.end(), {sjisToUtf8(word.data(), word.size()), "C"});
        }
        EXPECT_EQ(recorded(), want);
    }
}

// A switch stays a switch, from the settings or anywhere, whatever files
// the folder holds: words are never made into other words.
TEST_F(Command, WordsBeginningWithADashAreNeverRewritten)
{
    tree.file("work/-m");
    tree.file("work/-p");
    tree.file("work/-x.jsw");
    EXPECT_EQ(comRun("rec u -m -p -X.JSW"), 0);
    EXPECT_EQ(recorded(), (std::vector<std::string>{tree.path("work"), "u", "-m", "-p", "-X.JSW"}));
}

TEST_F(Command, ProgramsRunInTheCurrentDosDirectory)
{
    ASSERT_EQ(dosChdir("SUBDIR~1"), 0);
    EXPECT_EQ(comRun("REC"), 0);  // found in lower case
    EXPECT_EQ(recorded(), (std::vector<std::string>{tree.path("work/Sub Dir")}));
    EXPECT_EQ(comRun("A:\\BIN\\REC x"), 0);  // a DOS path
    EXPECT_EQ(recorded(), (std::vector<std::string>{tree.path("work/Sub Dir"), "x"}));
}

TEST_F(Command, ExitStatusAndProgramsThatCannotRun)
{
    setenv("REC_STATUS", "3", 1);
    EXPECT_EQ(comRun("rec"), 3);
    recorded();
    EXPECT_EQ(comRun("nosuch a b"), -1);
    EXPECT_EQ(comRun("notexec"), -1);
    EXPECT_EQ(comRun("A:\\BIN\\NOSUCH"), -1);
    EXPECT_EQ(comRun("   "), 0);
    faults("spawn@1");
    unsetenv("REC_STATUS");
    EXPECT_EQ(comRun("rec"), -1);
    EXPECT_FALSE(tree.exists("rec.out"));
    EXPECT_EQ(comRun("rec"), 0);
}

TEST_F(Command, EachRunIsALineOfTheLogWithItsWordsAndHowItEnded)
{
    tree.file("work/Long Name.jsw", "x");
    tree.file("bin/die", "#!/bin/sh\nkill -9 $$\n", 0755);
    std::string rec = tree.path("bin/rec");
    const struct {
        const char* line;
        const char* status;  // REC_STATUS
        const char* fault;
        std::string event;
    } cases[] = {
        {"rec LONGNA~1.JSW \"a b\" -m", "0", "", "run rec \"Long Name.jsw\" \"a b\" -m -> exit 0 (" + rec + ")"},
        {"rec", "3", "", "run rec -> exit 3 (" + rec + ")"},
        {"die", "0", "", "run die -> signal 9 (" + tree.path("bin/die") + ")"},
        {"nosuch \x95\xb6", "0", "", "run nosuch " + utf8(u8"文") + " -> not found"},
        {"rec x", "0", "spawn@1", "run rec x -> not run (injected)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        setenv("REC_STATUS", c.status, 1);
        faults(c.fault);
        TestLog log;
        comRun(c.line);
        EXPECT_EQ(log.events(), std::vector<std::string>{c.event});
    }
}

TEST_F(Command, TheBundledToolsComeFirst)
{
    tree.dir("libexec");
    tree.file("libexec/rec", "#!/bin/sh\necho bundled > \"$REC_OUT\"\n", 0755);
    setenv("ZAMORAX_LIBEXEC", tree.path("libexec").c_str(), 1);
    EXPECT_EQ(comRun("rec"), 0);
    EXPECT_EQ(recorded(), std::vector<std::string>{"bundled"});
}

// The archiver's name never reaches a program of that name along PATH:
// not when the bundled folder lacks it, nor when there is no bundled folder.
TEST_F(Command, TheBundledArchiverIsNeverTakenFromPath)
{
    tree.file("bin/lha", Recorder, 0755);
    tree.dir("libexec");
    setenv("ZAMORAX_LIBEXEC", tree.path("libexec").c_str(), 1);
    EXPECT_EQ(comRun("lha u -m X"), -1);
    EXPECT_EQ(comRun("LHA e -m X"), -1);
    setenv("ZAMORAX_LIBEXEC", tree.path("nowhere").c_str(), 1);
    EXPECT_EQ(comRun("lha u -m X"), -1);
    EXPECT_FALSE(tree.exists("rec.out"));
    tree.file("libexec/lha", "#!/bin/sh\necho bundled > \"$REC_OUT\"\n", 0755);
    setenv("ZAMORAX_LIBEXEC", tree.path("libexec").c_str(), 1);
    EXPECT_EQ(comRun("lha u -m X"), 0);
    EXPECT_EQ(recorded(), std::vector<std::string>{"bundled"});
}

TEST_F(Command, ClsIsBuiltIn)
{
    vramPutChar(5, 'X');
    setConCursor(10, 10);
    EXPECT_EQ(comRun("CLS"), 0);
    EXPECT_EQ(vramGetChar(5), ' ');
    EXPECT_EQ(conCursorColumn(), 0);
    EXPECT_EQ(conCursorRow(), 0);
}

TEST_F(Command, CapturedOutputIsATextStreamThatLeavesNothingBehind)
{
    DosFile* f = comRunCaptured("say");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmpdir")));
    char line[64];
    ASSERT_NE(dosFgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "one\n");
    ASSERT_NE(dosFgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(dosFgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(dosFclose(f), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmpdir")));
    EXPECT_EQ(comRunCaptured("nosuch"), nullptr);

    // The converter's file argument is a host name too.
    tree.file("work/doc.jsw");
    f = comRunCaptured("rec DOC.JSW");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dosFgets(line, sizeof line, f), nullptr);  // rec writes to its file, not stdout
    dosFclose(f);
    EXPECT_EQ(recorded(), (std::vector<std::string>{tree.path("work"), "doc.jsw"}));
}

// How the converter ended is the caller's to tell: its status, or that it
// could not be found. It reads no key and writes nothing but its output:
// no terminal, standard error nowhere.
TEST_F(Command, ACapturedRunTellsHowItEndedAndTouchesNoTerminal)
{
    DosFile* f = comRunCaptured("say");
    dosFclose(f);
    EXPECT_EQ(comLastStatus(), 4);
    EXPECT_EQ(comRunCaptured("nosuch x"), nullptr);
    EXPECT_EQ(comLastStatus(), ComNotFound);
    tree.file("bin/probe",
              "#!/bin/sh\necho noise >&2\nif (: < /dev/tty) 2>/dev/null; then echo tty; fi\n"
              "if read line; then echo read; fi\nif [ /proc/$$/fd/2 -ef /dev/null ]; then echo null; fi\n",
              0755);
    f = comRunCaptured("probe");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(comLastStatus(), 0);
    char line[128];
    ASSERT_NE(dosFgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "null\n");  // neither the terminal nor a key, only stderr to nowhere
    EXPECT_EQ(dosFgets(line, sizeof line, f), nullptr);
    dosFclose(f);
}

TEST_F(Command, TheShellIsComspecElseShellElseBinSh)
{
    setenv("COMSPEC", tree.path("bin/rec").c_str(), 1);
    EXPECT_EQ(comRunShell(), 0);
    EXPECT_EQ(recorded(), std::vector<std::string>{tree.path("work")});
    unsetenv("COMSPEC");
    setenv("SHELL", "rec", 1);  // a bare name is looked up on PATH
    EXPECT_EQ(comRunShell(), 0);
    EXPECT_EQ(recorded(), std::vector<std::string>{tree.path("work")});
    setenv("SHELL", tree.path("bin/none").c_str(), 1);
    EXPECT_EQ(comRunShell(), -1);
}

}  // namespace
