// The FEP kit with stand-in fcitx5-remote and ibus programs on PATH, whose
// state lives in a file the test reads.
#include "dos_testing.h"
#include "platform/fep.h"

namespace {

const char* const Fcitx5Remote =
    "#!/bin/sh\n"
    "if [ -e \"$FEP_HANG\" ]; then exec /bin/sleep 20; fi\n"
    "case \"$1\" in\n"
    "  -o) echo 2 > \"$FEP_STATE\";;\n"
    "  -c) echo 1 > \"$FEP_STATE\";;\n"
    "  *) read s < \"$FEP_STATE\"; echo \"$s\";;\n"
    "esac\n";

const char* const Ibus =
    "#!/bin/sh\n"
    "if [ -e \"$FEP_HANG\" ]; then exec /bin/sleep 20; fi\n"
    "[ \"$1\" = engine ] || exit 1\n"
    "if [ -n \"$2\" ]; then echo \"$2\" > \"$IBUS_STATE\"; else read s < \"$IBUS_STATE\"; echo \"$s\"; fi\n";

class Fep : public ::testing::Test {
protected:
    TempTree tree;
    std::string savedPath;

    void SetUp() override
    {
        savedPath = getenv("PATH") ? getenv("PATH") : "";
        tree.dir("bin");
        setenv("PATH", tree.path("bin").c_str(), 1);
        setenv("FEP_STATE", tree.path("fcitx").c_str(), 1);
        setenv("IBUS_STATE", tree.path("ibus").c_str(), 1);
        setenv("FEP_HANG", tree.path("hang").c_str(), 1);
        unsetenv("ZAMORAX_FEP");
        unsetenv("ZAMORAX_SCRIPT");
    }
    void TearDown() override
    {
        fepEnd();
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("ZAMORAX_FEP");
    }
    void fcitx(const char* state)
    {
        tree.file("bin/fcitx5-remote", Fcitx5Remote, 0755);
        tree.file("fcitx", std::string(state) + "\n");
    }
    void ibus(const char* engine)
    {
        tree.file("bin/ibus", Ibus, 0755);
        tree.file("ibus", std::string(engine) + "\n");
    }
    std::string state(const char* file) { return tree.read(file); }
};

TEST_F(Fep, Fcitx5SwitchesAndGetsItsStartStateBack)
{
    fcitx("2");
    EXPECT_EQ(fepStart(), FepFcitx5);
    EXPECT_EQ(state("fcitx"), "1\n");  // switched off at start
    EXPECT_EQ(fepQuery(), 0);
    fepOn();
    EXPECT_EQ(state("fcitx"), "2\n");
    EXPECT_EQ(fepQuery(), 1);
    fepSuspend();
    EXPECT_EQ(state("fcitx"), "1\n");
    fepResume();
    EXPECT_EQ(state("fcitx"), "2\n");
    fepOff();
    fepSuspend();
    fepResume();  // was off: stays off
    EXPECT_EQ(state("fcitx"), "1\n");
    fepEnd();
    EXPECT_EQ(state("fcitx"), "2\n");  // on, as found
}

TEST_F(Fep, Fcitx5FoundOffStaysOffAtTheEnd)
{
    fcitx("1");
    EXPECT_EQ(fepStart(), FepFcitx5);
    fepOn();
    fepEnd();
    EXPECT_EQ(state("fcitx"), "1\n");
}

TEST_F(Fep, Fcitx5WithoutAnInputContextIsNotUsed)
{
    fcitx("0");
    EXPECT_EQ(fepStart(), FepNone);
}

TEST_F(Fep, IbusRemembersTheJapaneseEngine)
{
    ibus("anthy");
    EXPECT_EQ(fepStart(), FepIbus);
    EXPECT_EQ(state("ibus"), "xkb:jp::jpn\n");
    EXPECT_EQ(fepQuery(), 0);
    fepOn();
    EXPECT_EQ(state("ibus"), "anthy\n");
    EXPECT_EQ(fepQuery(), 1);
    fepOff();
    fepEnd();
    EXPECT_EQ(state("ibus"), "anthy\n");
}

TEST_F(Fep, IbusFoundOnALayoutUsesItForOff)
{
    ibus("xkb:us::eng");
    EXPECT_EQ(fepStart(), FepIbus);
    EXPECT_EQ(state("ibus"), "xkb:us::eng\n");
    fepOn();
    EXPECT_EQ(state("ibus"), "mozc-jp\n");
    fepOff();
    EXPECT_EQ(state("ibus"), "xkb:us::eng\n");
}

TEST_F(Fep, TheDriverCanBeForced)
{
    fcitx("2");
    ibus("anthy");
    EXPECT_EQ(fepStart(), FepFcitx5);
    fepEnd();
    setenv("ZAMORAX_FEP", "ibus", 1);
    EXPECT_EQ(fepStart(), FepIbus);
    fepEnd();
    setenv("ZAMORAX_FEP", "none", 1);
    tree.file("fcitx", "2\n");
    EXPECT_EQ(fepStart(), FepNone);
    EXPECT_EQ(state("fcitx"), "2\n");  // not touched
    unsetenv("ZAMORAX_FEP");
    setenv("ZAMORAX_SCRIPT", "keys", 1);  // the scripted console: none unless told
    EXPECT_EQ(fepStart(), FepNone);
    unsetenv("ZAMORAX_SCRIPT");
}

TEST_F(Fep, NoneKeepsAVirtualState)
{
    EXPECT_EQ(fepStart(), FepNone);
    EXPECT_EQ(fepQuery(), 0);
    fepOn();
    EXPECT_EQ(fepQuery(), 1);
    fepSuspend();
    EXPECT_EQ(fepQuery(), 0);
    fepResume();
    EXPECT_EQ(fepQuery(), 1);
    fepOff();
    EXPECT_EQ(fepQuery(), 0);
}

TEST_F(Fep, AHangingHelperMeansNone)
{
    fcitx("2");
    tree.file("hang");
    EXPECT_EQ(fepStart(), FepNone);
    fepOn();
    EXPECT_EQ(fepQuery(), 1);
}

TEST_F(Fep, AHelperThatHangsLaterTurnsTheDriverIntoNone)
{
    fcitx("1");
    EXPECT_EQ(fepStart(), FepFcitx5);
    tree.file("hang");
    fepOn();  // the helper is killed; the state is kept virtually
    EXPECT_EQ(fepQuery(), 1);
    std::filesystem::remove(tree.path("hang"));
    fepOff();
    EXPECT_EQ(fepQuery(), 0);
    EXPECT_EQ(state("fcitx"), "1\n");  // no helper was asked again
}

}  // namespace
