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
#include "platform/sys/log.h"
#include "platform/sys/temp_file.h"
#include "switches.h"
#include "sjis.h"

namespace {

const char kUsage[] =
    "usage: lha <command> [-switches] archive[.LZH] [home-directory\\] [file...]\n"
    "commands:\n"
    "  a  add files (replacing members of the same name)\n"
    "  u  update: add files, replacing a member only with a newer file\n"
    "  f  freshen: replace members only, with newer files\n"
    "  m  move: add files, then remove them\n"
    "  d  delete members\n"
    "  e  extract into the current directory, stored directories dropped\n"
    "  x  extract with the stored directories (below the current one)\n"
    "  p  print members on standard output\n"
    "  l  list      v  list with directories      t  test the CRCs\n"
    "switches (also written /m; a digit after one selects its form):\n"
    "  -m  no questions: replace older files without asking\n"
    "  -c  replace without comparing time stamps\n"
    "  -x  store the directories of the names given (a, u, f, m); e keeps them\n"
    "  -r  recursive: -r1 patterns match below directories too, -r2 also\n"
    "      directory names add all they hold (both imply -x)\n"
    "  -p  patterns match stored paths      -a  wildcards match hidden files\n"
    "  -z  store without compression        -t  archive time = newest member\n"
    "  -n  no progress indicator (-n2 no messages)   -h1 level-1 headers\n";

}  // namespace

int main(int argc, char** argv) {
    logStart("lha");
    std::setlocale(LC_ALL, "");
    const char* cs = nl_langinfo(CODESET);
    lha::setTerminalUtf8(cs && (!strcasecmp(cs, "UTF-8") || !strcasecmp(cs, "utf8")));
    // A temporary file in progress is removed when the program is interrupted.
    removeTempFilesOnSignals();

    if (argc < 3) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd.size() == 2 && (cmd[0] == '-' || cmd[0] == '/')) cmd = cmd.substr(1);
    char command = cmd.size() == 1 ? static_cast<char>(cmd[0] | 0x20) : 0;
    if (command == 's') {
        lha::complain(argv[1], "self-extracting archives are not made");
        return 2;
    }
    if (!command || !std::strchr("aexuvltfmdp", command)) {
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
        std::string message;
        if (!switchesDone && a.size() >= 2 && a[0] == '-') {
            lha::SwitchResult r = lha::applySwitches(a.substr(1), sw, message);
            if (r != lha::SwitchResult::Ok) {
                lha::complain(a, message);
                if (r == lha::SwitchResult::Unknown) fputs(kUsage, stderr);
                return 2;
            }
            continue;
        }
        // "/m" is a switch; a path such as "/home/x" is not.
        if (!switchesDone && a.size() >= 2 && a[0] == '/' && a.find('/', 1) == std::string::npos) {
            lha::Switches trial = sw;
            lha::SwitchResult r = lha::applySwitches(a.substr(1), trial, message);
            if (r == lha::SwitchResult::NotSupported) {
                lha::complain(a, message);
                return 2;
            }
            if (r == lha::SwitchResult::Ok) {
                sw = trial;
                continue;
            }
        }
        words.push_back(a);
    }
    if (words.empty()) {
        lha::complain("", "no archive named");
        fputs(kUsage, stderr);
        return 2;
    }
    std::string archive = words.front();
    std::vector<std::string> names(words.begin() + 1, words.end());
    // A home directory: the word after the archive when it ends in a separator.
    if (!names.empty() && !names.front().empty() && std::strchr("/\\", names.front().back()) &&
        std::strchr("aufmex", command)) {
        sw.home = names.front();
        while (sw.home.size() > 1 && std::strchr("/\\", sw.home.back())) sw.home.pop_back();
        for (char& c : sw.home)
            if (c == '\\') c = '/';
        names.erase(names.begin());
    }
    switch (command) {
        case 'a': return lha::packCommand(archive, names, lha::PackMode::Add, sw);
        case 'u': return lha::packCommand(archive, names, lha::PackMode::Update, sw);
        case 'f': return lha::packCommand(archive, names, lha::PackMode::Freshen, sw);
        case 'm': return lha::packCommand(archive, names, lha::PackMode::Move, sw);
        case 'd': return lha::packCommand(archive, names, lha::PackMode::Delete, sw);
        case 'e': return lha::extractCommand(archive, names, sw.keepPaths, sw);
        case 'x': return lha::extractCommand(archive, names, true, sw);
        case 'p': return lha::printCommand(archive, names, sw);
        case 'l': return lha::listCommand(archive, names, false, sw);
        case 'v': return lha::listCommand(archive, names, true, sw);
        default: return lha::testCommand(archive, names, sw);
    }
}
