// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a host folder: its names straight from getdents64, and the
// entries (name and kind) of all its names or of the classes a listing
// keeps, a stat only where the directory gives no type or a link.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/names/names_internal.h"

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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
