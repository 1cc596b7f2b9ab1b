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
// uses none unless told.
#include "platform/input/fep.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input/fep_builtin.h"
#include "platform/programs/host_run.h"
#include "platform/crt/keyboard.h"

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

// Runs a helper from the host PATH. -1 when it is missing, could not start
// or hung; else its exit status, with its standard output in out.
int runHelper(const std::vector<std::string>& args, std::string& out)
{
    HostRun run;
    run.program = hostFindIn(hostPathDirs(), args[0]);
    if (run.program.empty())
        return -1;
    run.argv = args;
    run.captureOutput = true;
    run.timeoutMs = HelperLimitMs;
    int status = hostRun(run);
    if (status < 0)
        return -1;
    out = trimmed(run.output);
    return status;
}

// A helper call of the chosen driver; on a missing or hanging helper the
// driver becomes none. True when the helper ran and succeeded.
bool driverCall(const std::vector<std::string>& args, std::string& out)
{
    int status = runHelper(args, out);
    if (status < 0) {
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

// Probes one driver; true when it answers, with its state in on.
bool probe(int kind, bool& on)
{
    std::string out;
    if (kind == FepFcitx5) {
        if (runHelper({"fcitx5-remote"}, out) != 0 || (out != "1" && out != "2"))
            return false;
        on = out == "2";
        return true;
    }
    if (kind == FepIbus) {
        if (runHelper({"ibus", "engine"}, out) != 0 || out.empty())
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

// A desktop input method can only serve a graphical session on this machine.
bool desktopReachable()
{
    if (isSet("SSH_CONNECTION") || isSet("SSH_TTY"))
        return false;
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
    if ((!forced || !*forced) && std::getenv("ZAMORAX_SCRIPT"))
        forced = "none";
    std::vector<int> kinds;
    if (!forced || !*forced) {
        if (desktopReachable())
            kinds = {FepFcitx5, FepIbus};
        kinds.push_back(FepBuiltin);
    } else if (std::strcmp(forced, "fcitx5") == 0)
        kinds = {FepFcitx5};
    else if (std::strcmp(forced, "ibus") == 0)
        kinds = {FepIbus};
    else if (std::strcmp(forced, "builtin") == 0)
        kinds = {FepBuiltin};
    stopBuiltin();
    driver = FepNone;
    startOn = false;
    ibusJapanese = "mozc-jp";
    ibusLayout = "xkb:jp::jpn";
    for (int kind : kinds) {
        bool on = false;
        if (kind == FepBuiltin) {
            if (startBuiltin()) {
                driver = kind;
                break;
            }
            continue;
        }
        if (probe(kind, on)) {
            driver = kind;
            startOn = on;
            break;
        }
    }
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
