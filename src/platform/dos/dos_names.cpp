// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names of host directory entries: Shift-JIS, upper case, 8.3, with
// FAT-style aliases (LONGNA~1.JSW) for every name that does not fit, unique
// in the directory. The alias of a name depends only on the names of its
// directory, so it stays the same while the directory is unchanged.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_set>

#include "platform/dos/dos_internal.h"
#include "platform/text/sjis.h"

namespace {

// Length of the UTF-8 character at s[i], 0 when the bytes there are not UTF-8.
int utf8Length(const std::string& s, size_t i, char32_t& ch)
{
    int n = utf8Decode(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, ch);
    return n > 0 ? n : 0;
}

bool validSjis(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = sjisCharLengthStrictAt(s, i);
        if (n == 0 || (n == 1 && !(b < 0x80 || (b >= 0xA1 && b <= 0xDF))))
            return false;
        i += size_t(n);
    }
    return true;
}

// At most max bytes of s, not cutting a double-byte character in two.
std::string cutSjis(const std::string& s, size_t max)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t n = size_t(sjisCharLengthAt(s, i));
        if (i + n > max)
            break;
        i += n;
    }
    return s.substr(0, i);
}

// dosForbiddenNameByte of every byte, asked once.
const struct ForbiddenNameBytes {
    bool of[256];
    ForbiddenNameBytes()
    {
        for (int k = 0; k < 256; ++k)
            of[k] = dosForbiddenNameByte(static_cast<uint8_t>(k)) != 0;
    }
} forbiddenNameBytes;

bool forbiddenNameByte(unsigned char b) { return forbiddenNameBytes.of[b]; }

// Whether a Shift-JIS name has the form of an 8.3 name (whole double-byte
// characters, at most one dot, no byte DOS forbids); dot: where its dot
// is, npos for none.
bool form83(const std::string& s, size_t& dot)
{
    dot = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = sjisCharLengthStrictAt(s, i);
        if (n == 0)
            return false;
        if (n == 2) {
            ++i;
        } else if (b == '.') {
            if (dot != std::string::npos)
                return false;
            dot = i;
        } else if (forbiddenNameByte(b)) {
            return false;
        }
    }
    return true;
}

// Base and extension of a Shift-JIS name that fits 8.3 as it is; false otherwise.
bool split83(const std::string& s, std::string& base, std::string& ext)
{
    size_t dot;
    if (!form83(s, dot))
        return false;
    base = s.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    return true;
}

bool fits83(const std::string& s)
{
    size_t dot;
    if (!form83(s, dot))
        return false;
    size_t baseLength = dot == std::string::npos ? s.size() : dot;
    size_t extLength = dot == std::string::npos ? 0 : s.size() - dot - 1;
    return baseLength >= 1 && baseLength <= 8 && extLength <= 3 && s.back() != '.';
}

