// SPDX-License-Identifier: GPL-3.0-or-later
// DOS services of the machine: drives, directories, files, searches, the
// critical-error vector, the environment and the end of the program.
// All names and paths are DOS form: Shift-JIS, backslashes, optional drive
// letter ("A:\\HOME\\ALICE\\DOCS", "REPORT.JSW", "..\\X.JSW").
// Results: 0 (or a handle / count) on success, -1 on failure with the DOS
// error code in dosLastError().
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/names/dos_name.h"

// DOS error codes reported by dosLastError().
constexpr int DosErrFileNotFound = 2;
constexpr int DosErrPathNotFound = 3;
constexpr int DosErrTooManyFiles = 4;
constexpr int DosErrAccessDenied = 5;
constexpr int DosErrBadHandle = 6;
constexpr int DosErrNoMemory = 8;
constexpr int DosErrInvalidDrive = 15;
constexpr int DosErrNotSameDevice = 17;
constexpr int DosErrNoMoreFiles = 18;
constexpr int DosErrWriteProtect = 19;
constexpr int DosErrNotReady = 21;
constexpr int DosErrWriteFault = 29;
constexpr int DosErrReadFault = 30;
constexpr int DosErrFileExists = 80;
int dosLastError();

// DOS file attributes.
constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrVolume = 0x08;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;

// (The bytes a name may hold, dosForbiddenNameByte, a typed name as DOS
// stores it, dosUpperTypedName, and the 8.3 name a listing gives a name,
// dosShortNameOf: platform/names/dos_name.h.)

// ---- Drives and directories -------------------------------------------
// Drive numbers: 0 = A. Letters map to host directories (ZAMORAX_DRIVES,
// default A: = "/").
// Reads the drive mapping and takes startDir (a host path; the host working
// directory when null) as the start directory: 0 when both are usable;
// otherwise a message is on stderr and the result is the exit status (1 a
// bad mapping or working directory, 2 a startDir that is no directory or
// lies on no drive), the terminal untouched. main calls it before the
// console opens; any other service calls it on first use.
int dosStart(const char* startDir = nullptr);
// A full DOS path with its drive, "\\" and NUL fits this many bytes; a
// directory whose path would not is never made current (dosChdir refuses
// it with DosErrPathNotFound), so dosGetCwd always names the directory
// the machine reads and writes.
constexpr int DosPathMax = 260;
int dosGetDisk();                    // current drive, 0 = A
int dosSelectDisk(int drive);        // makes drive current (when mapped); returns the number of logical drives
int dosGetCwd(char* buf, int size);  // full path with drive letter, "A:\\X\\Y"; 0 / -1
int dosChdir(const char* path);      // also "X:\\PATH" (sets that drive's directory)
int dosDriveReady(int drive);        // 1 mapped and its directory reachable, else 0 (critical error 2 raised when mapped but missing)

// ---- Searches (find first / next) -------------------------------------
struct DosFindData {
    uint8_t attrib;
    uint16_t time;       // DOS packed time
    uint16_t date;       // DOS packed date
    uint32_t size;
    char name[13];       // 8.3 DOS name, NUL-terminated
    int searchId;        // machine's search state; do not touch
};
// Pattern "*.*", "*.LZH", "NAME.EXT" (optionally with a directory part).
// Normal files always match; hidden, system and directory entries only
// when the mask has their bit; the volume label only with AttrVolume.
int dosFindFirst(const char* pattern, uint16_t attrMask, DosFindData* data);
// What one search takes of a folder (dosFindFirstWhere): DosFindWant.
struct DosFindScope {
    // The entries this search takes (nullptr: all): want sees each matching
    // DOS name and whether it is a directory before the entry's times and
    // size are asked of the host, so an entry it refuses costs nothing. The
    // volume label is given to it as no directory, "." and ".." as directories.
    DosFindWant want = nullptr;
    // What all the searches of one load take (nullptr: everything), decided
    // from the DOS name's extension and whether it is a directory alone (the
    // base it is shown may be a stand-in); want takes nothing keep refuses.
    // Searches of a folder given the same keep share one reading of it, and
    // nothing is kept of the entries keep refuses.
    DosFindWant keep = nullptr;
    // The caller opens each file it is given (dosOpenFound): the search
    // opens it to learn its times and size, and hands it over.
    bool opens = false;
};
int dosFindFirstWhere(const char* pattern, uint16_t attrMask, const DosFindScope& scope, DosFindData* data);
int dosFindNext(DosFindData* data);
void dosFindClose(DosFindData* data);  // releases the search early (optional; the end of a search releases it)

