// SPDX-License-Identifier: GPL-3.0-or-later
// The FEP kit with stand-in fcitx5-remote and ibus programs on PATH, whose
// state lives in a file the test reads, and the built-in converter.
#include <anthy/anthy.h>

#include "platform/dos/dos_testing.h"
#include "platform/helpers.h"
#include "platform/input/fep.h"
#include "platform/crt/keyboard.h"

namespace {

const char* const Fcitx5Remote =
    "#!/bin/sh\n"
    "if [ -e \"$FEP_HANG\" ]; then exec /bin/sleep 20; fi\n"
    "case \"$1\" in\n"
    "  -o) echo 2 > \"$FEP_STATE\";;\n"
    "  -c) echo 1 > \"$FEP_STATE\";;\n"
    "  *) read s < \"$FEP_STATE\"; echo \"$s\";;\n"
    "esac\n";

// Answers to the engine subcommand alone and exits 1 for others. With a name it stores that
// engine, without one it prints the stored one.
const char* const Ibus =
    "#!/bin/sh\n"
    "if [ -e \"$FEP_HANG\" ]; then exec /bin/sleep 20; fi\n"
    "[ \"$1\" = engine ] || exit 1\n"
    "if [ -n \"$2\" ]; then echo \"$2\" > \"$IBUS_STATE\"; else read s < \"$IBUS_STATE\"; echo \"$s\"; fi\n";

// Each test installs the helpers it wants with fcitx() or ibus(), starts the driver, and compares
// what fepQuery says with what the helper's state file holds. The environment belongs to the whole
// process, so PATH and the session variables are saved in SetUp and put back in TearDown.
class Fep : public ::testing::Test {
protected:
    TempTree tree;
    std::string savedPath;