// Bytes of s with every byte DOS refuses as '_' and blanks and dots dropped.
std::string aliasChars(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (sjisCharLengthAt(s, i) == 2) {
            out += s.substr(i, 2);
            ++i;
        } else if (b == ' ' || b == '.') {
            continue;
        } else if (dosForbiddenNameByte(b) || b >= 0x80) {
            if (b >= 0xA1 && b <= 0xDF)
                out += static_cast<char>(b);
            else
                out += '_';
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string withTail(const std::string& base, const std::string& ext, int n)
{
    std::string tail = "~" + std::to_string(n);
    std::string name = cutSjis(base, 8 - tail.size()) + tail;
    if (!ext.empty())
        name += "." + ext;
    return name;
}

// The alias stem of a name already seen as upper-case Shift-JIS: leading
// dots dropped, split at the last dot not inside a double-byte character.
void stemOfUpper(const std::string& upper, std::string& base, std::string& ext)
{
    size_t start = upper.find_first_not_of('.');
    std::string s = start == std::string::npos ? std::string() : upper.substr(start);
    size_t dot = std::string::npos;
    for (size_t i = 0; i < s.size(); i += size_t(sjisCharLengthAt(s, i))) {
        if (s[i] == '.')
            dot = i;
    }
    base = aliasChars(s.substr(0, dot));
    ext = dot == std::string::npos ? std::string() : cutSjis(aliasChars(s.substr(dot + 1)), 3);
    if (base.empty())
        base = "_";
}

// The class of a name: the first character and the extension that every
// DOS name it can get begins and ends with (its own upper-case name, or an
// alias: its stem's start before "~N" and its stem's extension). Names of
// two classes never compete for a DOS name or an alias number, so a listing
// may keep some classes whole and leave out the rest without changing any
// name it keeps. Packed: the lengths, then the bytes of both parts.
using NameClass = uint64_t;

NameClass packClass(const char* first, size_t firstLen, const char* ext, size_t extLen)
{
    NameClass c = firstLen | (extLen << 2);
    for (size_t i = 0; i < firstLen; ++i)
        c |= NameClass{static_cast<unsigned char>(first[i])} << (8 + 8 * i);
    for (size_t i = 0; i < extLen; ++i)
        c |= NameClass{static_cast<unsigned char>(ext[i])} << (24 + 8 * i);
    return c;
}

// A name whose first character is "~" may meet an alias cut to its number
// alone (six digits and more), whatever that alias's stem began with.
bool beginsWithTilde(NameClass c) { return ((c >> 8) & 0xFF) == '~'; }

// The class of a name that fits 8.3 (a DOS name), and its extension.
NameClass classOfFitting(const std::string& name, std::string& ext)
{
    size_t dot = name.find('.');
    ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    size_t first = size_t(sjisCharLengthAt(name, 0));
    return packClass(name.data(), first, ext.data(), ext.size());
}

// The class of a host name and the extension of its DOS names. An ASCII
// name that fits 8.3 is read in place; any other goes the way assignNames
// takes it.
NameClass classOfHost(const char* host, std::string& ext)
{
    size_t n = 0, dot = std::string::npos;
    bool plain = host[0] != '.', ascii = true;
    for (; host[n] != '\0'; ++n) {
        unsigned char b = static_cast<unsigned char>(host[n]);
        if (b >= 0x80) {
            ascii = false;
            break;
        }
        if (b == '.') {
            plain = plain && dot == std::string::npos;
            dot = n;
        } else if (forbiddenNameByte(b)) {
            plain = false;
        }
    }
    size_t baseLen = dot == std::string::npos ? n : dot;
    if (ascii && plain && baseLen >= 1 && baseLen <= 8 && n - baseLen <= 4 && host[n - 1] != '.') {
        char first = host[0] >= 'a' && host[0] <= 'z' ? static_cast<char>(host[0] - 'a' + 'A') : host[0];
        ext.assign(dot == std::string::npos ? "" : host + dot + 1);
        for (char& c : ext)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return packClass(&first, 1, ext.data(), ext.size());
    }
    bool lossy = false;
    std::string upper = dosUpperAscii(dosHostBytesToSjis(host, lossy));
    if (!lossy && host[0] != '.' && fits83(upper))
        return classOfFitting(upper, ext);
    std::string base;
    stemOfUpper(upper, base, ext);
    size_t first = size_t(sjisCharLengthAt(base, 0));
    return packClass(base.data(), first, ext.data(), ext.size());
}

// The classes a listing keeps: all when keep is nullptr; else every class
// holding an entry keep takes (asked with a stand-in name of the entry's
// extension and its kind), and the names beginning with "~". Of the classes
// left out only a 64-Kibit sketch is kept, so a class that turns out wanted
// after some of its names went by is read again.
struct ClassScope {
    static constexpr size_t SketchBits = 1 << 16;
    DosFindWant keep = nullptr;
    // When set: the names of the classes held or taken that are left out
    // for what they are, links that cannot be followed and (of a class not
    // held) entries neither file nor directory.
    std::vector<std::string>* unlisted = nullptr;
    std::unordered_set<NameClass> wanted;
    std::vector<uint64_t> leftOut = std::vector<uint64_t>(SketchBits / 64);

    static size_t bitOf(NameClass c) { return static_cast<size_t>((c * 0x9E3779B97F4A7C15ull) >> 48); }
    bool holds(NameClass c) const { return keep == nullptr || beginsWithTilde(c) || wanted.count(c) > 0; }
    void leaveOut(NameClass c) { leftOut[bitOf(c) / 64] |= uint64_t{1} << (bitOf(c) % 64); }
    bool mayHaveLeftOut(NameClass c) const { return (leftOut[bitOf(c) / 64] >> (bitOf(c) % 64)) & 1; }

    // keep's answers for an extension (the class's extension part), as
    // bits: 1 a file, 2 a directory; remembered in a small table, as a
    // folder's names mostly share a few extensions.
    struct Answer {
        uint32_t ext = UINT32_MAX;
        uint8_t takes = 0;
    };
    std::vector<Answer> answers = std::vector<Answer>(256);
    uint8_t takes(NameClass c, const std::string& ext)
    {
        uint32_t key = static_cast<uint32_t>(((c >> 24) & 0xFFFFFF) | (((c >> 2) & 3) << 24));
        Answer& a = answers[(key * 2654435761u) >> 24];
        if (a.ext != key) {
            std::string standIn = ext.empty() ? std::string("_") : "_." + ext;
            a.ext = key;
            a.takes = static_cast<uint8_t>((keep(standIn.c_str(), false) ? 1 : 0) | (keep(standIn.c_str(), true) ? 2 : 0));
        }
        return a.takes;
    }
};


// Aliases given out, by host directory and host name (kept for the run).
std::map<std::string, std::map<std::string, std::string>> givenAliases;
constexpr size_t GivenAliasDirs = 1024;

// The first 8 bytes of a name, big-endian: names whose keys differ are
// ordered as their keys are (no name holds a NUL byte).
uint64_t prefixKey(const std::string& s)
{
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return key;
}

// Assigns DOS names to the host names of one directory and sorts the
// entries by them. Of the names wanting the same DOS name, one that is its
// own DOS name byte for byte wins, then one that only needed converting,
// then one that needed upper-casing (the first in host-name order); every
// other name, and every name that does not fit, gets an alias: the one it
// had in an earlier listing of this directory when that is still free, so an
// alias (and a DOS path through it) stays put while names come and go beside
// it; else the lowest free number, in host-name order. A listing of some
// classes only leaves the aliases of the others as they were given.
void assignNames(const std::string& hostDir, std::vector<DosDirEntry>& entries, const ClassScope& scope)
{
    // Each entry's upper-cased name goes in its dos field until it is
    // given one; the entries stay in place and are ordered by index.
    struct Candidate {
        uint64_t key;  // prefixKey of the upper-cased name
        int rank;      // 0 exact bytes, 1 converted, 2 upper-cased, 3 alias
    };
    std::vector<Candidate> cands(entries.size());
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        DosDirEntry& e = entries[i];
        bool lossy = false;
        std::string sjis = dosHostBytesToSjis(e.host, lossy);
        e.dos = dosUpperAscii(sjis);
        int rank = 3;
        if (!lossy && e.host[0] != '.' && fits83(e.dos))
            rank = e.host == e.dos ? 0 : sjis == e.dos ? 1 : 2;
        cands[i] = {prefixKey(e.dos), rank};
        order[i] = static_cast<uint32_t>(i);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (cands[a].key != cands[b].key)
            return cands[a].key < cands[b].key;
        if (int c = entries[a].dos.compare(entries[b].dos))
            return c < 0;
        if (cands[a].rank != cands[b].rank)
            return cands[a].rank < cands[b].rank;
        return entries[a].host < entries[b].host;
    });
    std::vector<uint32_t> plain;  // in DOS-name order
    std::vector<uint32_t> needAlias;
    for (uint32_t i : order) {
        if (cands[i].rank < 3 && (plain.empty() || entries[plain.back()].dos != entries[i].dos))
            plain.push_back(i);
        else
            needAlias.push_back(i);
    }
    auto byDos = [&](uint32_t a, uint32_t b) { return entries[a].dos < entries[b].dos; };
    if (needAlias.empty() && givenAliases.count(hostDir) == 0) {
        // No alias given now or before: the names in DOS-name order.
        std::vector<DosDirEntry> sorted;
        sorted.reserve(plain.size());
        for (uint32_t i : plain)
            sorted.push_back(std::move(entries[i]));
        entries = std::move(sorted);
        return;
    }
    auto taken = [&](const std::string& name, const std::set<std::string>& aliases) {
        auto it = std::lower_bound(plain.begin(), plain.end(), name,
                                   [&](uint32_t e, const std::string& n) { return entries[e].dos < n; });
        return (it != plain.end() && entries[*it].dos == name) || aliases.count(name) > 0;
    };
    std::sort(needAlias.begin(), needAlias.end(),
              [&](uint32_t a, uint32_t b) { return entries[a].host < entries[b].host; });
    std::set<std::string> aliasNames;
    if (givenAliases.size() >= GivenAliasDirs && !givenAliases.count(hostDir))
        givenAliases.clear();
    std::map<std::string, std::string>& given = givenAliases[hostDir];
    std::map<std::string, std::string> keep;  // this listing's aliases, for the next one
    std::vector<uint32_t> aliased;
    std::vector<uint32_t> fresh;
    for (uint32_t i : needAlias) {
        DosDirEntry& e = entries[i];
        auto old = given.find(e.host);
        if (old != given.end() && !taken(old->second, aliasNames)) {
            aliasNames.insert(old->second);
            keep[e.host] = old->second;
            e.dos = old->second;
            aliased.push_back(i);
        } else {
            fresh.push_back(i);
        }
    }
    // By the stem's first 6 bytes (all a numbered alias shows of it): every
    // lower number is taken.
    std::map<std::string, int> nextNumber;
    for (uint32_t i : fresh) {
        DosDirEntry& e = entries[i];
        std::string base, ext;
        dosAliasStem(e.host, base, ext);
        int& n = nextNumber[cutSjis(base, 6) + '\0' + ext];
        for (n = n ? n : 1;; ++n) {
            std::string name = withTail(base, ext, n);
            if (!taken(name, aliasNames)) {
                aliasNames.insert(name);
                keep[e.host] = name;
                e.dos = std::move(name);
                aliased.push_back(i);
                ++n;
                break;
            }
        }
    }
    if (scope.keep != nullptr) {
        std::string ext;
        for (auto& [host, alias] : given)
            if (!scope.holds(classOfFitting(alias, ext)))
                keep.emplace(host, alias);
    }
    given = std::move(keep);
    std::sort(aliased.begin(), aliased.end(), byDos);
    std::vector<uint32_t> merged;
    merged.reserve(plain.size() + aliased.size());
    std::merge(plain.begin(), plain.end(), aliased.begin(), aliased.end(), std::back_inserter(merged), byDos);
    std::vector<DosDirEntry> sorted;
    sorted.reserve(merged.size());
    for (uint32_t i : merged)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

// A folder's names as read, with the entry type the directory gives
// (DT_UNKNOWN where the file system gives none).
struct ReadName {
    std::string host;
    unsigned char type;
};

// Listings are kept while the directory's identity and times are as they
// were, and only when its last change lay clearly before the listing, so a
// change within the file system's timestamp granularity is never missed,
// or when the folder was watched from before it was read and no change
// has been reported since.
// A listing read for a lookup holds the names only; kinds and DOS names are
// given from them when first asked for, so the folder is read once.
struct Listing {
    bool valid;
    bool trusted;
    int watch = -1;  // the folder's watch, set before it was read; -1 none
    bool named;  // entries hold kinds and DOS names; else only names
    DosFindWant keep;  // the name classes it holds (nullptr: all)
    std::string dir;
    dev_t dev;
    ino_t ino;
    timespec mtime;
    timespec ctime;
    std::vector<ReadName> names;
    std::vector<DosDirEntry> entries;
    unsigned long lastUse;
};
// Four listings of any size, and 64 more of folders of at most 256 entries,
// the one used longest ago given up first: enough for the folders one start
// looks into (the start directory's parents, the PATH folders and theirs,
// the parents again at the end), so that each is read once.
constexpr int LargeSlots = 4;
constexpr int SmallSlots = 64;
constexpr size_t SmallListingMax = 256;
constexpr long TrustMarginNs = 100 * 1000 * 1000L;
Listing listings[LargeSlots + SmallSlots];
int nextLarge = 0;
unsigned long uses = 0;
bool smallFoldersListed = true;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Stops a watch no listing holds (one folder may be reached by two paths).
void releaseWatch(int watch)
{
    if (watch < 0)
        return;
    for (const Listing& l : listings)
        if (l.watch == watch)
            return;
    dosUnwatchFolder(watch);
}

void dropWatch(Listing& l)
{
    int watch = l.watch;
    l.watch = -1;
    releaseWatch(watch);
}

// Listings of folders reported changed are given up.
void noteFolderChanges()
{
    for (int watch : dosChangedFolders()) {
        for (Listing& l : listings) {
            if (l.watch >= 0 && (watch < 0 || l.watch == watch)) {
                l.valid = false;
                dropWatch(l);
            }
        }
    }
}

bool olderThan(const timespec& t, const timespec& ref, long marginNs)
{
    long long a = static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    long long b = static_cast<long long>(ref.tv_sec) * 1000000000LL + ref.tv_nsec;
    return a + marginNs < b;
}

bool settled(const struct stat& st)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return olderThan(st.st_mtim, now, TrustMarginNs) && olderThan(st.st_ctim, now, TrustMarginNs);
}

