// SPDX-License-Identifier: GPL-3.0-or-later
// Names remembered across runs: what a lookup of one name found in a folder
// (the host name, or none), by the folder's device, inode and times, in the
// cache file "names". An answer is kept only when it follows from the
// folder's entries alone: the folder had settled (a later change gives it
// other times) and no case variant of the name is a symbolic link (whose
// target may come and go unseen by the folder's times).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/dos_internal.h"

namespace {

constexpr const char* CacheName = "names";
constexpr const char* Heading = "zamorax names 1\n";
constexpr size_t CacheBytesMax = 64 * 1024;
constexpr size_t EntriesMax = 256;

struct Remembered {
    unsigned long long dev, ino;
    long long mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
    std::string dosName;
    std::string hostName;  // empty: none
};

bool remembering = false;
bool loaded = false;
bool changed = false;   // entries differ from the file: written at the end of the program
bool unwritable = false;  // the file could not be written: nothing more is kept this run
std::vector<Remembered> entries;

bool sameFolder(const Remembered& r, const struct stat& dir)
{
    return r.dev == static_cast<unsigned long long>(dir.st_dev) &&
           r.ino == static_cast<unsigned long long>(dir.st_ino) && r.mtimeSec == dir.st_mtim.tv_sec &&
           r.mtimeNsec == dir.st_mtim.tv_nsec && r.ctimeSec == dir.st_ctim.tv_sec &&
           r.ctimeNsec == dir.st_ctim.tv_nsec;
}

bool number(const char*& p, unsigned long long max, unsigned long long& out)
{
    if (*p < '0' || *p > '9')
        return false;
    out = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (out > (max - (*p - '0')) / 10)
            return false;
        out = out * 10 + (*p - '0');
    }
    return *p++ == ' ';
}

// A word of printable ASCII up to the next blank or the end of the line.
bool word(const char*& p, std::string& out)
{
    const char* start = p;
    while (*p > ' ' && *p < 0x7F)
        ++p;
    out.assign(start, p);
    return !out.empty() && (*p == ' ' || *p == '\n');
}

// "DEV INO MSEC MNSEC CSEC CNSEC DOSNAME HOSTNAME" ("-" for none): a name
// that can have case variants and a host name that is one of them.
bool parseLine(const char*& p, Remembered& r)
{
    constexpr unsigned long long NsMax = 999999999ULL, SecMax = 1ULL << 62;
    unsigned long long ms, mns, cs, cns;
    if (!number(p, ~0ULL, r.dev) || !number(p, ~0ULL, r.ino) || !number(p, SecMax, ms) || !number(p, NsMax, mns) ||
        !number(p, SecMax, cs) || !number(p, NsMax, cns))
        return false;
    r.mtimeSec = static_cast<long long>(ms);
    r.mtimeNsec = static_cast<long long>(mns);
    r.ctimeSec = static_cast<long long>(cs);
    r.ctimeNsec = static_cast<long long>(cns);
    std::string canonical;
    if (!word(p, r.dosName) || *p++ != ' ' || !word(p, r.hostName) || *p++ != '\n')
        return false;
    if (!dosCanonicalName(r.dosName, canonical) || canonical != r.dosName || !dosFewCaseVariants(r.dosName))
        return false;
    if (r.hostName == "-") {
        r.hostName.clear();
        return true;
    }
    return dosUpperAscii(r.hostName) == r.dosName;
}

// The cache file's entries; none at all when any line is not as written.
void load()
{
    loaded = true;
    std::string text;
    if (!readCacheFile(CacheName, text, CacheBytesMax) || text.compare(0, std::strlen(Heading), Heading) != 0)
        return;
    std::vector<Remembered> read;
    const char* p = text.c_str() + std::strlen(Heading);
    const char* end = text.c_str() + text.size();
    while (p < end) {
        Remembered r;
        if (!parseLine(p, r) || p > end)
            return;
        read.push_back(r);
    }
    entries = std::move(read);
}

void save()
{
    if (!changed)
        return;
    std::string text = Heading;
    for (const Remembered& r : entries) {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "%llu %llu %lld %lld %lld %lld ", r.dev, r.ino, r.mtimeSec,
                      r.mtimeNsec, r.ctimeSec, r.ctimeNsec);
        text += numbers;
        text += r.dosName + " " + (r.hostName.empty() ? std::string("-") : r.hostName) + "\n";
    }
    changed = false;
    // A cache not written: the folders are asked again next time.
    unwritable = !writeCacheFile(CacheName, text);
}

// True when no case variant of dosName in hostDir is a symbolic link (a
// variant that is not there is none): the lookup's answer then follows
// from the folder's entries alone.
bool noLinkAmong(const std::string& hostDir, const std::vector<std::string>& variants)
{
    int fd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool none = true;
    for (const std::string& v : variants) {
        struct stat st;
        if (fstatat(fd, v.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? S_ISLNK(st.st_mode) : errno != ENOENT) {
            none = false;
            break;
        }
    }
    close(fd);
    return none;
}

void remember(const std::string& hostDir, const struct stat& dir, const std::string& dosName,
              const std::string& hostName)
{
    if (unwritable || !dosSettled(dir))
        return;
    // The folder's names read for the lookup tell, else each variant is asked.
    int link = dosLinkAmongKeptNames(hostDir, dir, dosName);
    std::vector<std::string> variants;
    if (link == 1 || (link < 0 && (!dosCaseVariants(dosName, variants) || !noLinkAmong(hostDir, variants))))
        return;
    Remembered r = {static_cast<unsigned long long>(dir.st_dev), static_cast<unsigned long long>(dir.st_ino),
                    dir.st_mtim.tv_sec, dir.st_mtim.tv_nsec, dir.st_ctim.tv_sec, dir.st_ctim.tv_nsec,
                    dosName, hostName};
    // One entry a folder and name; the newest last, the oldest given up.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->dev == r.dev && it->ino == r.ino && it->dosName == dosName ? entries.erase(it) : it + 1;
    entries.push_back(r);
    if (entries.size() > EntriesMax)
        entries.erase(entries.begin(), entries.end() - EntriesMax);
    // One write for all the folders of a search, when the program ends.
    if (!changed)
        std::atexit(save);
    changed = true;
}

}  // namespace

bool dosRemembering()
{
    return remembering;
}

int dosLookupRemembered(const std::string& hostDir, const std::string& dosName, std::string& hostName,
                        struct stat* st)
{
    struct stat dir, own;
    if (!st)
        st = &own;
    if (stat(hostDir.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || !dosFewCaseVariants(dosName))
        return dosLookupName(hostDir, dosName, hostName, st);
    if (!loaded)
        load();
    for (const Remembered& r : entries) {
        if (r.dosName != dosName || !sameFolder(r, dir))
            continue;
        if (r.hostName.empty())
            return 0;
        if (stat(dosJoinHost(hostDir, r.hostName).c_str(), st) == 0) {
            hostName = r.hostName;
            return 1;
        }
        break;  // gone although the folder's times say nothing changed: asked again
    }
    int found = dosLookupName(hostDir, dosName, hostName, st);
    if (found >= 0)
        remember(hostDir, dir, dosName, found == 1 ? hostName : std::string());
    return found;
}

DosFile* dosFopenRemembered(const char* path, const char* mode)
{
    remembering = true;
    DosFile* file = dosFopen(path, mode);
    remembering = false;
    return file;
}
