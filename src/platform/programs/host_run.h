// SPDX-License-Identifier: GPL-3.0-or-later
// Host programs for the machine's own use (command interpreter, FEP
// helpers): found along a search list, started with posix_spawn (never a
// shell), waited for with an optional time limit.
#pragma once
#include <sys/types.h>

#include <csignal>

#include <string>
#include <vector>

// Path of an executable regular file named name in one of dirs; "" when none.
std::string hostFindIn(const std::vector<std::string>& dirs, const std::string& name);
// The same for a name given in Shift-JIS: the first executable whose host
// name converts to exactly these bytes (a name with 〜 U+301C for 8160h as
// well as one with ～ U+FF5E); "" when none.
std::string hostFindInBySjis(const std::vector<std::string>& dirs, const std::string& sjisName);
// The directories of the host PATH.
std::vector<std::string> hostPathDirs();

struct HostRun {
    std::string program;             // path to execute
    std::vector<std::string> argv;   // argv[0] included
    std::string cwd;                 // working directory; empty: ours
    int cwdFd = -1;                  // the same as a descriptor, when given: the child starts in
                                     // it (whatever cwd names by then); hostRun closes it
    int stdoutFd = -1;               // child's standard output; -1: ours
    bool captureOutput = false;      // collect the child's standard output (into output); implies quiet
    bool quiet = false;              // stdin and stderr on /dev/null, in a session of its own: the
                                     // child can neither read nor write the terminal
    int timeoutMs = -1;              // -1: wait as long as it runs
    bool interactive = false;        // ignore SIGINT/SIGQUIT here while the child runs
    bool keepErrors = false;         // the child's standard error reaches ours through a pipe and
                                     // is also kept (into errors); not with captureOutput
    std::string output;              // what the child wrote, when captured
    std::string errors;              // what it wrote on its standard error, when kept (64 KiB at most)
};
// Runs and waits. Result: the exit status (128 + signal when a signal ended
// it), -1 when it could not be started, -2 when the time limit passed (the
// child was killed). Each run is a line of the log: its words, how it
// ended, the program's path.
int hostRun(HostRun& run);

// A run made ready beforehand, for the signal path: nothing is allocated,
// looked up or converted when it is started.
struct PreparedRun {
    volatile sig_atomic_t ready = 0;  // read by the signal path
    char storage[1024];  // the program's path, then each argument, NUL-terminated
    char* argv[8];       // into storage; argv[0] is the path
};
// false when the words do not fit (the run is then not ready).
bool hostPrepare(PreparedRun& run, const std::string& program, const std::vector<std::string>& args);
// Async-signal-safe: starts a ready run quietly (as HostRun::quiet) and
// waits up to timeoutMs before killing it. Nothing is logged.
void hostRunPrepared(const PreparedRun& run, int timeoutMs);
