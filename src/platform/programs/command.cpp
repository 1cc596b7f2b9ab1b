// SPDX-License-Identifier: GPL-3.0-or-later
// The command interpreter: "cls" built in; any other line is split at
// blanks and run as one program with its words as arguments, through
// posix_spawn in the current DOS directory. No shell sees any word.
#include "platform/programs/command.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crt/console.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos_host.h"
#include "platform/dos/faults.h"
#include "platform/programs/host_run.h"
#include "platform/sys/log.h"
#include "platform/text/sjis.h"

// The bundled tools folder relative to the binary's own folder: installed
// (bin/ -> libexec/zamorax/), then the build tree (libexec/zamorax/ beside it).
#ifndef ZAMORAX_LIBEXEC_INSTALLED
#define ZAMORAX_LIBEXEC_INSTALLED "../libexec/zamorax"
#endif
#ifndef ZAMORAX_LIBEXEC_BUILD
#define ZAMORAX_LIBEXEC_BUILD "libexec/zamorax"
#endif

namespace {

// Words at blanks; blanks between double quotes belong to the word and the
// quotes are dropped, as the DOS C library reads a command tail ("My Doc.JSW"
// is one word, "" an empty one).
std::vector<std::string> splitWords(const char* line)
{
    std::vector<std::string> words;
    std::string cur;
    bool quoted = false;
    bool started = false;
    for (const char* p = line ? line : ""; *p; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (sjisCharLength(p) == 2) {
            cur += *p++;
            cur += *p;
            started = true;
        } else if (b == '"') {
            quoted = !quoted;
            started = true;
        } else if (!quoted && (b == ' ' || b == '\t' || b == '\r' || b == '\n')) {
            if (started)
                words.push_back(cur);
            cur.clear();
            started = false;
        } else {
            cur += *p;
            started = true;
        }
    }
    if (started)
        words.push_back(cur);
    return words;
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 0x20);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 0x20);
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

// A DOS path (a drive, or a backslash outside double-byte characters).
bool looksLikeDosPath(const std::string& w)
{
    if (w.size() >= 2 && w[1] == ':')
        return true;
    for (size_t i = 0; i < w.size(); i += size_t(sjisCharLengthAt(w, i))) {
        if (w[i] == '\\')
            return true;
    }
    return false;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The binary's own path: /proc/self/exe, else (no /proc, as in a chroot)
// the absolute path it was started by; "" when neither is known.
std::string ownPath()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
        return std::string(self, static_cast<size_t>(n));
    const char* exec = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (exec != nullptr && exec[0] == '/' && realpath(exec, self) != nullptr)
        return self;
    return std::string();
}

// The bundled tools folder: ZAMORAX_LIBEXEC when set, else the first of the
// two layouts beside the binary that exists; "" when none does.
std::string bundledDir()
{
    if (const char* dir = std::getenv("ZAMORAX_LIBEXEC"))
        if (*dir)
            return dir;
    std::string path = ownPath();
    if (path.empty())
        return std::string();
    std::string own = path.substr(0, path.rfind('/') + 1);
    for (const char* layout : {ZAMORAX_LIBEXEC_INSTALLED, ZAMORAX_LIBEXEC_BUILD})
        if (isDirectory(own + layout))
            return own + layout;
    return std::string();
}

// The programs ZAMORAX ships: found in the bundled tools folder only, never
// replaced by a program of the same name along PATH (lower case, as built).
const char* const BundledTools[] = {"lha"};

bool isBundledTool(const std::string& lowerName)
{
    for (const char* tool : BundledTools)
        if (lowerName == tool)
            return true;
    return false;
}

