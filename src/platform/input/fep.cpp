// SPDX-License-Identifier: GPL-3.0-or-later
// The FEP kit over the host input method.
//   fcitx5: "fcitx5-remote" prints 0 (no input context), 1 (off) or 2 (on);
//           "-o" switches it on, "-c" off.
//   IBus:   "ibus engine" prints the current engine, "ibus engine NAME" sets
//           it. An engine named "xkb:..." is a keyboard layout: off; any
//           other is the Japanese engine: on. On selects the last Japanese
//           engine seen (at first "mozc-jp"), off the last layout seen (at
//           first "xkb:jp::jpn").
//   builtin: the machine's converter (fep_builtin.h), which takes the typed
//           keys through the keyboard's converter hook.
//   none:   a virtual on/off state only.
// A helper that is missing, fails to start or runs past HelperLimitMs
// (then it is killed) turns the driver into none, keeping the state last known.
// Without ZAMORAX_FEP, fcitx5 and then IBus are asked where a desktop input
// method can be reachable (DISPLAY or WAYLAND_DISPLAY set, not an SSH
// session); when none answers, or none can be, the driver is builtin if its
// engine and dictionary are there, else none. ZAMORAX_FEP (fcitx5, ibus,
// builtin, none) forces the driver; the scripted console (ZAMORAX_SCRIPT)
// uses none unless told. The choice, and why each driver before it was not
// taken, is an "input" line of the log.
#include "platform/input/fep.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input/fep_builtin.h"
#include "platform/programs/host_run.h"
#include "platform/crt/keyboard.h"
#include "platform/sys/log.h"

