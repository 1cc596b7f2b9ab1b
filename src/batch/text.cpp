// SPDX-License-Identifier: GPL-3.0-or-later
// --text: the converter's text of a file, in UTF-8 or as it is.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/batch.h"
#include "batch/hosttext.h"
#include "platform/text/sjis.h"

int runText(const CommandLine& cmd)
{
    if (checkFlags(cmd, FlagSjis) != 0)
        return ExitUsage;
    if (!cmd.operands.empty())
        return usageError(cmd, "--text takes one FILE", cmd.operands[0]);
    std::string text;
    std::string reason;
    if (documentText(cmd.runArgs[0], text, reason) != 0) {
        std::fprintf(stderr, "zamorax: %s: %s\n", hostText(cmd.runArgs[0]).c_str(), reason.c_str());
        return 1;
    }
    if ((cmd.flags & FlagSjis) == 0)
        text = sjisToUtf8(text.data(), text.size());
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zamorax: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