// The names of a directory straight from getdents64: a name lookup needs
// no more than the names and their types.
bool readNames(const std::string& dir, std::vector<ReadName>& out)
{
    dosNoteListing(dir);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    bool ignoreTypes = dosIgnoresEntryTypes();
    alignas(dirent64) char buf[32768];
    for (;;) {
        ssize_t n = getdents64(fd, buf, sizeof buf);
        if (n < 0) {
            int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(buf + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            out.push_back({name, ignoreTypes ? static_cast<unsigned char>(DT_UNKNOWN) : e->d_type});
        }
    }
    close(fd);
    return true;
}

DosEntryKind kindOfType(unsigned char type)
{
    return type == DT_REG ? DosEntryKind::File : type == DT_DIR ? DosEntryKind::Directory : DosEntryKind::Other;
}

// The kind of the entry name of the directory fd by a stat, for an entry
// whose type is missing or a link (link: known to be one; then, or when
// the stat finds one, the target gives the kind and link is set).
enum StatKindResult { KindKnown, KindGone, KindBrokenLink };
StatKindResult statKind(int fd, const char* name, bool& link, DosEntryKind& kind)
{
    struct stat st;
    if (!link && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return KindGone;  // gone since it was read
    link = link || S_ISLNK(st.st_mode);
    if (link && fstatat(fd, name, &st, 0) != 0)
        return KindBrokenLink;
    kind = dosEntryKindOf(st.st_mode);
    return KindKnown;
}

// The entries of the names read from dir: kinds from the types, a stat
// where the type is missing or a link (whose target gives the kind).
void settleKinds(const std::string& dir, const std::vector<ReadName>& names, std::vector<DosDirEntry>& out)
{
    out.clear();
    out.reserve(names.size());
    int fd = -1;
    for (const ReadName& n : names) {
        DosEntryKind kind = kindOfType(n.type);
        bool link = n.type == DT_LNK;
        if (n.type == DT_UNKNOWN || link) {
            if (fd < 0 && (fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
                continue;
            if (statKind(fd, n.host.c_str(), link, kind) != KindKnown)
                continue;  // gone since it was read, or a link that cannot be followed (not listed)
        }
        out.push_back({n.host, std::string(), kind, link});
    }
    if (fd >= 0)
        close(fd);
}

// One pass over a directory: the entries of the classes scope holds, or
// with only, of those classes alone (their class in classes). A class
// becomes held at its first entry keep takes. The kind comes from the
// entry's type, or a stat where there is none or it is a link (and only
// where the kind can decide whether the entry is kept).
bool readEntries(const std::string& dir, ClassScope& scope, const std::unordered_set<NameClass>* only,
                 std::vector<DosDirEntry>& out, std::vector<NameClass>& classes)
{
    dosNoteListing(dir);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        int err = errno;
        close(fd);
        errno = err;
        return false;
    }
    bool ignoreTypes = dosIgnoresEntryTypes();
    bool scoped = scope.keep != nullptr || only != nullptr;
    std::string ext;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        NameClass cls = scoped ? classOfHost(name, ext) : 0;
        if (only != nullptr && only->count(cls) == 0)
            continue;
        bool held = only != nullptr || scope.holds(cls);
        uint8_t takes = held ? 0 : scope.takes(cls, ext);
        if (!held && takes == 0) {
            scope.leaveOut(cls);  // whatever its kind
            continue;
        }
        unsigned char type = ignoreTypes ? static_cast<unsigned char>(DT_UNKNOWN) : e->d_type;
        DosEntryKind kind = kindOfType(type);
        bool link = type == DT_LNK;
        if (type == DT_UNKNOWN || link) {
            int found = statKind(fd, name, link, kind);
            if (found == KindGone)
                continue;
            if (found == KindBrokenLink) {
                if (scope.unlisted != nullptr)
                    scope.unlisted->push_back(name);
                continue;  // a link that cannot be followed is not listed
            }
        }
        if (!held) {
            if (kind == DosEntryKind::Other && (takes & 1) && scope.unlisted != nullptr)
                scope.unlisted->push_back(name);
            if (kind == DosEntryKind::Other || !(takes & (kind == DosEntryKind::Directory ? 2 : 1))) {
                scope.leaveOut(cls);
                continue;
            }
            scope.wanted.insert(cls);
        }
        out.push_back({name, std::string(), kind, link});
        if (scoped)
            classes.push_back(cls);
    }
    closedir(d);
    return true;
}

// The entries of a directory that scope holds: one pass, and a second one
// for the classes that became held after the sketch saw some of their
// names go by (those classes are taken whole from the second pass).
bool readScoped(const std::string& dir, ClassScope& scope, std::vector<DosDirEntry>& out)
{
    out.clear();
    std::vector<NameClass> classes;
    if (!readEntries(dir, scope, nullptr, out, classes))
        return false;
    std::unordered_set<NameClass> again;
    for (NameClass c : scope.wanted)
        if (scope.mayHaveLeftOut(c))
            again.insert(c);
    if (again.empty())
        return true;
    std::vector<DosDirEntry> whole;
    std::vector<NameClass> wholeClasses;
    if (!readEntries(dir, scope, &again, whole, wholeClasses))
        return false;
    size_t kept = 0;
    // (An entry that stays where it is is not moved onto itself: that
    // would leave its names empty.)
    for (size_t i = 0; i < out.size(); ++i)
        if (again.count(classes[i]) == 0 && kept++ != i)
            out[kept - 1] = std::move(out[i]);
    out.resize(kept);
    for (DosDirEntry& e : whole)
        out.push_back(std::move(e));
    return true;
}

// The kept listing of the directory st (its stat now) when it still holds,
// by whichever path it was read (/bin and /usr/bin are one folder): a
// trusted listing's times show any change made since, and a watched one's
// watch too. Once the folder's times can show the next change, its watch
// has done its work and is stopped.
// A listing of some classes (keep) serves searches of the same keep only.
Listing* keptListing(const struct stat& st, DosFindWant keep = nullptr)
{
    noteFolderChanges();
    for (Listing& l : listings) {
        if (l.valid && l.trusted && (l.keep == nullptr || l.keep == keep) && l.dev == st.st_dev &&
            l.ino == st.st_ino && sameTime(l.mtime, st.st_mtim) && sameTime(l.ctime, st.st_ctim)) {
            l.lastUse = ++uses;
            if (l.watch >= 0 && settled(st))
                dropWatch(l);
            return &l;
        }
    }
    return nullptr;
}

// A whole listing read by this very path that may still hold (no system
// call asked: keptListing tells whether it does), or nullptr.
const Listing* listingByPath(const std::string& hostDir)
{
    for (const Listing& l : listings)
        if (l.valid && l.trusted && l.keep == nullptr && l.dir == hostDir)
            return &l;
    return nullptr;
}

// The slot for a new listing of hostDir (st: its stat now) of count
// entries: the one of its earlier listing, else for a small folder a free
// one or the one used longest ago, for a large one the next of the four by
// turns; filled but for what it holds. watch: the folder's, or -1.
Listing& slotFor(const std::string& hostDir, const struct stat& st, size_t count, bool trusted, int watch)
{
    Listing* slot = nullptr;
    for (Listing& l : listings)
        if (l.valid && (l.dir == hostDir || (l.dev == st.st_dev && l.ino == st.st_ino)))
            slot = &l;
    if (!slot && count <= SmallListingMax) {
        slot = &listings[LargeSlots];
        for (Listing* l = slot; l < listings + LargeSlots + SmallSlots; ++l)
            if (!l->valid || (slot->valid && l->lastUse < slot->lastUse))
                slot = l;
    } else if (!slot) {
        nextLarge = (nextLarge + 1) % LargeSlots;
        slot = &listings[nextLarge];
    }
    Listing& l = *slot;
    if (l.watch != watch) {
        dropWatch(l);
        l.watch = watch;
    }
    l.valid = true;
    l.trusted = trusted || watch >= 0;
    l.dir = hostDir;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.ctime = st.st_ctim;
    l.lastUse = ++uses;
    return l;
}

// A folder whose last change (st) is too recent for its times to show the
// next one is watched from before it is read: the watch, or -1.
int watchUnsettled(const std::string& hostDir, const struct stat& st, bool& trusted)
{
    trusted = settled(st);
    if (trusted)
        return -1;
    noteFolderChanges();  // (changes reported before the reading are in it)
    return dosWatchFolder(hostDir);
}

// Reads hostDir (st: its stat now) into a slot, names only. nullptr when it
// cannot be read (errno set).
Listing* readListing(const std::string& hostDir, const struct stat& st)
{
    bool trusted;
    int watch = watchUnsettled(hostDir, st, trusted);
    std::vector<ReadName> names;
    if (!readNames(hostDir, names)) {
        releaseWatch(watch);
        return nullptr;
    }
    Listing& l = slotFor(hostDir, st, names.size(), trusted, watch);
    l.named = false;
    l.keep = nullptr;
    l.names = std::move(names);
    l.entries.clear();
    return &l;
}

// Reads the classes of hostDir that keep wants into a slot, named; the
// names left out for what they are into unlisted, when given.
Listing* readScopedListing(const std::string& hostDir, const struct stat& st, DosFindWant keep,
                           std::vector<std::string>* unlisted = nullptr)
{
    bool trusted;
    int watch = watchUnsettled(hostDir, st, trusted);
    ClassScope scope;
    scope.keep = keep;
    scope.unlisted = unlisted;
    std::vector<DosDirEntry> entries;
    if (!readScoped(hostDir, scope, entries)) {
        releaseWatch(watch);
        return nullptr;
    }
    assignNames(hostDir, entries, scope);
    Listing& l = slotFor(hostDir, st, entries.size(), trusted, watch);
    l.named = true;
    l.keep = keep;
    l.names = std::vector<ReadName>();
    l.entries = std::move(entries);
    return &l;
}

// The entries of hostDir (st: its stat now) with kinds and DOS names, from a
// kept listing or read; with keep, those of the classes keep wants.
// (kept: the kept listing when the caller has asked for it already.)
const std::vector<DosDirEntry>* listingOf(const std::string& hostDir, const struct stat& st,
                                          DosFindWant keep = nullptr, Listing* kept = nullptr)
{
    Listing* l = kept ? kept : keptListing(st, keep);
    if (!l && !(l = keep ? readScopedListing(hostDir, st, keep) : readListing(hostDir, st)))
        return nullptr;
    if (!l->named) {
        settleKinds(hostDir, l->names, l->entries);
        assignNames(hostDir, l->entries, ClassScope());
        l->names = std::vector<ReadName>();
        l->named = true;
    }
    return &l->entries;
}

// The names of hostDir (st) for a lookup of one name: a kept listing, or the
// folder read when that costs less than asking for the name's case variants
// one by one (it takes 4 KiB or less: st_size counts the bytes of entries
// on ext4 and XFS, 20 a name on tmpfs) and can serve the lookups after this
// one (its last change lies far enough back). nullptr: ask name by name.
// One block of ext4 holds about 150 names, which read in about the time of
// the 64 stats of a six-letter name's variants.
Listing* namesFor(const std::string& hostDir, const struct stat& st)
{
    constexpr off_t SmallFolderBytes = 4096;
    if (Listing* kept = keptListing(st))
        return kept;
    if (!smallFoldersListed || st.st_size > SmallFolderBytes || !settled(st))
        return nullptr;
    return readListing(hostDir, st);
}

// What a lookup by case variants found in a folder that is not read (the
// host name, empty for none), kept as listings are: while the folder is
// unchanged and its last change lies far enough back (/bin after /usr/bin).
struct VariantsAnswer {
    dev_t dev;
    ino_t ino;
    timespec mtime;
    timespec ctime;
    std::string dosName;
    std::string hostName;
};
constexpr int AnswerSlots = 16;
VariantsAnswer answers[AnswerSlots];
int nextAnswer = 0;

const VariantsAnswer* keptAnswer(const struct stat& dir, const std::string& dosName)
{
    for (const VariantsAnswer& a : answers)
        if (a.dev == dir.st_dev && a.ino == dir.st_ino && sameTime(a.mtime, dir.st_mtim) &&
            sameTime(a.ctime, dir.st_ctim) && a.dosName == dosName && settled(dir))
            return &a;
    return nullptr;
}

void keepAnswer(const struct stat& dir, const std::string& dosName, const std::string& hostName)
{
    if (!settled(dir))
        return;
    nextAnswer = (nextAnswer + 1) % AnswerSlots;
    answers[nextAnswer] = {dir.st_dev, dir.st_ino, dir.st_mtim, dir.st_ctim, dosName, hostName};
}

// True when the host name (of the directory's names) is there for DOS:
// a type the directory gives other than a link, else a stat that follows it.
bool followable(const std::string& hostDir, const ReadName& n)
{
    struct stat st;
    return (n.type != DT_UNKNOWN && n.type != DT_LNK) || stat(dosJoinHost(hostDir, n.host).c_str(), &st) == 0;
}

// The names of l whose ASCII upper case is upper (ASCII), in host-name order.
std::vector<const ReadName*> caseMatches(const Listing& l, const std::string& upper)
{
    std::vector<const ReadName*> out;
    auto sameUpper = [&](const std::string& host) {
        for (size_t i = 0; i < upper.size(); ++i) {
            char c = host[i];
            if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i])
                return false;
        }
        return true;
    };
    for (const ReadName& n : l.names)
        if (n.host.size() == upper.size() && sameUpper(n.host))
            out.push_back(&n);
    std::sort(out.begin(), out.end(), [](const ReadName* a, const ReadName* b) { return a->host < b->host; });
    return out;
}