namespace {

constexpr int HelperLimitMs = 500;

int driver = FepNone;
bool stateOn = false;      // the state last set or seen
bool startOn = false;      // the state found by fepStart
bool suspendedOn = false;  // the state fepSuspend found
std::string ibusJapanese;
std::string ibusLayout;
PreparedRun giveBack;      // the helper call that restores the start state

std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

const char* driverName(int kind)
{
    switch (kind) {
    case FepFcitx5: return "fcitx5";
    case FepIbus: return "ibus";
    case FepBuiltin: return "builtin";
    default: return "none";
    }
}

// Runs a helper from the host PATH. -1 when it is missing, could not start
// or hung (why says which); else its exit status, with its standard output
// in out.
int runHelper(const std::vector<std::string>& args, std::string& out, std::string& why)
{
    HostRun run;
    run.program = hostFindIn(hostPathDirs(), args[0]);
    if (run.program.empty()) {
        why = args[0] + " not found";
        return -1;
    }
    run.argv = args;
    run.captureOutput = true;
    run.timeoutMs = HelperLimitMs;
    int status = hostRun(run);
    if (status < 0) {
        why = args[0] + (status == -2 ? " gave no answer within " + std::to_string(HelperLimitMs) + " ms"
                                      : std::string(" did not start"));
        return -1;
    }
    out = trimmed(run.output);
    return status;
}

// A helper call of the chosen driver; on a missing or hanging helper the
// driver becomes none. True when the helper ran and succeeded.
bool driverCall(const std::vector<std::string>& args, std::string& out)
{
    std::string why;
    int status = runHelper(args, out, why);
    if (status < 0) {
        if (logOn())
            logLine("input", std::string(driverName(driver)) + " lost: " + why + "; now none");
        driver = FepNone;
        return false;
    }
    return status == 0;
}

bool isLayout(const std::string& engine) { return engine.compare(0, 4, "xkb:") == 0; }

void noteIbusEngine(const std::string& engine)
{
    if (engine.empty())
        return;
    if (isLayout(engine))
        ibusLayout = engine;
    else
        ibusJapanese = engine;
}

// What a helper that ran said, for the log: its exit status and answer.
std::string answerOf(const std::string& helper, int status, const std::string& out)
{
    return helper + " exit " + std::to_string(status) + ", answer " + logWord(out);
}

// Probes one driver; true when it answers, with its state in on. why: what
// the probe found.
bool probe(int kind, bool& on, std::string& why)
{
    std::string out;
    if (kind == FepFcitx5) {
        int status = runHelper({"fcitx5-remote"}, out, why);
        if (status < 0)
            return false;
        why = answerOf("fcitx5-remote", status, out);
        if (status != 0 || (out != "1" && out != "2"))
            return false;
        on = out == "2";
        return true;
    }
    if (kind == FepIbus) {
        int status = runHelper({"ibus", "engine"}, out, why);
        if (status < 0)
            return false;
        why = answerOf("ibus engine", status, out);
        if (status != 0 || out.empty())
            return false;
        noteIbusEngine(out);
        on = !isLayout(out);
        return true;
    }
    return false;
}

bool isSet(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// A desktop input method can only serve a graphical session on this machine;
// why says what rules it out.
bool desktopReachable(std::string& why)
{
    if (isSet("SSH_CONNECTION") || isSet("SSH_TTY")) {
        why = "an SSH session";
        return false;
    }
    why = "no graphical session (DISPLAY and WAYLAND_DISPLAY unset)";
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

bool startBuiltin()
{
    if (!builtinStart())
        return false;
    keySetConverter(builtinKey);
    return true;
}

void stopBuiltin()
{
    if (driver != FepBuiltin)
        return;
    keySetConverter(nullptr);
    builtinEnd();
}

void setState(bool on)
{
    std::string out;
    if (driver == FepBuiltin)
        builtinSetOn(on);
    else if (driver == FepFcitx5)
        driverCall({"fcitx5-remote", on ? "-o" : "-c"}, out);
    else if (driver == FepIbus)
        driverCall({"ibus", "engine", on ? ibusJapanese : ibusLayout}, out);
    stateOn = on;
}

}  // namespace

int fepStart()
{
    const char* forced = std::getenv("ZAMORAX_FEP");
    // For the log: why the drivers were asked as they were, then what each said.
    std::string why = forced && *forced ? "ZAMORAX_FEP=" + logWord(forced) : std::string();
    if ((!forced || !*forced) && std::getenv("ZAMORAX_SCRIPT")) {
        forced = "none";
        why = "the scripted console";
    }
    std::vector<int> kinds;
    std::string found;
    if (!forced || !*forced) {
        std::string unreachable;
        if (desktopReachable(unreachable))
            kinds = {FepFcitx5, FepIbus};
        else
            found = "; fcitx5 and ibus not asked: " + unreachable;
        kinds.push_back(FepBuiltin);
    } else if (std::strcmp(forced, "fcitx5") == 0)
        kinds = {FepFcitx5};
    else if (std::strcmp(forced, "ibus") == 0)
        kinds = {FepIbus};
    else if (std::strcmp(forced, "builtin") == 0)
        kinds = {FepBuiltin};
    else if (std::strcmp(forced, "none") != 0)
        why += " (no such driver)";
    stopBuiltin();
    driver = FepNone;
    startOn = false;
    ibusJapanese = "mozc-jp";
    ibusLayout = "xkb:jp::jpn";
    for (int kind : kinds) {
        bool on = false;
        std::string said;
        if (kind == FepBuiltin) {
            if (startBuiltin()) {
                driver = kind;
                break;
            }
            found += "; builtin: no conversion engine or dictionary";
            continue;
        }
        bool answered = probe(kind, on, said);
        found += std::string("; ") + driverName(kind) + ": " + said;
        if (answered) {
            driver = kind;
            startOn = on;
            break;
        }
    }
    if (logOn())
        logLine("input", std::string(driverName(driver)) + " chosen" + (why.empty() ? "" : ": " + why) + found);
    stateOn = startOn;
    giveBack.ready = 0;
    if (driver == FepFcitx5)
        hostPrepare(giveBack, hostFindIn(hostPathDirs(), "fcitx5-remote"), {startOn ? "-o" : "-c"});
    else if (driver == FepIbus)
        hostPrepare(giveBack, hostFindIn(hostPathDirs(), "ibus"),
                    {"engine", startOn ? ibusJapanese : ibusLayout});
    setState(false);
    return driver;
}

void fepGiveBackFromSignal() { hostRunPrepared(giveBack, HelperLimitMs); }

void fepEnd()
{
    setState(startOn);
    stopBuiltin();
    driver = FepNone;
    giveBack.ready = 0;
}

void fepOn() { setState(true); }
void fepOff() { setState(false); }

int fepQuery()
{
    std::string out;
    if (driver == FepFcitx5 && driverCall({"fcitx5-remote"}, out))
        stateOn = out == "2";
    else if (driver == FepIbus && driverCall({"ibus", "engine"}, out)) {
        noteIbusEngine(out);
        stateOn = !out.empty() && !isLayout(out);
    }
    return stateOn ? 1 : 0;
}

void fepSuspend()
{
    suspendedOn = fepQuery() == 1;
    setState(false);
}

void fepResume()
{
    if (suspendedOn)
        setState(true);
}