    void SetUp() override
    {
        // A std::string cannot be built from a null pointer, so an unset PATH is kept as an empty
        // string.
        savedPath = getenv("PATH") ? getenv("PATH") : "";
        tree.dir("bin");
        setenv("PATH", tree.path("bin").c_str(), 1);
        setenv("FEP_STATE", tree.path("fcitx").c_str(), 1);
        setenv("IBUS_STATE", tree.path("ibus").c_str(), 1);
        // Just the name is set here. The file does not exist until a test creates it, so the
        // helpers answer at once by default.
        setenv("FEP_HANG", tree.path("hang").c_str(), 1);
        // A driver forced in the caller's shell would override the choice the tests check.
        unsetenv("ZAMORAX_FEP");
        unsetenv("ZAMORAX_SCRIPT");
        freshEngineHome();
        // A graphical session on this machine, unless a test says otherwise.
        for (const char* name : SessionVariables)
            saved.emplace_back(name, getenv(name) ? getenv(name) : "");
        setenv("DISPLAY", ":0", 1);
        for (const char* name : {"WAYLAND_DISPLAY", "SSH_CONNECTION", "SSH_TTY"})
            unsetenv(name);
    }
    void TearDown() override
    {
        // Comes before PATH is put back, since ending a driver may call the helper to restore the
        // state found at the start.
        fepEnd();
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("ZAMORAX_FEP");
        for (const auto& [name, value] : saved) {
            // SetUp stores an unset variable as an empty value, so empty means unset here. A
            // variable that was set but empty also ends up unset.
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // Keys left over when a test fails halfway would otherwise reach the next one.
        keyQueueClear();
    }
    static constexpr const char* SessionVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "SSH_CONNECTION",
                                                       "SSH_TTY"};
    std::vector<std::pair<std::string, std::string>> saved;
    // 2 is on, 1 is off and 0 means no input context. The line end is the one the script's echo
    // writes, so state() reads the same form whoever wrote last.
    void fcitx(const char* state)
    {
        tree.file("bin/fcitx5-remote", Fcitx5Remote, 0755);
        tree.file("fcitx", std::string(state) + "\n");
    }
    // The engine given is the one active when the driver starts.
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
    // Suspending switches the method off but remembers that it was on, so resuming writes 2 again.
    fepSuspend();
    EXPECT_EQ(state("fcitx"), "1\n");
    fepResume();
    EXPECT_EQ(state("fcitx"), "2\n");
    fepOff();
    fepSuspend();
    fepResume();  // was off: stays off
    EXPECT_EQ(state("fcitx"), "1\n");
    // The method is off at this point, so the 2 below comes from what the start found.
    fepEnd();
    EXPECT_EQ(state("fcitx"), "2\n");  // on, as found
}

TEST_F(Fep, Fcitx5FoundOffStaysOffAtTheEnd)
{
    fcitx("1");
    EXPECT_EQ(fepStart(), FepFcitx5);
    // Makes the current state differ from the one found, so that the 1 below shows it was
    // restored.
    fepOn();
    fepEnd();
    EXPECT_EQ(state("fcitx"), "1\n");
}

TEST_F(Fep, Fcitx5WithoutAnInputContextIsNotUsed)
{
    // ibus is not installed here either, so the choice falls through to the built-in converter.
    fcitx("0");
    EXPECT_EQ(fepStart(), FepBuiltin);
}

TEST_F(Fep, IbusRemembersTheJapaneseEngine)
{
    // The engine found is not a keyboard layout, so the start keeps its name for switching on and
    // sets a plain layout for off.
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
    // A layout gives no Japanese engine to return to: this layout serves for off, and switching on
    // picks mozc-jp.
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
    // With both helpers answering, fcitx5 comes before ibus.
    EXPECT_EQ(fepStart(), FepFcitx5);
    fepEnd();
    setenv("ZAMORAX_FEP", "ibus", 1);
    EXPECT_EQ(fepStart(), FepIbus);
    fepEnd();
    setenv("ZAMORAX_FEP", "none", 1);
    // Set to on, so that a start that switched it off would show as 1.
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
    // No helper is installed, so the answers come from the state the driver itself keeps: 1 when
    // on, 0 while suspended, 1 again after resuming.
    setenv("ZAMORAX_FEP", "none", 1);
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

TEST_F(Fep, AHangingHelperIsNotUsed)
{
    fcitx("2");
    tree.file("hang");
    // Left to choose, the start passes over the hanging helper and takes the converter. Forced to
    // fcitx5 below, it gives none and not another driver.
    EXPECT_EQ(fepStart(), FepBuiltin);
    setenv("ZAMORAX_FEP", "fcitx5", 1);
    EXPECT_EQ(fepStart(), FepNone);
    fepOn();
    EXPECT_EQ(fepQuery(), 1);
}

TEST_F(Fep, AHelperThatHangsLaterTurnsTheDriverIntoNone)
{
    fcitx("1");
    EXPECT_EQ(fepStart(), FepFcitx5);
    // Created after a good start, so the first call to hang is the one fepOn makes.
    tree.file("hang");
    fepOn();  // the helper is killed; the state is kept virtually
    EXPECT_EQ(fepQuery(), 1);
    std::filesystem::remove(tree.path("hang"));
    fepOff();
    EXPECT_EQ(fepQuery(), 0);
    EXPECT_EQ(state("fcitx"), "1\n");  // no helper was asked again
}

TEST_F(Fep, TheBuiltinConverterWhereNoDesktopMethodCanServe)
{
    fcitx("1");
    ibus("anthy");
    const struct {
        const char* variable;
        const char* value;
        int driver;
    } cases[] = {
        {"DISPLAY", ":0", FepFcitx5},           // a desktop session: its method answers
        {"DISPLAY", "", FepBuiltin},            // no graphical session
        {"WAYLAND_DISPLAY", "wayland-0", FepFcitx5},
        {"SSH_CONNECTION", "10.0.0.1 22 10.0.0.2 22", FepBuiltin},
        {"SSH_TTY", "/dev/pts/3", FepBuiltin},
    };
    for (const auto& c : cases) {
        // Each case builds its session from nothing, so that no variable of the case before it
        // remains.
        unsetenv("DISPLAY");
        // The SSH cases keep a display, which shows that an SSH session decides even with DISPLAY
        // set.
        if (std::string(c.variable) != "DISPLAY")
            setenv("DISPLAY", ":0", 1);
        for (const char* name : {"WAYLAND_DISPLAY", "SSH_CONNECTION", "SSH_TTY"})
            unsetenv(name);
        // An empty value stands for an unset variable: the second case leaves DISPLAY unset and
        // expects FepBuiltin.
        if (*c.value)
            setenv(c.variable, c.value, 1);
        // Wayland alone must count as a graphical session, so the DISPLAY set above is taken away.
        if (std::string(c.variable) == "WAYLAND_DISPLAY")
            unsetenv("DISPLAY");
        EXPECT_EQ(fepStart(), c.driver) << c.variable << "=" << c.value;
        fepEnd();
    }
    EXPECT_EQ(state("fcitx"), "1\n");  // the desktop method left as found
    // Nothing answers: the converter, unless told otherwise.
    std::filesystem::remove(tree.path("bin/fcitx5-remote"));
    std::filesystem::remove(tree.path("bin/ibus"));
    EXPECT_EQ(fepStart(), FepBuiltin);
    setenv("ZAMORAX_FEP", "none", 1);
    EXPECT_EQ(fepStart(), FepNone);
    setenv("ZAMORAX_FEP", "builtin", 1);
    setenv("ZAMORAX_SCRIPT", "keys", 1);  // told: also on the scripted console
    EXPECT_EQ(fepStart(), FepBuiltin);
    unsetenv("ZAMORAX_SCRIPT");
}

TEST_F(Fep, TheChoiceIsLoggedWithWhatEachDriverAskedSaid)
{
    fcitx("0");
    ibus("mozc-jp");
    const struct {
        const char* variable;  // set for the case (DISPLAY stays set unless it is "-DISPLAY")
        const char* value;
        const char* line;
    } cases[] = {
        {"", "", "input ibus chosen; fcitx5: fcitx5-remote exit 0, answer 0; ibus: ibus engine exit 0, answer mozc-jp"},
        {"SSH_TTY", "/dev/pts/3", "input builtin chosen; fcitx5 and ibus not asked: an SSH session"},
        {"-DISPLAY", "", "input builtin chosen; fcitx5 and ibus not asked: no graphical session (DISPLAY and "
                         "WAYLAND_DISPLAY unset)"},
        {"ZAMORAX_FEP", "fcitx5", "input none chosen: ZAMORAX_FEP=fcitx5; fcitx5: fcitx5-remote exit 0, answer 0"},
        {"ZAMORAX_FEP", "kinput", "input none chosen: ZAMORAX_FEP=kinput (no such driver)"},
        {"ZAMORAX_SCRIPT", "keys", "input none chosen: the scripted console"},
    };
    for (const auto& c : cases) {
        setenv("DISPLAY", ":0", 1);
        if (std::string(c.variable) == "-DISPLAY")
            unsetenv("DISPLAY");
        else if (*c.variable)
            setenv(c.variable, c.value, 1);
        // A new log for each case, so that its events are this case's alone.
        TestLog log;
        // Sorts the events so far into choice lines and engine lines. The longer prefix is tested
        // first because engine lines begin with "input " too. Other events are passed over.
        auto lines = [&log](std::vector<std::string>& said, std::vector<std::string>& engines) {
            said.clear();
            engines.clear();
            for (const std::string& e : log.events())
                if (e.compare(0, 13, "input engine ") == 0)
                    engines.push_back(e);
                else if (e.compare(0, 6, "input ") == 0)
                    said.push_back(e);
        };
        fepStart();
        std::vector<std::string> said, engines;
        lines(said, engines);
        EXPECT_EQ(said, std::vector<std::string>{c.line}) << c.variable;
        // The built-in converter's engine choice is a line of its own, when
        // it is first switched on (a start opens no engine).
        EXPECT_EQ(engines.size(), 0u) << c.variable;
        // Switched on twice, to show that the engine line is logged the first time and not again.
        fepOn();
        fepOff();
        fepOn();
        lines(said, engines);
        bool builtin = std::string(c.line).rfind("input builtin", 0) == 0;
        EXPECT_EQ(engines.size(), builtin ? 1u : 0u) << c.variable;
        fepEnd();
        // The name with the minus is no real variable, and DISPLAY is set again at the top of the
        // loop.
        if (*c.variable && *c.variable != '-')
            unsetenv(c.variable);
    }
    std::filesystem::remove(tree.path("bin/ibus"));
    setenv("ZAMORAX_FEP", "ibus", 1);
    TestLog log;
    fepStart();
    // The whole log is compared, so a helper that is not found must leave no line about a run.
    EXPECT_EQ(log.events(), std::vector<std::string>{"input none chosen: ZAMORAX_FEP=ibus; ibus: ibus not found"});
}

TEST_F(Fep, ADriverLostToAHangingHelperIsLogged)
{
    fcitx("1");
    EXPECT_EQ(fepStart(), FepFcitx5);
    tree.file("hang");
    // Opened after the start, so the two events are those of fepOn: the killed run, then the lost
    // driver.
    TestLog log;
    fepOn();
    std::vector<std::string> events = log.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].compare(0, 22, "run fcitx5-remote -o -"), 0) << events[0];
    EXPECT_NE(events[0].find("-> killed after 500 ms ("), std::string::npos) << events[0];
    EXPECT_EQ(events[1], "input fcitx5 lost: fcitx5-remote gave no answer within 500 ms; now none");
}

