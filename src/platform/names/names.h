// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names of host folders' entries, for the rooms above: the forms of a
// name, the entries of a folder with their DOS names (8.3, Shift-JIS, upper
// case, FAT-style aliases such as LONGNA~1.JSW, unique in the folder), and
// the lookups of a DOS name or of a host name's DOS name. Folders are read
// once while they are unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/names/dos_name.h"

struct stat;

// ---- Forms of a name (dos_name.cpp) -----------------------------------------
// ASCII a-z to A-Z, never touching the trail byte of a double-byte character.
std::string dosUpperAscii(const std::string& s);
// A DOS name component as the system gives it, made canonical: ASCII
// upper-cased (never a trail byte), base cut to 8 and extension to 3 bytes
// without splitting a double-byte character. False for names DOS refuses
// (empty, forbidden or wildcard characters, broken double-byte characters).
bool dosCanonicalName(const std::string& in, std::string& out);
// A host name seen as Shift-JIS: UTF-8 converted to CP932, else valid
// Shift-JIS bytes as they are, else invalid bytes as '_' (lossy set).
std::string dosHostBytesToSjis(const std::string& host, bool& lossy);
// The host name a new file of the given canonical DOS name gets: its
// UTF-8 form when that reads back as the same DOS name, else the Shift-JIS bytes.
std::string dosNewHostName(const std::string& dosName);
// The FAT-style alias stem of a host name, before "~N" is added (tests).
void dosAliasStem(const std::string& host, std::string& base, std::string& ext);

// Joins a host directory and a name ("/" + "X" is "/X").
inline std::string dosJoinHost(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// ---- A folder's entries (folder_reads.cpp, listings.cpp) ----------------------
// What an entry is, as the listing saw it (from the directory entry's type,
// or a stat where the file system gives none or the entry is a link).
enum class DosEntryKind : uint8_t { File, Directory, Other };
struct DosDirEntry {
    std::string host;  // host name
    std::string dos;   // DOS name: 8.3, Shift-JIS, upper case, unique in the directory
    DosEntryKind kind = DosEntryKind::Other;
    bool link = false;  // a symbolic link: its target may change kind unseen by the listing
};
// The kind of an entry whose stat gave mode.
DosEntryKind dosEntryKindOf(unsigned mode);
// ZAMORAX_LISTINGS_LOG names a file: each folder the machine reads is
// added to it, one host path a line (tests: no folder is read twice).
void dosNoteListing(const std::string& hostDir);
// ZAMORAX_NO_DTYPE set (to anything): listings take no entry type from the
// directory and stat every entry, as on a file system that gives none.
bool dosIgnoresEntryTypes();

// The entries of a host directory (without "." and "..", without names
// stat() cannot follow), sorted by DOS name. nullptr with errno set when
// the directory cannot be read. Valid until the next call. With keep, only
// the entries that can share a DOS name or an alias number with an entry
// keep takes (see dosFindFirstWhere); each of them has the DOS name the
// whole listing gives it, and nothing is kept of the others.
const std::vector<DosDirEntry>* dosListDirectory(const std::string& hostDir, DosFindWant keep = nullptr);
// dosListDirectory read afresh (no kept listing is used), with the names
// it leaves out for what they are in unlisted, in host-name order: links
// that cannot be followed, and entries neither file nor directory of the
// classes keep takes (those of a class it holds are listed, of kind Other).
const std::vector<DosDirEntry>* dosReadDirectory(const std::string& hostDir, DosFindWant keep,
                                                 std::vector<std::string>& unlisted);
// Drops what is known of a directory's names after the machine changed it.
void dosDirectoryChanged(const std::string& hostDir);
// Drops all that is kept of a directory's names, the aliases given out
// included, for a walk that lists each directory once (--list): memory
// then holds no names of the directories behind it.
void dosForgetDirectory(const std::string& hostDir);
// false: lookups and names of small folders are asked name by name, as for
// large ones, instead of listing the folder (tests).
void dosListSmallFolders(bool allowed);
// True when the directory's last change (st: its stat now) lies more than
// 0.1 s back: a later change gives it other times.
bool dosSettled(const struct stat& st);

// ---- Lookups (lookups.cpp) ----------------------------------------------------
// Finds the entry whose DOS name is the canonical name: 1 found (hostName
// set, and *st when given), 0 none, -1 directory unreadable (errno set).
int dosLookupName(const std::string& hostDir, const std::string& dosName, std::string& hostName,
                  struct stat* st = nullptr);
// Finds the directory whose DOS name is the canonical name: 1 found (hostName
// set), 0 none or not a directory, -1 directory unreadable (errno set).
int dosLookupDirectory(const std::string& hostDir, const std::string& dosName, std::string& hostName);
// DOS name of one host entry of a directory (for the start directory and
// host paths); a standalone conversion when the directory cannot be listed.
std::string dosNameOfHost(const std::string& hostDir, const std::string& hostName);
// The host names an ASCII DOS name is the upper case of (its case variants,
// in host-name order) when it has at most 6 letters and no '~'; else false.
bool dosCaseVariants(const std::string& dosName, std::vector<std::string>& out);
// True when dosCaseVariants gives the variants of dosName (nothing made).
bool dosFewCaseVariants(const std::string& dosName);
// 1 when a name of hostDir whose ASCII upper case is dosName is a symbolic
// link, 0 when none is, as the folder's names kept from this run's reading
// of it show (dir: its stat now); -1 when no such reading is kept.
int dosLinkAmongKeptNames(const std::string& hostDir, const struct stat& dir, const std::string& dosName);
