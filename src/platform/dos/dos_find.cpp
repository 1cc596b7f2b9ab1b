// SPDX-License-Identifier: GPL-3.0-or-later
// Find first / next: DOS names of one directory matched against an 8.3
// pattern the way DOS matches (each name and pattern as 11 FCB bytes, '*'
// filling its field with '?'), filtered by the attribute mask. Order: the
// volume label, ".", "..", then the entries by DOS name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace {

// One entry of a search: given as it is (the label, ".", ".."), or a listed
// entry whose kind, times and size are asked of the host when its turn comes.
struct Item {
    DosFindData data;  // the DOS name; the rest once settled
    std::string host;  // host name; empty for an entry given as it is
    DosEntryKind listedKind;
    bool link;
};

// The last modification second a search packed into DOS time and date: a
// folder's files mostly share a few seconds, and each packing asks the zone.
struct LastPacked {
    bool valid = false;
    long long second = 0;
    uint16_t time = 0;
    uint16_t date = 0;
};

struct Search {
    bool used = false;
    unsigned generation = 0;
    unsigned long lastUse = 0;
    std::string faultName;
    int drive = 0;
    uint16_t mask = 0;
    DosFindWant want = nullptr;
    bool opens = false;
    std::string dirHost;  // the directory read
    int dirFd = -1;       // the same (O_PATH); -1 when none
    int openedFd = -1;    // the file last given, opened for its caller (opens)
    std::vector<Item> items;
    size_t next = 0;
    LastPacked packed;  // of this search only: a zone set since is heeded by the next
};
constexpr int SearchSlots = 32;
// Never destroyed: the process gives the searches' entries back whole when
// it ends, where destroying the slots freed a large folder's entries one by
// one. (Every field starts empty by its own initializer.)
Search (&searches)[SearchSlots] = *new Search[1][SearchSlots]();
unsigned long useClock = 0;

// Name or pattern as 11 FCB bytes: base padded to 8, extension to 3.
void toFcb(const std::string& s, char fcb[11], bool pattern)
{
    std::memset(fcb, ' ', 11);
    if (s == "." || s == "..") {
        std::memcpy(fcb, s.data(), s.size());
        return;
    }
    int pos = 0, limit = 8;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '.' && limit == 8) {
            pos = 8;
            limit = 11;
            continue;
        }
        if (pattern && b == '*') {
            while (pos < limit)
                fcb[pos++] = '?';
            continue;
        }
        int n = sjisCharLengthAt(s, i);
        if (pos + n <= limit) {
            fcb[pos++] = static_cast<char>(b);
            if (n == 2)
                fcb[pos++] = s[i + 1];
        }
        i += n - 1;
    }
}

// The extension bytes of a name (not "." or ".."), as toFcb puts them in
// fcb[8] to fcb[10]: those after its first dot (a dot is never the second
// byte of a character, so the first one is where toFcb turns to the extension).
void fcbExtension(const std::string& name, char ext[3])
{
    std::memset(ext, ' ', 3);
    const void* dot = std::memchr(name.data(), '.', name.size());
    if (dot == nullptr)
        return;
    int pos = 0;
    for (size_t i = static_cast<size_t>(static_cast<const char*>(dot) - name.data()) + 1; i < name.size(); ++i) {
        int n = sjisCharLengthAt(name, i);
        if (pos + n <= 3) {
            ext[pos++] = name[i];
            if (n == 2)
                ext[pos++] = name[i + 1];
        }
        i += n - 1;
    }
}

bool fcbMatch(const char pattern[11], const std::string& name)
{
    char fcb[11];
    int from = 0;
    if (std::memcmp(pattern, "????????", 8) == 0 && name != "." && name != "..") {
        // Any base ("*.LZH"): the extension alone is compared.
        fcbExtension(name, fcb + 8);
        from = 8;
    } else {
        toFcb(name, fcb, false);
    }
    for (int k = from; k < 11; ++k)
        if (pattern[k] != '?' && pattern[k] != fcb[k])
            return false;
    return true;
}

