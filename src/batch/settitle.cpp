// SPDX-License-Identifier: GPL-3.0-or-later
// --set-title: the title write of the edit-title command (writeTitleField:
// its probe, its open rules for symbolic links and read-only files, the
// undo on a short write) on a host file, with the machine started in the
// file's folder.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/batch.h"
#include "batch/hosttext.h"
#include "docs/catalogue.h"
#include "docs/titles.h"
#include "index/store.h"
#include "index/update.h"
#include "platform/dos/dos.h"
#include "platform/text/sjis.h"
#include "screen/messages.h"

namespace {

int refuse(const char* file, const char* reason)
{
    std::fprintf(stderr, "zamorax: %s: %s\n", hostText(file).c_str(), reason);
    return 1;
}

// The critical errors of the run: the answer of the last (given up) and
// the first one's code, -1 none.
struct GivenUp {
    CriticalAnswer answer;
    int16_t first = -1;
};

// No one is there to answer the critical-error box: every step that raises
// one is given up, as ESC in the box would, and the first is said at the end.
int giveUpOnCriticalError(uint16_t, uint16_t errorCode, void* context)
{
    GivenUp& run = *static_cast<GivenUp*>(context);
    run.answer.code = static_cast<int16_t>(errorCode & 0xFF);
    run.answer.abandoned = true;
    if (run.first < 0)
        run.first = run.answer.code;
    return 3;
}

// The critical error in words, as the box of the full screen says it.
const char* criticalText(int code)
{
    switch (code) {
    case 0: return "the disk is write-protected";
    case 2: return "the drive is not ready";
    case 10: return "write fault: the disk is full or failed";
    case 11: return "read fault: the disk failed";
    default: return "disk error";
    }
}

// A message of the title write ("TEXT : NAME") without its name, which
// the line already begins with.
std::string withoutName(const char* failure, const char* dosName)
{
    std::string text = sjisToUtf8(failure, std::strlen(failure));
    std::string tail = " : " + sjisToUtf8(dosName, std::strlen(dosName));
    if (text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        text.resize(text.size() - tail.size());
    return text;
}

// ": U+XXXX", the first character of utf8 that Shift-JIS cannot hold, by
// its code (as the full screen names one); "" when the text is no UTF-8
// before one.
std::string firstUnheld(const std::string& utf8)
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t at = 0; at < utf8.size();) {
        char32_t ch = 0;
        int n = utf8Decode(s + at, utf8.size() - at, ch);
        if (n <= 0)
            return "";
        unsigned char bytes[2];
        if (unicodeToSjis(ch, bytes) == 0)
            return ": " + unicodeName(ch);
        at += static_cast<size_t>(n);
    }
    return "";
}

}  // namespace

int runSetTitle(const CommandLine& cmd)
{
    if (checkFlags(cmd, FlagTouch) != 0)
        return ExitUsage;
    if (!cmd.operands.empty())
        return usageError(cmd, "--set-title takes one FILE and one TITLE", cmd.operands[0]);
    const char* file = cmd.runArgs[0];
    std::string title;
    if (!utf8ToSjis(cmd.runArgs[1], title)) {
        std::string unheld = firstUnheld(cmd.runArgs[1]);
        return refuse(file, unheld.empty() ? "the title is no UTF-8 text"
                                           : ("the title holds a character Shift-JIS cannot hold" + unheld).c_str());
    }
    for (unsigned char c : title)
        if (c < 0x20 || c == 0x7F)
            return refuse(file, "the title holds a control character");
    int16_t kind = kindOfName(kindKey(file).c_str());
    if (kind != KindIchitaro && kind != KindHanako && kind != KindSanshiro)
        return refuse(file, "not a document (JSW, JAW, JBW, CTL, JSH, JAH or JAC)");
    struct stat st;
    if (stat(file, &st) != 0)
        return refuse(file, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return refuse(file, "not a regular file");

    // The machine starts in the file's folder, where the probe is made.
    std::string path = file;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    char realDir[PATH_MAX];
    if (realpath(dir.c_str(), realDir) == nullptr)
        return refuse(file, std::strerror(errno));
    GivenUp critical;
    CriticalHandlerScope handler(giveUpOnCriticalError, &critical);
    if (dosStart(realDir) != 0)
        return 1;
    std::string host = std::string(realDir) + (std::strcmp(realDir, "/") == 0 ? "" : "/") + leaf;
    char dosPath[DosPathMax];
    if (!dosFromHost(host.c_str(), dosPath, sizeof dosPath))
        return refuse(file, "lies on no drive of ZAMORAX_DRIVES");
    const char* dosName = std::strrchr(dosPath, '\\');
    dosName = dosName != nullptr ? dosName + 1 : dosPath;

    char field[80];
    fillTitleField(field, title.c_str(), titleFieldOf(dosName).titleLength);
    int dateKept = 1;
    TitleMessage why;
    const char* failure =
        writeTitleField(critical.answer, dosName, field, (cmd.flags & FlagTouch) == 0, &dateKept, &why);
    if (failure == nullptr) {
        // The title index, where it holds the file's folder, learns the title at once.
        TitleIndex index;
        if (index.open(TitleIndex::defaultFile(), false))
            refreshFile(index, host);
    }
    if (failure == nullptr && dateKept)
        return 0;
    // Written, but with the time of the write: said, and not a success.
    if (failure == nullptr) {
        why = dateNotKeptText(dosName);
        failure = why.text;
    }
    std::string said;
    if (*failure == '\0')
        said = std::string(critical.first >= 0 ? criticalText(critical.first) : "given up") + "; not written";
    else
        said = withoutName(failure, dosName) +
               (critical.first >= 0 ? std::string(" (") + criticalText(critical.first) + ")" : "");
    return refuse(file, said.c_str());
}
