// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the names room: what its files share. Not for the rooms above.
#pragma once
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/names/folder_watch.h"
#include "platform/names/names.h"

struct stat;

// ---- Forms of a name (dos_name.cpp) -----------------------------------------
// At most max bytes of s, not cutting a double-byte character in two.
std::string cutSjis(const std::string& s, size_t max);
// dosForbiddenNameByte, from a table.
bool forbiddenNameByte(unsigned char b);
// Whether a Shift-JIS name fits 8.3 as it is.
bool fits83(const std::string& s);
// The alias numbered n of a stem: base cut to leave room for "~N", and ext.
std::string withTail(const std::string& base, const std::string& ext, int n);
// The alias stem of a name already seen as upper-case Shift-JIS: leading
// dots dropped, split at the last dot not inside a double-byte character.
void stemOfUpper(const std::string& upper, std::string& base, std::string& ext);

// ---- Classes of names (name_classes.cpp) ------------------------------------
// The class of a name: the first character and the extension that every
// DOS name it can get begins and ends with (its own upper-case name, or an
// alias: its stem's start before "~N" and its stem's extension). Names of
// two classes never compete for a DOS name or an alias number, so a listing
// may keep some classes whole and leave out the rest without changing any
// name it keeps. Packed: the lengths, then the bytes of both parts.
using NameClass = uint64_t;
// A name whose first character is "~" may meet an alias cut to its number
// alone (six digits and more), whatever that alias's stem began with.
inline bool beginsWithTilde(NameClass c) { return ((c >> 8) & 0xFF) == '~'; }
// The class of a name that fits 8.3 (a DOS name), and its extension.
NameClass classOfFitting(const std::string& name, std::string& ext);
// The class of a host name and the extension of its DOS names. An ASCII
// name that fits 8.3 is read in place; any other goes the way assignNames
// takes it.
NameClass classOfHost(const char* host, std::string& ext);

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
    uint8_t takes(NameClass c, const std::string& ext);
};

// ---- Aliases (aliases.cpp) ----------------------------------------------------
// Assigns DOS names to the host names of one directory and sorts the
// entries by them (each entry's dos field is overwritten).
void assignNames(const std::string& hostDir, std::vector<DosDirEntry>& entries, const ClassScope& scope);
// Forgets the aliases given out in a directory.
void forgetAliases(const std::string& hostDir);

// ---- Reading a folder (folder_reads.cpp) --------------------------------------
// A folder's names as read, with the entry type the directory gives
// (DT_UNKNOWN where the file system gives none).
struct ReadName {
    std::string host;
    unsigned char type;
};

// The names of a directory straight from getdents64: a name lookup needs
// no more than the names and their types.
bool readNames(const std::string& dir, std::vector<ReadName>& out);
// The entries of the names read from dir: kinds from the types, a stat
// where the type is missing or a link (whose target gives the kind).
void settleKinds(const std::string& dir, const std::vector<ReadName>& names, std::vector<DosDirEntry>& out);
// The entries of a directory that scope holds.
bool readScoped(const std::string& dir, ClassScope& scope, std::vector<DosDirEntry>& out);

// ---- Kept listings (listings.cpp) ---------------------------------------------
// Listings are kept while the directory's identity and times are as they
// were, and only when its last change lay clearly before the listing, so a
// change within the file system's timestamp granularity is never missed,
// or when the folder was watched from before it was read and no change
// has been reported since.
// A listing read for a lookup holds the names only; kinds and DOS names are
// given from them when first asked for, so the folder is read once.
struct FolderListing {
    bool valid = false;
    bool trusted = false;
    int watch = -1;  // the folder's watch, set before it was read; -1 none
    bool named = false;  // entries hold kinds and DOS names; else only names
    DosFindWant keep = nullptr;  // the name classes it holds (nullptr: all)
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime = {};
    timespec ctime = {};
    std::vector<ReadName> names;
    std::vector<DosDirEntry> entries;
    unsigned long lastUse = 0;
};

inline bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
// The stat of hostDir when it is a directory; false with errno set.
bool statDirectory(const std::string& hostDir, struct stat& st);
// The kept listing of the directory st (its stat now) when it still holds.
// A listing of some classes (keep) serves searches of the same keep only.
FolderListing* keptListing(const struct stat& st, DosFindWant keep = nullptr);
// A whole listing read by this very path that may still hold (no system
// call asked: keptListing tells whether it does), or nullptr.
const FolderListing* listingByPath(const std::string& hostDir);
// The entries of hostDir (st: its stat now) with kinds and DOS names, from a
// kept listing or read; with keep, those of the classes keep wants.
// (kept: the kept listing when the caller has asked for it already.)
const std::vector<DosDirEntry>* listingOf(const std::string& hostDir, const struct stat& st,
                                          DosFindWant keep = nullptr, FolderListing* kept = nullptr);
// The names of hostDir (st) for a lookup of one name: a kept listing, or the
// folder read when that costs less than asking name by name; nullptr: ask
// name by name.
FolderListing* namesFor(const std::string& hostDir, const struct stat& st);