DosFindData entryOf(const char* name, size_t length, const struct stat& st, uint8_t attrib,
                    LastPacked* last = nullptr)
{
    DosFindData f{};
    f.attrib = attrib;
    long long second = st.st_mtim.tv_sec;
    if (last != nullptr && last->valid && last->second == second) {
        f.time = last->time;
        f.date = last->date;
    } else {
        dosPackTime(second, &f.time, &f.date);
        if (last != nullptr)
            *last = LastPacked{true, second, f.time, f.date};
    }
    f.size = S_ISDIR(st.st_mode) ? 0
             : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                          : static_cast<uint32_t>(st.st_size);
    std::memcpy(f.name, name, length < 12 ? length : 12);
    return f;
}

DosFindData entryOf(const std::string& name, const struct stat& st, uint8_t attrib)
{
    return entryOf(name.data(), name.size(), st, attrib);
}

// The label's find name: up to 11 bytes, a dot after the eighth when longer than 8.
std::string labelName(const std::string& label)
{
    return label.size() <= 8 ? label : label.substr(0, 8) + "." + label.substr(8);
}

bool wanted(uint8_t attrib, uint16_t mask)
{
    return (attrib & (AttrHidden | AttrSystem | AttrDirectory) & ~mask) == 0;
}

// A file reached through a link is writable only where dosOpenForWriting
// would write it.
bool linkWritable(const Search& s, const Item& e)
{
    char real[PATH_MAX];
    return realpath(dosJoinHost(s.dirHost, e.host).c_str(), real) &&
           dosLinkTargetWritable(s.drive, real, e.data.name);
}

bool takes(DosFindWant want, const char* name, bool directory)
{
    return want == nullptr || want(name, directory);
}

void addGiven(std::vector<Item>& items, const DosFindData& f)
{
    items.push_back({f, std::string(), DosEntryKind::Other, false});
}

// The entries of dir that pattern and mask can give, in the order given;
// want is asked by the listed kind, so an entry it refuses costs nothing.
// False when the directory could not be read (errno set).
bool collect(const DosPath& dir, const DosDrive& drive, const std::string& pattern, uint16_t mask,
             DosFindWant want, DosFindWant keep, std::vector<Item>& out)
{
    char fcb[11];
    toFcb(pattern, fcb, true);
    bool atRoot = dir.parts.empty();
    if ((mask & AttrVolume) && atRoot && !drive.label.empty()) {
        char labelFcb[11];
        std::memset(labelFcb, ' ', 11);
        std::memcpy(labelFcb, drive.label.data(), drive.label.size());
        bool match = true;
        for (int k = 0; k < 11; ++k)
            if (fcb[k] != '?' && fcb[k] != labelFcb[k])
                match = false;
        struct stat st;
        if (match && takes(want, labelName(drive.label).c_str(), false) && stat(dir.dir.c_str(), &st) == 0)
            addGiven(out, entryOf(labelName(drive.label), st, AttrVolume));
    }
    if ((mask & 0xFF) == AttrVolume)
        return true;  // the volume label alone
    if ((mask & AttrDirectory) && !atRoot) {
        struct stat st;
        std::vector<std::string> up(dir.parts.begin(), dir.parts.end() - 1);
        if (fcbMatch(fcb, ".") && takes(want, ".", true) && stat(dir.dir.c_str(), &st) == 0)
            addGiven(out, entryOf(".", st, AttrDirectory));
        if (fcbMatch(fcb, "..") && takes(want, "..", true) && stat(dosHostDir(drive, up).c_str(), &st) == 0)
            addGiven(out, entryOf("..", st, AttrDirectory));
    }
    // One name without wildcards: its entry is looked up as a path's is (a
    // stat of the exact name or of its case variants where they suffice),
    // not found by listing the folder.
    std::string single;
    char singleFcb[11];
    if (!std::memchr(fcb, '?', 11) && dosCanonicalName(pattern, single) &&
        (toFcb(single, singleFcb, false), std::memcmp(singleFcb, fcb, 11) == 0)) {
        std::string host;
        struct stat st;
        int found = dosLookupName(dir.dir, single, host, &st);
        if (found < 0)
            return false;
        DosEntryKind kind = dosEntryKindOf(st.st_mode);
        if (found == 1 && kind != DosEntryKind::Other && takes(want, single.c_str(), kind == DosEntryKind::Directory)) {
            Item item{DosFindData{}, host, kind, false};
            std::memcpy(item.data.name, single.data(), single.size() < 12 ? single.size() : 12);
            out.push_back(std::move(item));
        }
        return true;
    }
    const std::vector<DosDirEntry>* list = dosListDirectory(dir.dir, keep);
    if (!list)
        return false;
    bool everyName = std::memcmp(fcb, "???????????", 11) == 0;  // "*.*"
    out.reserve(out.size() + list->size());
    for (const DosDirEntry& e : *list) {
        if (!everyName && !fcbMatch(fcb, e.dos))
            continue;
        // A link's target may have changed kind since it was listed: it is
        // asked when its turn comes.
        if (!e.link && (e.kind == DosEntryKind::Other || !takes(want, e.dos.c_str(), e.kind == DosEntryKind::Directory)))
            continue;
        Item item{DosFindData{}, e.host, e.kind, e.link};
        std::memcpy(item.data.name, e.dos.data(), e.dos.size() < 12 ? e.dos.size() : 12);
        out.push_back(std::move(item));
    }
    return true;
}

