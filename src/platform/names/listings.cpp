// SPDX-License-Identifier: GPL-3.0-or-later
// The listings of folders kept for the run, so that a folder is read once
// for all the names asked of it while it is unchanged: checked against the
// folder's identity and times, and where those cannot show the next change
// yet (it changed just now), against a watch set before it was read.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/names/names_internal.h"

namespace {

// Four listings of any size, and 64 more of folders of at most 256 entries,
// the one used longest ago given up first: enough for the folders one start
// looks into (the start directory's parents, the PATH folders and theirs,
// the parents again at the end), so that each is read once.
constexpr int LargeSlots = 4;
constexpr int SmallSlots = 64;
constexpr size_t SmallListingMax = 256;
constexpr long TrustMarginNs = 100 * 1000 * 1000L;
// Never destroyed: the process gives the last listings back whole when it
// ends, where destroying them freed a large folder's entries one by one.
FolderListing (&listings)[LargeSlots + SmallSlots] = *new FolderListing[1][LargeSlots + SmallSlots];
int nextLarge = 0;
unsigned long uses = 0;
bool smallFoldersListed = true;

// Stops a watch no listing holds (one folder may be reached by two paths).
void releaseWatch(int watch)
{
    if (watch < 0)
        return;
    for (const FolderListing& l : listings)
        if (l.watch == watch)
            return;
    dosUnwatchFolder(watch);
}

void dropWatch(FolderListing& l)
{
    int watch = l.watch;
    l.watch = -1;
    releaseWatch(watch);
}

// Listings of folders reported changed are given up.
void noteFolderChanges()
{
    for (int watch : dosChangedFolders()) {
        for (FolderListing& l : listings) {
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

// The slot for a new listing of hostDir (st: its stat now) of count
// entries: the one of its earlier listing, else for a small folder a free
// one or the one used longest ago, for a large one the next of the four by
// turns; filled but for what it holds. watch: the folder's, or -1.
FolderListing& slotFor(const std::string& hostDir, const struct stat& st, size_t count, bool trusted, int watch)
{
    FolderListing* slot = nullptr;
    for (FolderListing& l : listings)
        if (l.valid && (l.dir == hostDir || (l.dev == st.st_dev && l.ino == st.st_ino)))
            slot = &l;
    if (!slot && count <= SmallListingMax) {
        slot = &listings[LargeSlots];
        for (FolderListing* l = slot; l < listings + LargeSlots + SmallSlots; ++l)
            if (!l->valid || (slot->valid && l->lastUse < slot->lastUse))
                slot = l;
    } else if (!slot) {
        nextLarge = (nextLarge + 1) % LargeSlots;
        slot = &listings[nextLarge];
    }
    FolderListing& l = *slot;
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

// Reads hostDir (st: its stat now) into a slot, names only. nullptr when it
// cannot be read (errno set).
FolderListing* readListing(const std::string& hostDir, const struct stat& st)
{
    bool trusted;
    int watch = watchUnsettled(hostDir, st, trusted);
    std::vector<ReadName> names;
    if (!readNames(hostDir, names)) {
        releaseWatch(watch);
        return nullptr;
    }
    FolderListing& l = slotFor(hostDir, st, names.size(), trusted, watch);
    l.named = false;
    l.keep = nullptr;
    l.names = std::move(names);
    l.entries.clear();
    return &l;
}

// Reads the classes of hostDir that keep wants into a slot, named; the
// names left out for what they are into unlisted, when given.
FolderListing* readScopedListing(const std::string& hostDir, const struct stat& st, DosFindWant keep,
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
    FolderListing& l = slotFor(hostDir, st, entries.size(), trusted, watch);
    l.named = true;
    l.keep = keep;
    l.names = std::vector<ReadName>();
    l.entries = std::move(entries);
    return &l;
}

}  // namespace

// The kept listing of the directory st (its stat now) when it still holds,
// by whichever path it was read (/bin and /usr/bin are one folder): a
// trusted listing's times show any change made since, and a watched one's
// watch too. Once the folder's times can show the next change, its watch
// has done its work and is stopped.
// A listing of some classes (keep) serves searches of the same keep only.
FolderListing* keptListing(const struct stat& st, DosFindWant keep)
{
    noteFolderChanges();
    for (FolderListing& l : listings) {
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
const FolderListing* listingByPath(const std::string& hostDir)
{
    for (const FolderListing& l : listings)
        if (l.valid && l.trusted && l.keep == nullptr && l.dir == hostDir)
            return &l;
    return nullptr;
}

// The entries of hostDir (st: its stat now) with kinds and DOS names, from a
// kept listing or read; with keep, those of the classes keep wants.
// (kept: the kept listing when the caller has asked for it already.)
const std::vector<DosDirEntry>* listingOf(const std::string& hostDir, const struct stat& st,
                                          DosFindWant keep, FolderListing* kept)
{
    FolderListing* l = kept ? kept : keptListing(st, keep);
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
FolderListing* namesFor(const std::string& hostDir, const struct stat& st)
{
    constexpr off_t SmallFolderBytes = 4096;
    if (FolderListing* kept = keptListing(st))
        return kept;
    if (!smallFoldersListed || st.st_size > SmallFolderBytes || !settled(st))
        return nullptr;
    return readListing(hostDir, st);
}

bool dosSettled(const struct stat& st)
{
    return settled(st);
}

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
    FolderListing* l = readScopedListing(hostDir, st, keep, &unlisted);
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
    for (FolderListing& l : listings) {
        if (l.dir == hostDir) {
            l.valid = false;
            dropWatch(l);
        }
    }
}

void dosForgetDirectory(const std::string& hostDir)
{
    dosDirectoryChanged(hostDir);
    forgetAliases(hostDir);
}