// True for a name of ASCII characters only and without '~' (which may be
// an alias of a name that does not fit): its host names are its case variants.
bool plainAscii(const std::string& name)
{
    for (unsigned char b : name)
        if (b >= 0x80 || b == '~')
            return false;
    return true;
}

// The host names that an ASCII DOS name is the upper case of, in host-name
// order, when there are few enough to ask the host about one by one (at most
// 6 letters: 64 names); false otherwise, and for a name with '~', which may
// be an alias of a name that does not fit.
constexpr int CaseLettersMax = 6;
bool fewCaseVariants(const std::string& dosName)
{
    int letters = 0;
    for (unsigned char b : dosName) {
        if (b >= 0x80 || b == '~')
            return false;
        letters += b >= 'A' && b <= 'Z';
    }
    return letters <= CaseLettersMax;
}

bool caseVariants(const std::string& dosName, std::vector<std::string>& out)
{
    if (!fewCaseVariants(dosName))
        return false;
    std::vector<size_t> letters;
    for (size_t i = 0; i < dosName.size(); ++i)
        if (dosName[i] >= 'A' && dosName[i] <= 'Z')
            letters.push_back(i);
    out.clear();
    for (unsigned bits = 0; bits < (1u << letters.size()); ++bits) {
        std::string v = dosName;
        for (size_t k = 0; k < letters.size(); ++k)
            if (bits & (1u << k))
                v[letters[k]] = static_cast<char>(v[letters[k]] - 'A' + 'a');
        out.push_back(std::move(v));
    }
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

bool dosCaseVariants(const std::string& dosName, std::vector<std::string>& out)
{
    return caseVariants(dosName, out);
}

bool dosFewCaseVariants(const std::string& dosName)
{
    return fewCaseVariants(dosName);
}

bool dosSettled(const struct stat& st)
{
    return settled(st);
}

int dosLinkAmongKeptNames(const std::string& hostDir, const struct stat& dir, const std::string& dosName)
{
    Listing* l = keptListing(dir);
    if (!l || l->named || !plainAscii(dosName))
        return -1;  // a named listing leaves out the links it cannot follow
    for (const ReadName* n : caseMatches(*l, dosName)) {
        struct stat st;
        if (n->type == DT_LNK ||
            (n->type == DT_UNKNOWN && (lstat(dosJoinHost(hostDir, n->host).c_str(), &st) != 0 || S_ISLNK(st.st_mode))))
            return 1;
    }
    return 0;
}

void dosNoteListing(const std::string& hostDir)
{
    // (Opened again when the variable names another file: tests.)
    static std::FILE* log = nullptr;
    static std::string opened;
    const char* path = std::getenv("ZAMORAX_LISTINGS_LOG");
    if (opened != (path ? path : "")) {
        if (log)
            std::fclose(log);
        opened = path ? path : "";
        log = !opened.empty() ? std::fopen(path, "ae") : nullptr;
    }
    if (log) {
        std::fprintf(log, "%s\n", hostDir.c_str());
        std::fflush(log);
    }
}

DosEntryKind dosEntryKindOf(unsigned mode)
{
    return S_ISREG(mode) ? DosEntryKind::File : S_ISDIR(mode) ? DosEntryKind::Directory : DosEntryKind::Other;
}

bool dosIgnoresEntryTypes()
{
    return std::getenv("ZAMORAX_NO_DTYPE") != nullptr;
}

bool dosCanonicalName(const std::string& in, std::string& out)
{
    std::string base, ext;
    std::string name = dosUpperAscii(in);
    if (!name.empty() && name.back() == '.')
        name.pop_back();  // "NAME." is "NAME"
    if (name.empty() || !split83(name, base, ext) || base.empty())
        return false;
    if (name.find('.') != std::string::npos && ext.empty())
        return false;
    base = cutSjis(base, 8);
    ext = cutSjis(ext, 3);
    out = ext.empty() ? base : base + "." + ext;
    return true;
}

std::string dosHostBytesToSjis(const std::string& host, bool& lossy)
{
    lossy = false;
    bool ascii = true;
    for (unsigned char b : host)
        ascii = ascii && b < 0x80;
    if (ascii)
        return host;
    std::string out;
    if (isUtf8(host.data(), host.size())) {
        char32_t ch;
        for (size_t i = 0; i < host.size();) {
            int n = utf8Length(host, i, ch);
            unsigned char bytes[2];
            int k = ch < 0x80 ? 1 : unicodeToSjis(ch, bytes);
            if (ch < 0x80)
                out += static_cast<char>(ch);
            else if (k > 0)
                out.append(reinterpret_cast<char*>(bytes), k);
            else {
                out += '_';
                lossy = true;
            }
            i += n;
        }
        return out;
    }
    if (validSjis(host))
        return host;
    lossy = true;
    for (unsigned char b : host)
        out += b < 0x80 ? static_cast<char>(b) : '_';
    return out;
}

std::string dosNewHostName(const std::string& dosName)
{
    std::string utf8 = sjisToUtf8(dosName.data(), dosName.size());
    bool lossy = false;
    if (dosHostBytesToSjis(utf8, lossy) == dosName && !lossy)
        return utf8;
    if (!isUtf8(dosName.data(), dosName.size()))
        return dosName;  // read back as Shift-JIS bytes
    return utf8;
}

void dosAliasStem(const std::string& host, std::string& base, std::string& ext)
{
    bool lossy = false;
    stemOfUpper(dosUpperAscii(dosHostBytesToSjis(host, lossy)), base, ext);
}

namespace {

// The stat of hostDir when it is a directory; false with errno set.
bool statDirectory(const std::string& hostDir, struct stat& st)
{
    if (stat(hostDir.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace

const std::vector<DosDirEntry>* dosListDirectory(const std::string& hostDir, DosFindWant keep)
{
    struct stat st;
    if (!statDirectory(hostDir, st))
        return nullptr;
    return listingOf(hostDir, st, keep);
}

const std::vector<DosDirEntry>* dosReadDirectory(const std::string& hostDir, DosFindWant keep,
                                                 std::vector<std::string>& unlisted)
{
    unlisted.clear();
    struct stat st;
    if (!statDirectory(hostDir, st))
        return nullptr;
    Listing* l = readScopedListing(hostDir, st, keep, &unlisted);
    std::sort(unlisted.begin(), unlisted.end());
    unlisted.erase(std::unique(unlisted.begin(), unlisted.end()), unlisted.end());
    return l != nullptr ? &l->entries : nullptr;
}

void dosListSmallFolders(bool allowed)
{
    smallFoldersListed = allowed;
}

void dosDirectoryChanged(const std::string& hostDir)
{
    for (Listing& l : listings) {
        if (l.dir == hostDir) {
            l.valid = false;
            dropWatch(l);
        }
    }
}

void dosForgetDirectory(const std::string& hostDir)
{
    dosDirectoryChanged(hostDir);
    givenAliases.erase(hostDir);
}

namespace {

// The entry of a named listing whose DOS name is dosName, or nullptr.
const DosDirEntry* listedEntry(const std::vector<DosDirEntry>& list, const std::string& dosName)
{
    auto it = std::lower_bound(list.begin(), list.end(), dosName,
                               [](const DosDirEntry& e, const std::string& n) { return e.dos < n; });
    return it == list.end() || it->dos != dosName ? nullptr : &*it;
}

// True when a lookup of dosName had better ask the folder's listing first
// than the host for the name as it is (one stat where the name is its own
// host name, three where it is not): the listing seen may still hold and
// does not give the name to a host name of the same bytes, or holds the
// names only and dosName is an alias (with '~') or has Shift-JIS
// characters (host names are mostly UTF-8).
bool listedFirst(const Listing* seen, const std::string& dosName)
{
    if (!seen)
        return false;
    if (seen->named) {
        const DosDirEntry* e = listedEntry(seen->entries, dosName);
        return !e || e->host != dosName;
    }
    for (unsigned char b : dosName)
        if (b >= 0x80 || b == '~')
            return true;
    return false;
}

// The entry of a named listing whose DOS name is dosName: 1 (hostName and
// *st set), 0 none.
int lookupListed(const std::string& hostDir, const std::vector<DosDirEntry>& list, const std::string& dosName,
                 std::string& hostName, struct stat* st)
{
    const DosDirEntry* e = listedEntry(list, dosName);
    if (!e)
        return 0;
    hostName = e->host;
    if (stat(dosJoinHost(hostDir, hostName).c_str(), st) != 0)
        return 0;  // gone since it was listed
    return 1;
}

}  // namespace

int dosLookupName(const std::string& hostDir, const std::string& dosName, std::string& hostName, struct stat* st)
{
    struct stat own;
    if (!st)
        st = &own;
    struct stat dir;
    bool dirKnown = false;
    // A kept listing gives a host name that is its own DOS name that name.
    if (listedFirst(listingByPath(hostDir), dosName)) {
        dirKnown = true;
        if (!statDirectory(hostDir, dir))
            return -1;
        if (Listing* kept = keptListing(dir))
            return lookupListed(hostDir, *listingOf(hostDir, dir, nullptr, kept), dosName, hostName, st);
    }
    // A host name that is its own DOS name byte for byte always keeps it.
    bool lossy = false;
    if (fits83(dosName) && dosHostBytesToSjis(dosName, lossy) == dosName && !lossy &&
        stat(dosJoinHost(hostDir, dosName).c_str(), st) == 0) {
        hostName = dosName;
        return 1;
    }
    if (!dirKnown && !statDirectory(hostDir, dir))
        return -1;
    // An ASCII name that fits 8.3 belongs to the first of its case variants
    // in host-name order (the exact one was asked above): found among the
    // folder's names, or by asking for each variant where the folder is
    // large, changed just now or cannot be read.
    Listing* l = nullptr;
    if (fits83(dosName) && plainAscii(dosName) && (l = namesFor(hostDir, dir)) != nullptr && !l->named) {
        for (const ReadName* n : caseMatches(*l, dosName)) {
            if (n->host != dosName && stat(dosJoinHost(hostDir, n->host).c_str(), st) == 0) {
                hostName = n->host;
                return 1;
            }
        }
        return 0;
    }
    std::vector<std::string> variants;
    if (!l && fits83(dosName) && caseVariants(dosName, variants)) {
        if (const VariantsAnswer* a = keptAnswer(dir, dosName)) {
            if (a->hostName.empty())
                return 0;
            if (stat(dosJoinHost(hostDir, a->hostName).c_str(), st) == 0) {
                hostName = a->hostName;
                return 1;
            }
        }
        // Asked relative to the folder: no walk down its path for each.
        int fd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& v : variants) {
            if (v != dosName && (fd >= 0 ? fstatat(fd, v.c_str(), st, 0) : stat(dosJoinHost(hostDir, v).c_str(), st)) == 0) {
                if (fd >= 0)
                    close(fd);
                hostName = v;
                keepAnswer(dir, dosName, v);
                return 1;
            }
        }
        if (fd >= 0)
            close(fd);
        keepAnswer(dir, dosName, std::string());
        return 0;
    }
    const std::vector<DosDirEntry>* list = listingOf(hostDir, dir, nullptr, l);
    if (!list)
        return -1;
    return lookupListed(hostDir, *list, dosName, hostName, st);
}

int dosLookupDirectory(const std::string& hostDir, const std::string& dosName, std::string& hostName)
{
    // A kept listing answers from its kinds (a link's target is asked);
    // otherwise the lookup and a stat of what it found.
    struct stat dir, st;
    Listing* l = stat(hostDir.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) ? keptListing(dir) : nullptr;
    if (l && l->named) {
        auto it = std::lower_bound(l->entries.begin(), l->entries.end(), dosName,
                                   [](const DosDirEntry& e, const std::string& n) { return e.dos < n; });
        if (it == l->entries.end() || it->dos != dosName)
            return 0;
        hostName = it->host;
        if (!it->link)
            return it->kind == DosEntryKind::Directory ? 1 : 0;
        return stat(dosJoinHost(hostDir, it->host).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }
    if (l && fits83(dosName) && plainAscii(dosName)) {
        std::vector<const ReadName*> matches = caseMatches(*l, dosName);
        // The exact name first, then the others in host-name order.
        std::stable_partition(matches.begin(), matches.end(), [&](const ReadName* n) { return n->host == dosName; });
        for (const ReadName* n : matches) {
            if (n->type != DT_LNK && n->type != DT_UNKNOWN) {
                hostName = n->host;
                return n->type == DT_DIR ? 1 : 0;
            }
            if (stat(dosJoinHost(hostDir, n->host).c_str(), &st) == 0) {
                hostName = n->host;
                return S_ISDIR(st.st_mode) ? 1 : 0;
            }
        }
        return 0;
    }
    int found = dosLookupName(hostDir, dosName, hostName, &st);
    if (found != 1)
        return found;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

std::string dosNameOfHost(const std::string& hostDir, const std::string& hostName)
{
    // An ASCII name that fits 8.3 is its own upper case unless the exact
    // upper-case name or a variant before it in host-name order is there:
    // seen among the folder's names, or asked for variant by variant.
    bool lossy = false;
    std::string upper = dosUpperAscii(hostName);
    bool plain = hostName[0] != '.' && fits83(upper) && plainAscii(upper);
    if (plain && hostName == upper)
        return upper;  // its own DOS name byte for byte
    struct stat dir;
    bool readable = stat(hostDir.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode);
    Listing* l = plain && readable ? namesFor(hostDir, dir) : nullptr;
    std::vector<std::string> variants;
    if (l && !l->named) {
        bool claimed = false;
        for (const ReadName* n : caseMatches(*l, upper))
            if (n->host != hostName && (n->host == upper || n->host < hostName) && followable(hostDir, *n))
                claimed = true;
        if (!claimed)
            return upper;
    } else if (!l && plain && caseVariants(upper, variants)) {
        bool claimed = false;
        struct stat st;
        for (const std::string& v : variants)
            if (v != hostName && (v == upper || v < hostName) && stat(dosJoinHost(hostDir, v).c_str(), &st) == 0)
                claimed = true;
        if (!claimed)
            return upper;
    }
    if (const std::vector<DosDirEntry>* list = readable ? listingOf(hostDir, dir) : nullptr) {
        for (const DosDirEntry& e : *list)
            if (e.host == hostName)
                return e.dos;
    }
    upper = dosUpperAscii(dosHostBytesToSjis(hostName, lossy));
    if (!lossy && hostName[0] != '.' && fits83(upper))
        return upper;
    std::string base, ext;
    dosAliasStem(hostName, base, ext);
    return withTail(base, ext, 1);
}

int dosShortNameOf(const char* sjisName, int n, char out[13])
{
    std::string upper = dosUpperAscii(sjisName);
    int alias = 0;
    if (n > 0 || sjisName[0] == '.' || !fits83(upper)) {
        std::string base, ext;
        dosAliasStem(sjisName, base, ext);
        upper = withTail(base, ext, n > 0 ? n : 1);
        alias = 1;
    }
    std::snprintf(out, 13, "%s", upper.c_str());
    return alias;
}
