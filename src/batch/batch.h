// SPDX-License-Identifier: GPL-3.0-or-later
// The commands run from the shell: no full screen, no terminal. Paths are
// host paths (UTF-8 as given); texts go out as UTF-8 unless asked otherwise.
// Each returns the exit status: 0 all done, 1 something could not be read
// or written (said on stderr), 2 a usage error.
#pragma once
#include "batch/commandline.h"

// --list [-r] [--json] [-j N] [PATH...]: one line per document and per
// document member of an archive.
int runList(const CommandLine& cmd);
// --index [--forget] [-j N] [PATH...]: brings each tree (default .) up to
// date in the title index, or with --forget drops it.
int runIndex(const CommandLine& cmd);
// --search QUERY [--json] [--fixed] [PATH...]: the indexed documents whose
// title holds the query, as --list writes them; 0 found, 1 none, 2 an error.
int runSearch(const CommandLine& cmd);
// --set-title FILE TITLE [--touch]: the title write of the edit-title command.
int runSetTitle(const CommandLine& cmd);
// --text FILE [--sjis]: the document's readable text, as the converter finds it.
int runText(const CommandLine& cmd);
