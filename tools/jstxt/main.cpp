// SPDX-License-Identifier: GPL-3.0-or-later
// jstxt: prints the readable text of a document as Shift-JIS lines.
//   jstxt [-p] FILE        jstxt --help
// -p (plain text, the switch the viewer's command line gives) is the only
// output there is. Exit 0 (also when the file holds no readable text, and
// for --help), 1 when the file cannot be read, 2 for a wrong command line
// (said on stderr with a pointer to --help).
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/hosttext.h"
#include "docs/readable.h"
#include "platform/sys/log.h"

namespace {

const char Usage[] =
    "Usage: jstxt [-p] FILE\n"
    "Print the readable text of the document FILE on standard output as Shift-JIS\n"
    "lines, up to the first byte that is no text.\n"
    "\n"
    "  -p      plain text (the only output there is)\n"
    "  --      end of the switches: a FILE that begins with \"-\" follows\n"
    "  --help  show this help and exit\n"
    "\n"
    "Exit status: 0 the text was written (or there was none), 1 FILE cannot be read\n"
    "or holds no text, 2 a wrong command line. See zamorax-jstxt(1).\n";

// A wrong command line: the reason, and where the usage is.
int usageError(const char* program, const char* reason, const char* detail)
{
    std::fprintf(stderr, "jstxt: %s%s%s\nTry '%s --help' for more information.\n", reason, *detail ? ": " : "",
                 detail, program && *program ? program : "jstxt");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    logStart("jstxt");
    const char* file = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!optionsEnded && std::strcmp(word, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && std::strcmp(word, "-p") == 0)
            continue;
        if (!optionsEnded && std::strcmp(word, "--help") == 0) {
            std::fputs(Usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (!optionsEnded && word[0] == '-' && word[1] != '\0')
            return usageError(argv[0], "unknown switch", word);
        if (file != nullptr)
            return usageError(argv[0], "one FILE only", "");
        file = word;
    }
    if (file == nullptr)
        return usageError(argv[0], "no FILE given", "");
    std::string text;
    std::string reason;
    if (documentText(file, text, reason) != 0) {
        std::fprintf(stderr, "jstxt: %s: %s\n", hostText(file).c_str(), reason.c_str());
        logLine("error", logWord(file) + ": " + reason);
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
        std::perror("jstxt: standard output");
        return 1;
    }
    return 0;
}
