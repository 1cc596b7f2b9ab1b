// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS services' host side, for the machine's other rooms and the
// shell's commands: the drive table, paths resolved to host folders, the
// DOS names of a host folder's entries (the names room's, included here),
// batched reads of many small files, and host descriptors taken in as DOS
// handles and streams. The system itself speaks to the DOS services
// through dos.h only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/names/names.h"

struct stat;

// ---- Batched reads (dos_batch.cpp) ------------------------------------------
constexpr unsigned DosBatchFiles = 64;  // files a batch
constexpr unsigned DosBatchBytes = 64;  // bytes read of each
struct DosBatchFile {
    const char* name;  // in: host name in the directory; nullptr: not asked
    bool ok;           // out: a plain file, its state taken and read
    unsigned mode;     // st_mode, not following a link
    long long mtime;   // seconds
    long long size;
    int got;                    // bytes read (fewer at the file's end)
    char bytes[DosBatchBytes];  // the bytes read
};
// Whether a batch of files files can be made: io_uring set up, no fault
// injection or its log active (those count every call on the per-call
// path), and ZAMORAX_NO_URING not set. The ring is set up once batches of
// DosBatchSetUpLeast files in all have been asked for: fewer cost less by
// the per-call path than setting it up (a start on a folder of a few).
constexpr unsigned DosBatchSetUpLeast = 8;
bool dosBatchReadsAvailable(unsigned files);
// For each file named, its state (statx, links not followed) and, for a
// plain file, length bytes at offset, opened read-only, non-blocking and
// never through a link, the reads in one submission. A file that is no plain file or meets any failure
// is left with ok false: the caller asks the host about it the usual way.
// False when no batch could be made.
// owner, next, nextCount: the names of the batch the same search (owner,
// not 0) asks for next. Their statx is handed to the kernel's worker
// threads now and serves that batch when its names are these.
bool dosBatchRead(int dirFd, DosBatchFile* files, unsigned count, long offset, unsigned length, uint64_t owner = 0,
                  const char* const* next = nullptr, unsigned nextCount = 0);

// ---- Drives (dos_drives.cpp) ---------------------------------------------
constexpr int DosDriveLetters = 26;

struct DosDrive {
    bool mapped;
    std::string root;                  // host directory, absolute, no trailing slash ("/" stays "/")
    std::string label;                 // volume label, Shift-JIS, upper case; empty when none
    std::vector<std::string> cwdHost;  // current directory below root: host names
    std::vector<std::string> cwdDos;   // the same components as DOS names
};

// The drive table, read from ZAMORAX_DRIVES on first use (dosStart).
DosDrive* dosDrive(int drive);  // nullptr when the letter is not mapped
int dosCurrentDrive();
// Host path of a drive's directory given by host components below its root.
std::string dosHostDir(const DosDrive& d, const std::vector<std::string>& parts);
// The directory hostDir (O_PATH), when what it is now lies inside the
// drive's root; -1 with errno (EACCES for a directory outside, reached
// through a link). Whatever is written by name in it afterwards is written
// through this descriptor, so no link swapped in meanwhile counts
// (dos_links.cpp).
int dosOpenDirInDrive(int drive, const std::string& hostDir);

// ---- Names ---------------------------------------------------------------
// The DOS names of a host folder's entries, their lookups and listings:
// platform/names/names.h.

// ---- Paths (dos_paths.cpp) -------------------------------------------------
struct DosPath {
    int drive;                       // 0 = A
    std::vector<std::string> parts;  // host names from the drive root to the directory holding leaf
    std::vector<std::string> dosParts;  // the same as DOS names
    std::string dir;                 // host path of that directory
    std::string leaf;                // canonical DOS name of the last component; empty: the path is a directory itself
    std::string hostLeaf;            // host name of leaf (existing), or the name a new file gets
    bool exists;                     // leaf names an existing entry (always true when leaf is empty)
    unsigned mode;                   // st_mode of the existing leaf (0 when none or leaf is empty)
};
// Resolves a DOS path. Directory components must exist; ".." never climbs
// above the drive root. -1 with dosLastError set (critical error 2 raised
// for a drive that is not ready).
int dosResolve(const char* dosPath, DosPath& out);
// The directory part only; the last component is left in last as given
// (a search pattern), out.leaf stays empty.
int dosResolveDir(const char* dosPath, DosPath& out, std::string& last);
std::string dosHostPathOf(const DosPath& p);  // dir + hostLeaf

// ---- Handles and streams ---------------------------------------------------
// Takes an open host descriptor into the handle table (capture files).
int dosAdoptHostFd(int fd, int drive);

// A stream over an open handle (dos_stream.cpp); the stream closes the handle.
DosFile* dosStreamOfHandle(int handle, bool text, bool canRead, bool canWrite);
