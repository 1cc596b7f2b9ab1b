// SPDX-License-Identifier: GPL-3.0-or-later
// lha: an LZH archiver with the command line of the MS-DOS LHA 2.x.
//   lha <command> [switches] archive[.LZH] [file...]
// Switches start with '-' or '/' and may stand anywhere after the command;
// "--" ends them.
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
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
    "  -n  no progress indicator (-n2 no messages)   -h1 level-1 headers\n"
    "  -w<folder>  write the temporary archive in this work folder\n"
    "@file after the archive: the names the file holds, one a line (UTF-8 or Shift-JIS)\n";

}  // namespace

namespace {

// After a wrong command line: where the usage is (GNU tools' form), the
// program named as it was started.
void pointToHelp(const char* program) {
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program && *program ? program : "lha");
}

bool isHelp(const std::string& a) {
    return a == "--help" || a == "-h" || a == "-?" || a == "/?" || a == "/h" || a == "-help";
}

// A response file's names, one a line (UTF-8 or Shift-JIS; blank lines and
// the CR of CR LF dropped), appended to names. false, said, when it cannot
// be read.
bool readResponseFile(const std::string& word, std::vector<std::string>& names) {
    std::string path = word.substr(1);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        lha::complain(word, std::string("cannot read the response file: ") + std::strerror(errno));
        return false;
    }
    char buf[4096];
    std::string line;
    auto take = [&]() {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) {
            if (!lha::isValidUtf8(line))
                if (std::optional<std::string> u = lha::sjisToUtf8(line)) line = *u;
            names.push_back(line);
        }
        line.clear();
    };
    while (std::fgets(buf, sizeof buf, f)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') take();
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    take();
    if (failed) lha::complain(word, "cannot read the response file");
    return !failed;
}

// Whether a word after the command that starts with "/" is a switch: it
// reads as one ("/m", "/x1", "/wC:\TEMP") and names nothing that exists.
// Anything else is a path ("/home/x", "/nosuch.lzh").
bool slashSwitch(const std::string& a, lha::Switches& sw) {
    if (a.size() < 2 || a[0] != '/') return false;
    struct stat st;
    if (stat(a.c_str(), &st) == 0) return false;
    std::string message;
    lha::Switches trial = sw;
    if (lha::applySwitches(a.substr(1), trial, message) != lha::SwitchResult::Ok) return false;
    sw = trial;
    return true;
}

// A relative work folder is relative to where lha was started, whatever
// home directory it then enters.
bool settleWorkFolder(lha::Switches& sw) {
    if (sw.work.empty()) return true;
    if (sw.work[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (!here) return false;
        sw.work = std::string(here) + "/" + sw.work;
        free(here);
    }
    struct stat st;
    if (stat(sw.work.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        lha::complain(sw.work, "the work folder (-w) is no folder");
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    if (argc < 2 || isHelp(argv[1])) {
        fputs(kUsage, stdout);
        return 0;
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
        pointToHelp(argv[0]);
        return 2;
    }
    if (argc < 3) {
        lha::complain(argv[1], "no archive named");
        pointToHelp(argv[0]);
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
                // The message names the switch; a word of one switch is not named twice.
                bool named = message.compare(0, a.size(), a) == 0 &&
                             (message.size() == a.size() || message[a.size()] == ':' || message[a.size()] == ' ');
                lha::complain(named ? "" : a, message);
                if (r == lha::SwitchResult::Unknown) pointToHelp(argv[0]);
                return 2;
            }
            continue;
        }
        if (!switchesDone && slashSwitch(a, sw)) continue;
        // @FILE after the archive: the names it holds, one a line.
        if (!words.empty() && a.size() >= 2 && a[0] == '@') {
            if (!readResponseFile(a, words)) return 2;
            continue;
        }
        words.push_back(a);
    }
    if (words.empty()) {
        lha::complain("", "no archive named");
        pointToHelp(argv[0]);
        return 2;
    }
    if (!settleWorkFolder(sw)) return 2;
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

}  // namespace

int main(int argc, char** argv) {
    logStart("lha");
    std::setlocale(LC_ALL, "");
    const char* cs = nl_langinfo(CODESET);
    lha::setTerminalUtf8(cs && (!strcasecmp(cs, "UTF-8") || !strcasecmp(cs, "utf8")));
    // A temporary file in progress is removed when the program is interrupted.
    removeTempFilesOnSignals();
    // Out of memory the command ends as after any other failure: what it
    // was making is removed on the way out (the temporary files' owners go).
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        lha::complain("", "out of memory");
    } catch (const std::exception& e) {
        lha::complain("", e.what());
    }
    return 1;
}
