// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the machine's DOS services: the drive table, path resolution,
// the handle table and the failure path (errno mapping, critical errors,
// injected faults); the DOS names of host entries come from the names
// room (platform/names/names.h). Not for the system.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_host.h"
#include "platform/sys/dos_time.h"
#include "platform/dos/faults.h"
#include "platform/text/sjis.h"

struct stat;

// ---- Text (dos_text.cpp) ---------------------------------------------------
// The items of text between separators (empty items kept).
std::vector<std::string> dosSplitList(const std::string& text, char sep);


// ---- Drives (dos_drives.cpp) ---------------------------------------------
// (the table itself: dos_host.h)
// True when the host path (canonical) is root itself or lies below it.
bool dosRootHolds(const std::string& root, const std::string& path);
// True when the drive root is a reachable directory (nothing raised).
bool dosRootReachable(int drive);
// 1 when the drive root is a reachable directory; else raises critical
// error 2 (not ready) and returns 0 with dosLastError DosErrNotReady.
int dosCheckReady(int drive);
// Forgets the drive table and the start state, so the next call reads
// ZAMORAX_DRIVES and the host working directory again (tests).
void dosResetDrives();

// ---- Names remembered across runs (dos_remembered.cpp) -----------------------
// True while dosFopenRemembered resolves its path.
bool dosRemembering();
// dosLookupName for a path's last component while remembering: answered
// from what an earlier run found when the folder is the same one with the
// same times, else looked up and kept for later runs.
int dosLookupRemembered(const std::string& hostDir, const std::string& dosName, std::string& hostName,
                        struct stat* st);

// ---- Cache files (userdirs.cpp) ----------------------------------------------
// The file name of $XDG_CACHE_HOME/zamorax/ (default ~/.cache/zamorax/), read
// whole: false when it is absent, larger than max, not a regular file, not
// the user's own or writable by others (then it is not to be trusted).
bool readCacheFile(const char* name, std::string& text, size_t max);
// Replaces that file by text (a new file renamed over it): false when it
// cannot be written.
bool writeCacheFile(const char* name, const std::string& text);

// ---- Searches (dos_find.cpp) -----------------------------------------------
// Where the entry a search has just given lies: the directory it read (a
// descriptor the search owns) and the host name it listed, and the file
// itself when the search opened it (openedFd, now the caller's; else -1);
// false for a search that is over, another entry, the label, "." and "..",
// a directory.
bool dosFoundEntry(const DosFindData* data, int& dirFd, std::string& host, int& drive, int& openedFd);

// ---- Paths (dos_paths.cpp) -------------------------------------------------
// A directory of a path could not be read (err): critical error 2 when the
// drive root is gone, else the ordinary failure for err. -1, or 1 when the
// critical-error handler asked to retry.
int dosFailDirectory(int err, int drive);
// The last component of a DOS path (for fault names); the whole text when it has no separator.
std::string dosLastComponent(const char* dosPath);
// DOS names given to host paths in one conversion of several paths, which
// see the folders as they are at one moment (PATH's folders share parents).
struct DosNameMemo {
    std::map<std::string, std::string> names;  // host path -> DOS name of its last component
};
// The DOS path of a host path ("A:\\X\\Y"), through the longest mapped root
// that holds it; false when no drive holds it.
bool dosFromHostPath(const std::string& hostPath, std::string& dosOut, DosNameMemo* memo = nullptr);
// True when a drive holds the host path (no folder is read to tell).
bool dosHostOnDrive(const std::string& hostPath);

// ---- Writes and links (dos_links.cpp) ----------------------------------------
// True when a write may go through a link named linkDos (DOS name) whose
// target is realTarget (canonical host path): the target lies inside the
// drive's root and has the link's DOS extension.
bool dosLinkTargetWritable(int drive, const std::string& realTarget, const std::string& linkDos);
// open(2) of the resolved path for writing (O_CLOEXEC added): the directory
// must lie inside the drive's root, and a link at the leaf is followed only
// onto a regular file dosLinkTargetWritable allows (nothing is created or
// truncated through a link before that is known). fd, or -1 with errno
// (EACCES for a refused link or place).
int dosOpenForWriting(const DosPath& p, int flags);

// ---- Failures (dos_critical.cpp) ---------------------------------------------
// One call of a service, from its first line to its return: each failure
// raised meanwhile is logged under the service word and the DOS name
// (Shift-JIS; a path as given, or a handle's file name) of the innermost
// call under way. A failure outside every call (a look-up the machine makes
// for itself) is no service's failure and is not logged. name must outlive
// the call; handle is -1 for a call on no handle.
struct DosCall {
    DosCall(FaultService service, const char* name, int handle = -1);
    DosCall(const char* service, const char* name, int handle = -1);
    ~DosCall();
    DosCall(const DosCall&) = delete;
    DosCall& operator=(const DosCall&) = delete;
    const char* service;
    const char* name;
    int handle;
    DosCall* outer;
};
void dosSetError(int code);
// A search that gives no entry, or no more (DosErrNoMoreFiles): the way
// every search ends, so not logged as a failure.
void dosSetEndOfSearch();
// Outcome of a failed step: DosRetry when the critical-error handler asked
// to try again, else DosFail (dosLastError set).
constexpr int DosFail = 0;
constexpr int DosRetry = 1;
// A host call failed with err: raises the critical error DOS reports for it
// (EROFS 0, ENOMEDIUM/ENXIO 2, EIO 10 writing / 11 reading, ENOSPC and
// EDQUOT 10) or sets the ordinary DOS error.
int dosFailHost(int err, bool writing, int drive);
// Raises critical error code on drive; sets the matching DOS error.
int dosFailCritical(int code, bool writing, int drive);
// An injected fault: critical error, errno, or an ordinary failure with plainError.
int dosFailFault(const FaultHit& hit, bool writing, int drive, int plainError);
int dosErrorOfErrno(int err);
// Counts one call of service on name (may be nullptr); true when an injected
// fault made it fail (DOS error set; a critical error went through the
// handler, and a retry answer counts the call again). A "short" fault does
// not fail: it sets *shortIo (when given).
bool dosFaultChecked(FaultService service, const char* name, bool writing, int drive, int plainError, bool* shortIo);
// (Nearly always nothing is injected: that is told here, without a call.)
inline bool dosFaulted(FaultService service, const char* name, bool writing, int drive, int plainError,
                       bool* shortIo = nullptr)
{
    if (faultsIdle()) {
        if (shortIo)
            *shortIo = false;
        return false;
    }
    return dosFaultChecked(service, name, writing, drive, plainError, shortIo);
}

// ---- Handles (dos_files.cpp) -------------------------------------------------
// Opens a host file as a DOS handle: flags are open(2) flags (O_CLOEXEC is
// added); -1 with the DOS error set. Used by the streams for "a".
int dosOpenHost(const char* dosPath, int flags, FaultService service);
// Cuts the handle's file to length bytes; 0, or -1 with the DOS error set.
int dosTruncateHandle(int handle, long length);
// Where the file system has no unnamed files, dosCreateTemp makes a hidden
// file named for this process (".zamprobe-PID") that its close deletes; one
// of a process that is gone is removed by the next dosCreateTemp there.
// false forces that form on any file system (tests).
void dosTempUnnamed(bool allowed);
// Writes to the console for handles 1 and 2 (dos_console.cpp).
int dosConsoleWrite(const void* buf, unsigned count);