bool executable(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a first word names: a DOS path (an absolute host path when
// no DOS file of that name runs), else a bundled tool, else a program on
// the host PATH (the name as written, then in lower case). A name of a
// bundled tool is looked up in the bundled folder alone.
std::string findProgram(const std::string& word)
{
    if (looksLikeDosPath(word) || word.find('/') != std::string::npos) {
        char host[PATH_MAX];
        if (dosToHostPath(word.c_str(), host, sizeof host) && executable(host))
            return host;
        std::string absolute = sjisToUtf8(word.data(), word.size());
        if (word[0] == '/' && executable(absolute))
            return absolute;
        return std::string();
    }
    std::string name = sjisToUtf8(word.data(), word.size());
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    std::vector<std::string> dirs;
    std::string bundled = bundledDir();
    if (!bundled.empty())
        dirs.push_back(bundled);
    if (isBundledTool(lower)) {
        if (bundled.empty())
            return std::string();
        return hostFindIn(dirs, lower);
    }
    for (const std::string& d : hostPathDirs())
        dirs.push_back(d);
    std::string found = hostFindIn(dirs, name);
    if (found.empty() && lower != name)
        found = hostFindIn(dirs, lower);
    bool ascii = std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (found.empty() && !ascii)
        found = hostFindInBySjis(dirs, word);  // a Japanese name in its Linux spelling
    return found;
}

// A further word: the host name of a file of the current DOS directory it
// names (or the host path of a DOS path naming an existing file), else the
// word in UTF-8. A word is never made into another: "-m" stays a switch even
// beside a file of that name (the caller that puts a name beginning with '-'
// on the line gives it as a path).
std::string argumentOf(const std::string& word, const std::string& cwdHost)
{
    if (looksLikeDosPath(word)) {
        DosPath p;
        if (dosResolve(word.c_str(), p) == 0 && p.exists)
            return dosHostPathOf(p);
    } else if (word[0] != '-') {
        std::string name, host;
        // Only a word that is an 8.3 name as it stands, not one DOS would cut short.
        if (dosCanonicalName(word, name) && name.size() == word.size() && dosLookupName(cwdHost, name, host) == 1)
            return host;
    }
    return sjisToUtf8(word.data(), word.size());
}

std::string currentHostDir()
{
    const DosDrive* d = dosDrive(dosCurrentDrive());
    return d ? dosHostDir(*d, d->cwdHost) : std::string();
}

// A run starts in the current directory as it is now, and only where that
// lies inside its drive (a link to it may have been turned elsewhere since
// it was entered): false when it does not, or cannot be opened.
bool placeRun(HostRun& run)
{
    run.cwd = currentHostDir();
    run.cwdFd = dosOpenDirInDrive(dosCurrentDrive(), run.cwd);
    return run.cwdFd >= 0;
}

// Set by "cls": what stands on the planes when a program is next started was
// drawn after it, and is shown on the normal screen above the program's
// output; unless a saved screen was put back meanwhile (clsPlaneLoads).
bool clearedByCls = false;
unsigned clsPlaneLoads = 0;

void clearScreen()
{
    clearedByCls = true;
    clsPlaneLoads = crtPlaneLoads();
    crtClearText(' ', 0xE1);
    setConCursor(0, 0);
    crtSetCursorAddress(0, 0);
}

int lastStatus = 0;

// A command line that runs nothing, for the log: its words (Shift-JIS) and why.
void logNotRun(const std::vector<std::string>& words, const char* why)
{
    if (!logOn())
        return;
    std::string line;
    for (const std::string& word : words)
        line += logSjisWord(word) + ' ';
    logLine("run", line + "-> " + why);
}

// The same for the shell, named by a host path.
void logShellNotRun(const std::string& shell, const char* why)
{
    if (logOn())
        logLine("run", logWord(shell) + " -> " + why);
}

// Prepares the run of a command line; false when there is no program to run.
bool prepare(const std::vector<std::string>& words, HostRun& run)
{
    if (faultCheck(FaultService::Spawn, words[0].c_str()).hit) {
        logNotRun(words, "not run (injected)");
        return false;
    }
    run.program = findProgram(words[0]);
    if (run.program.empty()) {
        logNotRun(words, "not found");
        return false;
    }
    if (!placeRun(run)) {
        logNotRun(words, "not run (the directory lies outside its drive)");
        return false;
    }
    run.argv.push_back(sjisToUtf8(words[0].data(), words[0].size()));
    for (size_t i = 1; i < words.size(); ++i)
        run.argv.push_back(argumentOf(words[i], run.cwd));
    return true;
}

// Text a program wrote (UTF-8 on the host) as Shift-JIS lines: a
// character code page 932 lacks, or a byte that is no UTF-8, as "?"; tabs
// as blanks, CR and other control characters dropped.
std::string hostTextToSjis(const std::string& text)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        char32_t ch = 0;
        int len = utf8Decode(p + i, n - i, ch);
        if (len <= 0) {
            out += '?';
            ++i;
            continue;
        }
        i += static_cast<size_t>(len);
        unsigned char sjis[2];
        int w = 0;
        if (ch == '\n' || ch == '\t')
            out += ch == '\t' ? ' ' : '\n';
        else if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0))
            continue;
        else if ((w = unicodeToSjis(ch, sjis)) > 0)
            out.append(reinterpret_cast<const char*>(sjis), static_cast<size_t>(w));
        else
            out += '?';
    }
    return out;
}