// Asks the host about a listed entry as it is now: false when it is gone,
// no file or directory, or no longer one the search takes. A search that
// opens takes a plain file's kind, times and size from the open file.
bool settle(Search& s, Item& e)
{
    // By the directory's descriptor, or its path where that could not be opened.
    int at = s.dirFd >= 0 ? s.dirFd : AT_FDCWD;
    std::string joined = s.dirFd >= 0 ? std::string() : dosJoinHost(s.dirHost, e.host);
    const std::string& name = s.dirFd >= 0 ? e.host : joined;
    struct stat st;
    bool plainFile = e.listedKind == DosEntryKind::File && !e.link;
    bool statted = false;
    if (s.opens && plainFile) {
        // Non-blocking and never through a link: a name that turned into a
        // pipe or a link since it was listed is asked about by name below.
        int fd = openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            s.openedFd = fd;
            statted = true;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    bool link = false;
    if (!statted) {
        if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        link = S_ISLNK(st.st_mode);
        if (link && fstatat(at, name.c_str(), &st, 0) != 0)
            return false;
    }
    // Only files and directories: a pipe or a device is nothing DOS could open.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return false;
    // Changed since it was listed (or a link): asked again as it is now.
    bool directory = S_ISDIR(st.st_mode);
    bool listedDirectory = e.listedKind == DosEntryKind::Directory;
    if ((link || e.link || directory != listedDirectory) && !takes(s.want, e.data.name, directory))
        return false;
    uint8_t attrib = directory ? AttrDirectory : AttrArchive;
    if (!(st.st_mode & S_IWUSR) || (link && S_ISREG(st.st_mode) && !linkWritable(s, e)))
        attrib |= AttrReadOnly;
    if (e.host[0] == '.')
        attrib |= AttrHidden;
    if (!wanted(attrib, s.mask))
        return false;
    char dosName[sizeof e.data.name];
    std::memcpy(dosName, e.data.name, sizeof dosName);
    e.data = entryOf(dosName, strnlen(dosName, sizeof dosName), st, attrib, &s.packed);
    return true;
}

Search* searchOf(const DosFindData* data)
{
    if (!data)
        return nullptr;
    int slot = data->searchId & 0xFF;
    unsigned gen = static_cast<unsigned>(data->searchId) >> 8;
    if (slot < 1 || slot > SearchSlots)
        return nullptr;
    Search& s = searches[slot - 1];
    return s.used && s.generation == gen ? &s : nullptr;
}

// A free slot, or the one used longest ago (searches left unfinished).
int takeSlot()
{
    int best = 0;
    for (int k = 0; k < SearchSlots; ++k) {
        if (!searches[k].used)
            return k;
        if (searches[k].lastUse < searches[best].lastUse)
            best = k;
    }
    return best;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void release(Search& s)
{
    s.used = false;
    s.items.clear();
    closeFd(s.openedFd);
    closeFd(s.dirFd);
}

// The next entry that is still there as the search takes it; false at the end.
bool give(Search& s, DosFindData* data)
{
    while (s.next < s.items.size()) {
        closeFd(s.openedFd);  // the last file given was not taken by its caller
        Item& e = s.items[s.next++];
        if (!e.host.empty() && !settle(s, e))
            continue;
        int id = data->searchId;
        *data = e.data;
        data->searchId = id;
        s.lastUse = ++useClock;
        return true;
    }
    closeFd(s.openedFd);
    return false;
}

}  // namespace

int dosFindFirst(const char* pattern, uint16_t attrMask, DosFindData* data)
{
    return dosFindFirstWhere(pattern, attrMask, DosFindScope{}, data);
}

int dosFindFirstWhere(const char* pattern, uint16_t attrMask, const DosFindScope& scope, DosFindData* data)
{
    DosCall call(FaultService::Find, pattern);
    if (!data) {
        dosSetError(DosErrNoMoreFiles);
        return -1;
    }
    data->searchId = 0;
    std::string name = dosLastComponent(pattern);
    DosPath dir;
    std::vector<Item> items;
    for (;;) {
        if (dosFaulted(FaultService::Find, name.c_str(), false, dosCurrentDrive(), DosErrNoMoreFiles))
            return -1;
        std::string last;
        if (dosResolveDir(pattern, dir, last) != 0)
            return -1;
        items.clear();
        if (collect(dir, *dosDrive(dir.drive), dosUpperAscii(last), attrMask, scope.want, scope.keep, items))
            break;
        if (dosFailDirectory(errno, dir.drive) != 1)
            return -1;
    }
    int slot = takeSlot();
    Search& s = searches[slot];
    release(s);
    s.used = true;
    s.generation = (s.generation + 1) & 0xFFFFFF;
    s.faultName = name;
    s.drive = dir.drive;
    s.mask = attrMask;
    s.want = scope.want;
    s.opens = scope.opens;
    s.dirHost = dir.dir;
    s.dirFd = open(dir.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    s.items = std::move(items);
    s.next = 0;
    s.packed = LastPacked{};
    data->searchId = static_cast<int>((s.generation << 8) | static_cast<unsigned>(slot + 1));
    if (give(s, data))
        return 0;
    release(s);
    data->searchId = 0;
    dosSetEndOfSearch();
    return -1;
}

int dosFindNext(DosFindData* data)
{
    Search* s = searchOf(data);
    if (!s) {
        dosSetEndOfSearch();
        return -1;
    }
    DosCall call(FaultService::Find, s->faultName.c_str());
    if (dosFaulted(FaultService::Find, s->faultName.c_str(), false, s->drive, DosErrNoMoreFiles))
        return -1;
    if (!give(*s, data)) {
        release(*s);
        dosSetEndOfSearch();
        return -1;
    }
    return 0;
}

void dosFindClose(DosFindData* data)
{
    if (Search* s = searchOf(data))
        release(*s);
}

bool dosFoundEntry(const DosFindData* data, int& dirFd, std::string& host, int& drive, int& openedFd)
{
    Search* s = searchOf(data);
    if (!s || s->next == 0 || s->dirFd < 0)
        return false;
    const Item& given = s->items[s->next - 1];
    if (given.host.empty() || std::strcmp(given.data.name, data->name) != 0 ||
        (given.data.attrib & AttrDirectory))
        return false;
    dirFd = s->dirFd;
    host = given.host;
    drive = s->drive;
    openedFd = s->openedFd;
    s->openedFd = -1;
    return true;
}