// ---- Handles ------------------------------------------------------------
constexpr int OpenRead = 0;
constexpr int OpenWrite = 1;
constexpr int OpenReadWrite = 2;
int dosOpen(const char* path, int mode);           // never truncates
int dosCreate(const char* path, uint8_t attrib);   // creates or truncates
int dosCreateNew(const char* path, uint8_t attrib);  // fails (DosErrFileExists) when the name exists
// A file with no name in the directory of path, for finding out whether the
// disk takes writes: it goes with its handle (close, or the end of the
// program however it ends), so nothing is ever left behind and no existing
// file of path's name is touched. Critical errors and injected faults
// (service create, on path's last component) as for dosCreate.
int dosCreateTemp(const char* path);
// Opens for reading the entry a search has just given (data as
// dosFindFirst / dosFindNext left it): the one the search listed, in the
// directory it read, with no name looked up again. Otherwise, and for a
// directory, as dosOpen(data->name, OpenRead); faults and errors as dosOpen's.
int dosOpenFound(const DosFindData* data);
int dosRead(int handle, void* buf, unsigned count);         // bytes read, -1
// Bytes read at offset, the handle's position unchanged (one host call); -1
// when the read fails, DosReadAtNoPosition when the offset cannot be taken
// (faults: seek, then read, as a seek and a read would meet them).
constexpr int DosReadAtNoPosition = -2;
int dosReadAt(int handle, void* buf, unsigned count, long offset);
// Bytes written, -1. Handles 1 and 2 write to the console (the text planes
// at the console cursor). A count of 0 writes nothing (it does not truncate).
int dosWrite(int handle, const void* buf, unsigned count);
long dosSeek(int handle, long offset, int whence);          // 0 set, 1 cur, 2 end; new position or -1
int dosClose(int handle);
int dosDelete(const char* path);
int dosRename(const char* oldName, const char* newName);  // never replaces an existing file
// Date and time on a handle (DOS packed, local time; before 1980 reads as
// 1980-01-01). Setting the values that were read restores the file's exact
// original timestamp.
int dosGetFileTime(int handle, uint16_t* time, uint16_t* date);
int dosSetFileTime(int handle, uint16_t time, uint16_t date);
// 1 when this process may set the file's date and time (it owns the file,
// or it may set any file's), else 0: another's file writable by all takes
// the time of every write.
int dosMaySetFileTime(int handle);

// ---- Buffered streams (the DOS C library's FILE) -------------------------
// Modes "r", "w", "a" with "t" (text: CR LF reads as LF, LF writes as
// CR LF; the default) or "b" (binary). "a" never follows a symbolic link
// at the final name (such a name fails to open).
struct DosFile;
DosFile* dosFopen(const char* path, const char* mode);
char* dosFgets(char* buf, int size, DosFile* f);   // nullptr at end or error
int dosFgetc(DosFile* f);                          // -1 at end or error
size_t dosFread(void* buf, size_t size, size_t count, DosFile* f);
int dosFputs(const char* text, DosFile* f);        // -1 on error
int dosFseek(DosFile* f, long offset, int whence); // 0 / -1
long dosFtell(DosFile* f);
int dosFerror(DosFile* f);
int dosFclose(DosFile* f);                         // 0 / -1 (a failed flush is -1)
int dosFflush(DosFile* f);                         // 0 / -1 (also -1 once any write failed)
// dosFopen for a search that asks many folders for one name at every start:
// where path's folder is the same one with the same times as when an
// earlier run looked (and had settled by then), the name it found there
// (or that there was none) is taken without asking the folder again. Kept
// in the user's cache folder; a cache that cannot be read or written only
// means the folder is asked.
DosFile* dosFopenRemembered(const char* path, const char* mode);
// Drops what waits to be written and cuts the file to length bytes (to undo
// an append that failed part-way); 0 / -1.
int dosFtruncate(DosFile* f, long length);

// ---- Critical errors (int 24h) -------------------------------------------
// The handler is called inside a failing call before it returns failure,
// with the DOS critical-error code in the low byte of errorCode: 0 write
// protected, 2 not ready, 10 write fault, 11 read fault, ... Its result:
// 0 ignore, 1 retry, 3 fail (the program's handler always answers 3).
// Retry runs the failing step again; ignore is taken as fail. The third
// argument is the context installed with the handler (no device header
// stands behind a host folder), so the handler finds what it answers for.
using CriticalHandler = int (*)(uint16_t deviceInfo, uint16_t errorCode, void* context);
void dosSetCriticalHandler(CriticalHandler handler, void* context = nullptr);

// ---- Environment -----------------------------------------------------------
// PATH, TMP and COMSPEC in DOS form (Shift-JIS); nullptr when unset.
const char* dosGetEnv(const char* name);
// Calls found with the DOS path of each folder of PATH (those
// dosGetEnv("PATH") gives, in order) that holds a file of the DOS name
// name, as dosFopenRemembered looks it up, until found returns true; true
// when it did. A folder's DOS path, whose aliases may need its parents
// read, is worked out only for a folder that holds the name: a start that
// looks in every PATH folder for a file most have none of reads none of
// their parents.
bool dosEachPathFolderHolding(const char* name, bool (*found)(const char* dosFolder, void* user), void* user);

// ---- Host view, for the machine's own tools and tests -----------------------
// Host path (UTF-8) of a DOS path; false when it lies on no mapped drive.
bool dosToHostPath(const char* dosPath, char* hostOut, size_t size);
// DOS path (with drive, the names as DOS shows them: 8.3 or alias) of a
// host path; false when it lies on no mapped drive or does not fit size.
bool dosFromHost(const char* hostPath, char* dosOut, size_t size);

// Ends the program: restores the terminal, then exits with code.
[[noreturn]] void dosExit(int code);
