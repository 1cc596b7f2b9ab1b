// SPDX-License-Identifier: GPL-3.0-or-later
// jstxt: prints the readable text of a document as Shift-JIS lines.
//   jstxt [-p] FILE
// -p (plain text, the switch the viewer's command line gives) is the only
// output there is. Exit 0 (also when the file holds no readable text), 1
// when the file cannot be read, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/hosttext.h"
#include "docs/readable.h"
#include "platform/sys/log.h"

namespace {
const char Usage[] = "Usage: jstxt [-p] FILE\n";
}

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
        if (!optionsEnded && word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "jstxt: unknown switch: %s\n%s", word, Usage);
            return 2;
        }
        if (file != nullptr) {
            std::fprintf(stderr, "jstxt: one FILE only\n%s", Usage);
            return 2;
        }
        file = word;
    }
    if (file == nullptr) {
        std::fputs(Usage, stderr);
        return 2;
    }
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
