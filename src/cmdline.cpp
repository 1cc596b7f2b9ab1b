// SPDX-License-Identifier: GPL-3.0-or-later
// The option table and its parser: "--" ends the options, a word starting
// with "-" (other than "-" itself) is an option and must be in the table,
// every other word is an operand.
#include "cmdline.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/batch.h"
#include "platform/input/kanaconv.h"

#ifndef ZAMORAX_VERSION
#define ZAMORAX_VERSION "0"
#endif

namespace {

struct OptionRow {
    const char* name;      // "--help"
    int argCount;          // words taken after the option
    const char* argNames;  // for the usage: "FILE TITLE"
    const char* help;      // one line of the usage
    int (*take)(CommandLine& cmd, char** args);  // 0, or ExitUsage
};

int runHelp(const CommandLine& cmd)
{
    if (!cmd.operands.empty())
        return usageError(cmd, "--help takes no operand", cmd.operands[0]);
    if (checkFlags(cmd, 0) != 0)
        return ExitUsage;
    printUsage(stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runVersion(const CommandLine& cmd)
{
    if (!cmd.operands.empty())
        return usageError(cmd, "--version takes no operand", cmd.operands[0]);
    if (checkFlags(cmd, 0) != 0)
        return ExitUsage;
    std::fputs("zamorax " ZAMORAX_VERSION "\n"
               "Copyright (C) 2026-2027 ZAMORAX developers\n"
               "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
               stdout);
    // The built-in input method's engines found here, in the order they are
    // tried (the first that answers converts).
    std::string engines;
    std::vector<std::string> faults;
    for (const std::string& name : kanaconvEnginesFound(&faults))
        engines += " " + name;
    std::printf("Conversion engines:%s\n", engines.empty() ? " none" : engines.c_str());
    for (const std::string& fault : faults)
        std::fprintf(stderr, "zamorax: %s\n", fault.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Sets what the program does; two options that each pick it are a usage error.
int setRun(CommandLine& cmd, CommandRun run, const char* option)
{
    if (cmd.run != nullptr && cmd.run != run)
        return usageError(cmd, option, "cannot be used together with an option given before it");
    cmd.run = run;
    cmd.runOption = option;
    return 0;
}

int takeHelp(CommandLine& cmd, char**) { return setRun(cmd, runHelp, "--help"); }
int takeVersion(CommandLine& cmd, char**) { return setRun(cmd, runVersion, "--version"); }
int takeList(CommandLine& cmd, char**) { return setRun(cmd, runList, "--list"); }
int takeIndex(CommandLine& cmd, char**) { return setRun(cmd, runIndex, "--index"); }
int takeSearch(CommandLine& cmd, char** args)
{
    cmd.runArgs[0] = args[0];
    return setRun(cmd, runSearch, "--search");
}
int takeSetTitle(CommandLine& cmd, char** args)
{
    cmd.runArgs[0] = args[0];
    cmd.runArgs[1] = args[1];
    return setRun(cmd, runSetTitle, "--set-title");
}
int takeText(CommandLine& cmd, char** args)
{
    cmd.runArgs[0] = args[0];
    return setRun(cmd, runText, "--text");
}
// An option that only sets its flag.
template <unsigned Flag>
int takeFlag(CommandLine& cmd, char**)
{
    cmd.flags |= Flag;
    return 0;
}
constexpr int MaxJobs = 256;
int takeJobs(CommandLine& cmd, char** args)
{
    char* end = nullptr;
    long n = std::strtol(args[0], &end, 10);
    if (end == args[0] || *end != '\0' || n < 1 || n > MaxJobs)
        return usageError(cmd, "-j needs a number from 1 to 256", args[0]);
    cmd.jobs = static_cast<int>(n);
    cmd.flags |= FlagJobs;
    return 0;
}

const OptionRow OptionRows[] = {
    {"--list", 0, "", "list the documents of PATH... (default .) and exit", takeList},
    {"-r", 0, "", "with --list: descend into folders and archives", takeFlag<FlagRecursive>},
    {"--json", 0, "", "with --list, --search: JSON Lines instead of tab-separated", takeFlag<FlagJson>},
    {"-j", 1, "N", "with --list, --index: read N files at once, 1-256 (default: up to 4)", takeJobs},
    {"--index", 0, "", "add the trees PATH... (default .) to the title index, or update them", takeIndex},
    {"--forget", 0, "", "with --index: drop the trees PATH... from the title index", takeFlag<FlagForget>},
    {"--search", 1, "QUERY", "print the indexed documents whose title holds QUERY (in PATH...)", takeSearch},
    {"--fixed", 0, "", "with --search: match QUERY's exact bytes only", takeFlag<FlagFixed>},
    {"--set-title", 2, "FILE TITLE", "write TITLE into FILE's title field and exit", takeSetTitle},
    {"--touch", 0, "", "with --set-title: let the file's date change", takeFlag<FlagTouch>},
    {"--text", 1, "FILE", "print the readable text of FILE (UTF-8) and exit", takeText},
    {"--sjis", 0, "", "with --text: print Shift-JIS instead of UTF-8", takeFlag<FlagSjis>},
    {"--help", 0, "", "show this help and exit", takeHelp},
    {"--version", 0, "", "show the version and exit", takeVersion},
};

const OptionRow* findOption(const char* word)
{
    for (const OptionRow& row : OptionRows)
        if (std::strcmp(row.name, word) == 0)
            return &row;
    return nullptr;
}

}  // namespace

void printUsage(std::FILE* out)
{
    std::fputs("Usage: zamorax [DIR]\n"
               "       zamorax --list [-r] [--json] [-j N] [PATH...]\n"
               "       zamorax --index [--forget] [-j N] [PATH...]\n"
               "       zamorax --search QUERY [--json] [--fixed] [PATH...]\n"
               "       zamorax --set-title FILE TITLE [--touch]\n"
               "       zamorax --text FILE [--sjis]\n"
               "       zamorax --help | --version\n"
               "A full-screen file manager for the titles of Ichitaro, Hanako and Sanshiro\n"
               "documents, started in DIR (default: the current directory).\n\n"
               "Options:\n",
               out);
    for (const OptionRow& row : OptionRows) {
        char left[40];
        std::snprintf(left, sizeof left, "%s%s%s", row.name, *row.argNames ? " " : "", row.argNames);
        std::fprintf(out, "  %-22s %s\n", left, row.help);
    }
    std::fputs("\nKeys, settings (ZAM.CFG), drives (ZAMORAX_DRIVES), the title index (ZAMORAX_INDEX):\n"
               "see zamorax(1).\n",
               out);
}

int parseCommandLine(int argc, char** argv, CommandLine& cmd)
{
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0')
        cmd.program = argv[0];
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (optionsEnded || word[0] != '-' || word[1] == '\0') {
            cmd.operands.push_back(word);
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        const OptionRow* row = findOption(word);
        if (row == nullptr)
            return usageError(cmd, "unknown option", word);
        if (argc - 1 - i < row->argCount)
            return usageError(cmd, word, "needs an argument");
        int status = row->take(cmd, argv + i + 1);
        if (status != 0)
            return status;
        i += row->argCount;
    }
    return 0;
}
