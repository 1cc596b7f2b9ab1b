// SPDX-License-Identifier: GPL-3.0-or-later
// What a parsed command line of zamorax holds, and the usage errors the
// commands run from it report. The parser and its option table: cmdline.h.
#pragma once
#include <cstdio>
#include <vector>

struct CommandLine;
// What the program does with a parsed command line; returns the exit status.
using CommandRun = int (*)(const CommandLine& cmd);

// Options that change how a run goes (bits of CommandLine::flags).
constexpr unsigned FlagRecursive = 1;   // -r
constexpr unsigned FlagJson = 2;        // --json
constexpr unsigned FlagJobs = 4;        // -j N
constexpr unsigned FlagTouch = 8;       // --touch
constexpr unsigned FlagSjis = 16;       // --sjis
constexpr unsigned FlagForget = 32;     // --forget
constexpr unsigned FlagFixed = 64;      // --fixed

struct CommandLine {
    CommandRun run = nullptr;             // nullptr: the full screen
    const char* runOption = nullptr;      // the option that set run
    const char* runArgs[2] = {};          // the words the option that set run took
    unsigned flags = 0;
    int jobs = 1;                         // -j N: files read at once
    std::vector<const char*> operands;    // words that are no options, in order
    const char* program = "zamorax";      // the program as it was started (argv[0]), for usageError
};

// 0 when cmd has no flag outside allowed; else ExitUsage after saying
// which option runOption (or the full screen) does not take.
int checkFlags(const CommandLine& cmd, unsigned allowed);

// "zamorax: reason: detail" (detail may be empty) on stderr, and a line
// pointing to --help (the usage itself goes to stdout on --help alone);
// returns ExitUsage.
int usageError(const CommandLine& cmd, const char* reason, const char* detail);

// Exit statuses of the command line (the man page lists every one).
constexpr int ExitUsage = 2;