// The converter sees each typed key only after the program has taken what
// came before: the keys typed behind CTRL+XFER are converted once it is on.
TEST_F(Fep, KeysTypedAheadOfTheSwitchAreConverted)
{
    setenv("ZAMORAX_FEP", "builtin", 1);
    ASSERT_EQ(fepStart(), FepBuiltin);
    keyQueueClear();
    keyQueuePush(KeyEntry{0xB5, ShiftBitCtrl, ""});  // CTRL+XFER
    keyQueuePush(KeyEntry{0x24, 0, "k"});
    keyQueuePush(KeyEntry{0x1D, 0, "a"});
    keyQueuePush(KeyEntry{0x1C, 0, "\r"});  // RETURN: commits
    keyQueuePush(KeyEntry{0x1C, 0, "\r"});  // RETURN: the program's
    ASSERT_EQ(biosKeyWaiting(), 1);
    EXPECT_EQ(biosWaitingScan(), 0xB5);
    // The converter is on before CTRL+XFER is dropped, so k comes to the front of the queue with
    // conversion already active.
    fepOn();  // what the key reader does on CTRL+XFER
    biosDropKey();
    // k and a make か, which is 82 A9 in code page 932. The first RETURN commits it, and its two
    // bytes come out in two reads.
    EXPECT_EQ(dosConsoleRead(), 0x82);  // か: console input converts what waits
    EXPECT_EQ(biosWaitingScan(), ScanText);
    EXPECT_EQ(dosConsoleRead(), 0xA9);
    ASSERT_EQ(biosKeyWaiting(), 1);
    // The second RETURN has nothing left to commit, so it passes through with its own scan code
    // and reads as 0D.
    EXPECT_EQ(biosWaitingScan(), 0x1C);
    EXPECT_EQ(dosConsoleRead(), 0x0D);
    EXPECT_EQ(biosKeyWaiting(), 0);
    fepEnd();
    // Gone with the driver: keys go straight to the program again.
    keyQueuePush(KeyEntry{0x24, 0, "k"});
    EXPECT_EQ(dosConsoleRead(), 'k');
}

// Without the dictionary the converter is not offered (its own process: the
// engine reads its configuration once).
TEST_F(Fep, WithoutTheDictionaryTheConverterIsNotOffered)
{
    // The threadsafe style runs the test program anew for the child, so no engine has read its
    // configuration before the override below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        // No engine answers: Anthy's dictionary and libkkc's model are
        // missing, and Mozc is not on PATH.
        anthy_conf_override("DIC_FILE", "/nonexistent/anthy.dic");
        setenv("LIBKKC_DATA_PATH", "/nonexistent", 1);
        setenv("PATH", "/nonexistent", 1);
        setenv("ZAMORAX_FEP", "builtin", 1);
        int forced = fepStart();
        unsetenv("ZAMORAX_FEP");
        // Without a display the desktop methods are not asked, so the automatic start is left with
        // the converter, which has no engine.
        unsetenv("DISPLAY");
        int automatic = fepStart();
        std::error_code ec;
        // _Exit skips TearDown and destructors, so the home is removed here. The form with an
        // error code does not throw on failure.
        std::filesystem::remove_all(getenv("HOME"), ec);
        std::_Exit(forced == FepNone && automatic == FepNone ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
