// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS services' host side, for the machine's other rooms and the
// shell's commands: the drive table, paths resolved to host folders, the
// DOS names of a host folder's entries (the names room's, included here),
// and host descriptors taken in as DOS handles and streams. The system
// itself speaks to the DOS services through dos.h only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/names/names.h"

struct stat;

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
