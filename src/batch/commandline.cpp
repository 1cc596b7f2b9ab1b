// SPDX-License-Identifier: GPL-3.0-or-later
// The usage errors of the commands run from the command line.
#include "batch/commandline.h"

namespace {

// The option of each flag bit, for the usage error.
const char* const FlagNames[] = {"-r", "--json", "-j", "--touch", "--sjis", "--forget", "--fixed"};

}  // namespace

int usageError(const CommandLine& cmd, const char* reason, const char* detail)
{
    std::fprintf(stderr, "zamorax: %s%s%s\n", reason, *detail ? ": " : "", detail);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", cmd.program);
    return ExitUsage;
}

int checkFlags(const CommandLine& cmd, unsigned allowed)
{
    unsigned extra = cmd.flags & ~allowed;
    for (unsigned bit = 0; bit < sizeof FlagNames / sizeof FlagNames[0]; ++bit)
        if (extra & (1u << bit)) {
            char reason[80];
            std::snprintf(reason, sizeof reason, "%s does not go with %s", FlagNames[bit],
                          cmd.runOption != nullptr ? cmd.runOption : "the full screen");
            return usageError(cmd, reason, "");
        }
    return 0;
}
