// lha: an LZH archiver with the command line of the MS-DOS LHA 2.x.
//   lha <command> [switches] archive[.LZH] [file...]
// Switches start with '-' or '/' and may stand anywhere after the command;
// "--" ends them.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "sjis.h"

namespace {

const char kUsage[] =
    "usage: lha <command> [-switches] archive[.LZH] [file...]\n"
    "commands:\n"
    "  a  add files (replacing members of the same name)\n"
    "  u  update: add files, replacing a member only with a newer file\n"
    "  e  extract into the current directory, stored directories dropped\n"
    "  x  extract with the stored directories (below the current one)\n"
    "  l  list      v  list with directories      t  test the CRCs\n"
    "switches (also written /m):\n"
    "  -m  no questions: replace older files without asking\n"
    "  -c  replace without comparing time stamps\n"
    "  -x  store the directories of the names given (a, u)\n"
    "  -r  add the files below directories given (a, u; implies -x)\n";

// Applies the switch letters of one argument (without its '-' or '/'): each
// letter may be followed by '+', '-', '0', '1' or '2' (on or off). False when
// the text is not a run of known switches.
bool applySwitches(const std::string& text, lha::Switches& sw) {
    if (text.empty()) return false;
    lha::Switches s = sw;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = static_cast<char>(text[i] | 0x20);
        bool on = true;
        if (i + 1 < text.size() && std::strchr("+-012", text[i + 1])) {
            on = text[i + 1] != '-' && text[i + 1] != '0';
            ++i;
        }
        switch (c) {
            case 'm': s.noQuestions = on; break;
            case 'c': s.ignoreStamps = on; break;
            case 'x': s.keepPaths = on; break;
            case 'r': s.recursive = on; break;
            default: return false;
        }
    }
    sw = s;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const char* cs = nl_langinfo(CODESET);
    lha::setTerminalUtf8(cs && (!strcasecmp(cs, "UTF-8") || !strcasecmp(cs, "utf8")));
    lha::installInterruptCleanup();

    if (argc < 3) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd.size() == 2 && (cmd[0] == '-' || cmd[0] == '/')) cmd = cmd.substr(1);
    char command = cmd.size() == 1 ? static_cast<char>(cmd[0] | 0x20) : 0;
    if (!command || !std::strchr("aexuvlt", command)) {
        lha::complain(argv[1], "unknown command");
        fputs(kUsage, stderr);
        return 2;
    }
    lha::Switches sw;
    std::vector<std::string> words;
    bool switchesDone = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (!switchesDone && a == "--") {
            switchesDone = true;
            continue;
        }
        if (!switchesDone && a.size() >= 2 && a[0] == '-') {
            if (!applySwitches(a.substr(1), sw)) {
                lha::complain(a, "unknown switch");
                fputs(kUsage, stderr);
                return 2;
            }
            continue;
        }
        // "/m" is a switch; a path such as "/home/x" is not.
        if (!switchesDone && a.size() >= 2 && a[0] == '/' && a.find('/', 1) == std::string::npos &&
            applySwitches(a.substr(1), sw))
            continue;
        words.push_back(a);
    }
    if (words.empty()) {
        lha::complain("", "no archive named");
        fputs(kUsage, stderr);
        return 2;
    }
    std::string archive = words.front();
    std::vector<std::string> names(words.begin() + 1, words.end());
    switch (command) {
        case 'a': return lha::packCommand(archive, names, true, sw);
        case 'u': return lha::packCommand(archive, names, false, sw);
        case 'e': return lha::extractCommand(archive, names, sw.keepPaths, sw);
        case 'x': return lha::extractCommand(archive, names, true, sw);
        case 'l': return lha::listCommand(archive, false);
        case 'v': return lha::listCommand(archive, true);
        default: return lha::testCommand(archive);
    }
}
