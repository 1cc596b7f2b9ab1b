// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the command line, sets up the machine (drives and the start
// directory, then the console: the terminal, or the scripted console of the
// tests) and runs the program.
#include "cmdline.h"
#include "frame/startup.h"
#include "platform/terminal/console_open.h"
#include "platform/dos/dos.h"
#include "platform/sys/log.h"

namespace {

// The full screen in DIR (the one operand) or the current directory.
int runScreen(const CommandLine& cmd)
{
    if (checkFlags(cmd, 0) != 0)
        return ExitUsage;
    if (cmd.operands.size() > 1)
        return usageError(cmd, "more than one directory given", cmd.operands[1]);
    // A bad drive mapping or start directory is told on stderr before the
    // terminal is touched.
    int status = dosStart(cmd.operands.empty() ? nullptr : cmd.operands[0]);
    if (status != 0)
        return status;
    status = consoleOpen();
    if (status != 0)
        return status;
    dosExit(zamoraxMain());
}

}  // namespace

int main(int argc, char** argv)
{
    logStart("zamorax");
    CommandLine cmd;
    int status = parseCommandLine(argc, argv, cmd);
    if (status != 0)
        return status;
    return cmd.run != nullptr ? cmd.run(cmd) : runScreen(cmd);
}
