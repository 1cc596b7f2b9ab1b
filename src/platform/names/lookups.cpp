// SPDX-License-Identifier: GPL-3.0-or-later
// Lookups in a host folder: the host name of a DOS name, the DOS name of a
// host name, a folder's subfolder by its DOS name; answered from a kept
// listing, from the folder's names read once, or where neither serves by
// asking the host for the case variants of an ASCII name one by one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/names/names_internal.h"

namespace {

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
            sameTime(a.ctime, dir.st_ctim) && a.dosName == dosName && dosSettled(dir))
            return &a;
    return nullptr;
}

void keepAnswer(const struct stat& dir, const std::string& dosName, const std::string& hostName)
{
    if (!dosSettled(dir))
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
std::vector<const ReadName*> caseMatches(const FolderListing& l, const std::string& upper)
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
bool listedFirst(const FolderListing* seen, const std::string& dosName)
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

bool dosCaseVariants(const std::string& dosName, std::vector<std::string>& out)
{
    return caseVariants(dosName, out);
}

bool dosFewCaseVariants(const std::string& dosName)
{
    return fewCaseVariants(dosName);
}

int dosLinkAmongKeptNames(const std::string& hostDir, const struct stat& dir, const std::string& dosName)
{
    FolderListing* l = keptListing(dir);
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
        if (FolderListing* kept = keptListing(dir))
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
    FolderListing* l = nullptr;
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
    FolderListing* l = stat(hostDir.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) ? keptListing(dir) : nullptr;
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
    FolderListing* l = plain && readable ? namesFor(hostDir, dir) : nullptr;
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
