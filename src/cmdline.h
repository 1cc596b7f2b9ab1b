// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of zamorax: options from one table (OptionRows in
// cmdline.cpp), then operands. An option is one row and its handler; a
// handler that picks what the program does sets CommandLine::run.
#pragma once
#include <cstdio>

#include "batch/commandline.h"

// Reads argv into cmd. Result: 0, or ExitUsage after the reason and a
// pointer to --help were written on stderr.
int parseCommandLine(int argc, char** argv, CommandLine& cmd);
// The usage: synopsis and one line per option of the table (--help).
void printUsage(std::FILE* out);