// An empty file with no name in the host temp directory; -1 when none can be made.
int makeCaptureFile()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zamorax-out-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern.c_str());  // nameless from the start: gone with its last descriptor
    return fd;
}

// Runs with the terminal handed over.
int runReleased(HostRun& run)
{
    run.interactive = true;
    consoleRelease();
    if (clearedByCls && crtPlaneLoads() == clsPlaneLoads)
        consoleShowReleased();
    clearedByCls = false;
    int status = hostRun(run);
    consoleReclaim();
    return status;
}

}  // namespace

int comRun(const char* commandLine)
{
    std::vector<std::string> words = splitWords(commandLine);
    lastStatus = 0;
    if (words.empty())
        return 0;
    if (equalsIgnoringCase(words[0], "cls")) {
        clearScreen();
        return 0;
    }
    HostRun run;
    if (!prepare(words, run))
        return lastStatus = ComNotFound;
    lastStatus = runReleased(run);
    return lastStatus;
}

int comRunNoting(const char* commandLine, DosFile* notes)
{
    std::vector<std::string> words = splitWords(commandLine);
    lastStatus = 0;
    if (notes == nullptr || words.empty() || equalsIgnoringCase(words[0], "cls"))
        return comRun(commandLine);
    HostRun run;
    if (!prepare(words, run))
        return lastStatus = ComNotFound;
    run.keepErrors = true;
    lastStatus = runReleased(run);
    std::string said = hostTextToSjis(run.errors);
    if (!said.empty() && said.back() != '\n')
        said += '\n';
    dosFseek(notes, 0, 2);
    dosFputs(said.c_str(), notes);
    return lastStatus;
}

DosFile* comOpenNotes()
{
    int fd = makeCaptureFile();
    if (fd < 0)
        return nullptr;
    int handle = dosAdoptHostFd(fd, dosCurrentDrive());  // closes fd when it fails
    if (handle < 0)
        return nullptr;
    return dosStreamOfHandle(handle, true, true, true);
}

DosFile* comRunCaptured(const char* commandLine)
{
    std::vector<std::string> words = splitWords(commandLine);
    HostRun run;
    lastStatus = 0;
    bool cls = !words.empty() && equalsIgnoringCase(words[0], "cls");
    if (!cls && (words.empty() || !prepare(words, run))) {
        lastStatus = ComNotFound;
        return nullptr;
    }
    int fd = makeCaptureFile();
    if (fd < 0) {
        if (run.cwdFd >= 0)
            close(run.cwdFd);
        lastStatus = ComNotFound;
        return nullptr;
    }
    if (cls) {
        clearScreen();
    } else {
        // The screen stays the program's: the converter reads no key and
        // writes nothing on the terminal (its standard error goes nowhere;
        // its exit status tells).
        run.stdoutFd = fd;
        run.quiet = true;
        lastStatus = hostRun(run);
        if (lastStatus == -1) {
            close(fd);
            return nullptr;
        }
    }
    lseek(fd, 0, SEEK_SET);
    int handle = dosAdoptHostFd(fd, dosCurrentDrive());
    if (handle < 0)
        return nullptr;
    return dosStreamOfHandle(handle, true, true, false);
}

int comRunShell()
{
    const char* shell = std::getenv("COMSPEC");
    if (!shell || !*shell)
        shell = std::getenv("SHELL");
    if (!shell || !*shell)
        shell = "/bin/sh";
    HostRun run;
    std::string name = shell;
    run.program = name.find('/') != std::string::npos ? name : hostFindIn(hostPathDirs(), name);
    if (run.program.empty() || !executable(run.program)) {
        logShellNotRun(name, "not found");
        return lastStatus = ComNotFound;
    }
    if (faultCheck(FaultService::Spawn, nullptr).hit) {
        logShellNotRun(name, "not run (injected)");
        return lastStatus = ComNotFound;
    }
    run.argv.push_back(name);
    if (!placeRun(run)) {
        logShellNotRun(name, "not run (the directory lies outside its drive)");
        return lastStatus = ComNotFound;
    }
    lastStatus = runReleased(run);
    return lastStatus;
}

int comLastStatus() { return lastStatus; }

int comFindProgram(const char* commandLine)
{
    std::vector<std::string> words = splitWords(commandLine);
    if (words.empty())
        return 0;
    if (equalsIgnoringCase(words[0], "cls") || !findProgram(words[0]).empty())
        return 1;
    logNotRun(words, "not found");  // the caller runs nothing: the line that would have run
    return 0;
}

std::string comBundledDir() { return bundledDir(); }
