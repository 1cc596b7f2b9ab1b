// SPDX-License-Identifier: GPL-3.0-or-later
// DOS file handles over host descriptors: open, create, read, write, seek,
// close, delete, rename and a handle's date and time. Handles 0-4 are the
// standard devices (1 and 2 write to the console); files get 5 upward.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_internal.h"

namespace {

constexpr int FirstFileHandle = 5;
constexpr int HandleSlots = 60;

struct Handle {
    bool used;
    int fd;
    int drive;
    std::string name;   // DOS name, for injected faults
    bool timeRead;      // time / date below were read from this handle
    uint16_t readTime;
    uint16_t readDate;
    timespec readMtime;  // the exact timestamp behind them
    std::string removeAtClose;  // host path of a named temporary file
    std::string removeDir;      // its directory
};
Handle handles[HandleSlots];

Handle* handleOf(int h)
{
    int k = h - FirstFileHandle;
    if (k < 0 || k >= HandleSlots || !handles[k].used) {
        dosSetError(DosErrBadHandle);
        return nullptr;
    }
    return &handles[k];
}

// The DOS name of a handle's file, for the log ("" for none).
const char* nameOfHandle(int h)
{
    int k = h - FirstFileHandle;
    return k >= 0 && k < HandleSlots && handles[k].used ? handles[k].name.c_str() : "";
}

// A slot taken (used) or given back, field by field: its strings keep
// their storage for the next file.
void fill(Handle& h, bool used, int fd, int drive, const std::string& name)
{
    h.used = used;
    h.fd = fd;
    h.drive = drive;
    h.name = name;
    h.timeRead = false;
    h.readTime = h.readDate = 0;
    h.readMtime = {};
    h.removeAtClose.clear();
    h.removeDir.clear();
}

int addHandle(int fd, int drive, const std::string& name)
{
    for (int k = 0; k < HandleSlots; ++k) {
        if (!handles[k].used) {
            fill(handles[k], true, fd, drive, name);
            return k + FirstFileHandle;
        }
    }
    close(fd);
    dosSetError(DosErrTooManyFiles);
    return -1;
}

// Opens the resolved file; -1 with the DOS error set. writing: the open is
// for writing, so a read-only file or a directory refuses it, whoever we are.
int openResolved(const DosPath& p, int flags, bool writing)
{
    std::string host = dosHostPathOf(p);
    if (p.exists && (!S_ISREG(p.mode) || (writing && !(p.mode & S_IWUSR)))) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    for (;;) {
        int fd = writing ? dosOpenForWriting(p, flags) : open(host.c_str(), flags | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (flags & O_CREAT)
                dosDirectoryChanged(p.dir);
            return fd;
        }
        if (errno == EEXIST && (flags & O_EXCL)) {
            dosSetError(DosErrFileExists);
            return -1;
        }
        if (dosFailHost(errno, writing, p.drive) != DosRetry)
            return -1;
    }
}

// The start of a call on one path: counts it for injected faults on the
// path's last component, then resolves the path. 0, or -1 (DOS error set).
int faultThenResolve(FaultService service, const char* path, bool writing, int plainError, DosPath& p)
{
    std::string name = dosLastComponent(path);
    if (dosFaulted(service, name.c_str(), writing, dosCurrentDrive(), plainError))
        return -1;
    return dosResolve(path, p);
}

int createFile(const char* path, uint8_t attrib, bool mustBeNew)
{
    DosCall call(FaultService::Create, path);
    DosPath p;
    if (faultThenResolve(FaultService::Create, path, true, DosErrAccessDenied, p) != 0)
        return -1;
    if (p.leaf.empty() || (attrib & (AttrVolume | AttrDirectory))) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    if (p.exists && mustBeNew) {
        dosSetError(DosErrFileExists);
        return -1;
    }
    int flags = O_RDWR | O_CREAT | (p.exists ? O_TRUNC : O_EXCL);
    int fd = openResolved(p, flags, true);
    if (fd < 0)
        return -1;
    if (attrib & AttrReadOnly) {
        struct stat st;
        if (fstat(fd, &st) == 0)
            fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
    }
    return addHandle(fd, p.drive, p.leaf);
}

bool unnamedAllowed = true;
constexpr char TempPrefix[] = ".zamprobe-";

// Removes the named temporary files of processes that are gone (empty
// regular files of the prefix whose process no longer exists).
void removeStaleTemps(const std::string& dir)
{
    dosNoteListing(dir);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const size_t prefix = sizeof TempPrefix - 1;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix, TempPrefix) != 0 || name.size() == prefix ||
            name.find_first_not_of("0123456789", prefix) != std::string::npos)
            continue;
        long pid = std::strtol(name.c_str() + prefix, nullptr, 10);
        struct stat st;
        bool gone = pid == getpid() || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone && fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size == 0)
            unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
    dosDirectoryChanged(dir);
}

// An unnamed file in dir (O_TMPFILE), else one named for this process
// (named set to its host path). -1 with errno.
int openTemp(int drive, const std::string& dir, std::string& named)
{
    named.clear();
    // Only in a directory inside the drive, as it is now.
    int dirFd = dosOpenDirInDrive(drive, dir);
    if (dirFd < 0)
        return -1;
    if (unnamedAllowed) {
        int fd = openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            int err = errno;
            close(dirFd);
            errno = err;
            return fd;
        }
    }
    removeStaleTemps(dir);
    std::string leaf = TempPrefix + std::to_string(getpid());
    int fd = openat(dirFd, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int err = errno;
    close(dirFd);
    if (fd >= 0) {
        named = dosJoinHost(dir, leaf);
        dosDirectoryChanged(dir);
    }
    errno = err;
    return fd;
}

}  // namespace

void dosTempUnnamed(bool allowed)
{
    unnamedAllowed = allowed;
}

int dosCreateTemp(const char* path)
{
    DosCall call(FaultService::Create, path);
    DosPath p;
    if (faultThenResolve(FaultService::Create, path, true, DosErrAccessDenied, p) != 0)
        return -1;
    for (;;) {
        std::string named;
        int fd = openTemp(p.drive, p.dir, named);
        if (fd >= 0) {
            int h = addHandle(fd, p.drive, p.leaf);
            if (h < 0 && !named.empty())
                unlink(named.c_str());
            if (h >= 0) {
                handles[h - FirstFileHandle].removeAtClose = named;
                handles[h - FirstFileHandle].removeDir = p.dir;
            }
            return h;
        }
        if (dosFailHost(errno, true, p.drive) != DosRetry)
            return -1;
    }
}

namespace {

// Opens the resolved path as a handle; -1 with the DOS error set.
int openAsHandle(const DosPath& p, int flags, bool writing)
{
    if (p.leaf.empty()) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    if (!p.exists && !(flags & O_CREAT)) {
        dosSetError(DosErrFileNotFound);
        return -1;
    }
    int fd = openResolved(p, flags, writing);
    if (fd < 0)
        return -1;
    return addHandle(fd, p.drive, p.leaf);
}

}  // namespace

int dosOpenHost(const char* dosPath, int flags, FaultService service)
{
    DosCall call(service, dosPath);
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    DosPath p;
    if (faultThenResolve(service, dosPath, writing, DosErrFileNotFound, p) != 0)
        return -1;
    return openAsHandle(p, flags, writing);
}

int dosTruncateHandle(int handle, long length)
{
    DosCall call("truncate", nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    for (;;) {
        if (ftruncate(h->fd, static_cast<off_t>(length)) == 0)
            return 0;
        if (errno != EINTR && dosFailHost(errno, true, h->drive) != DosRetry)
            return -1;
    }
}

int dosAdoptHostFd(int fd, int drive)
{
    return addHandle(fd, drive, std::string());
}

int dosOpen(const char* path, int mode)
{
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    DosCall call(FaultService::Open, path);
    int access = mode & 3;
    if (access > OpenReadWrite) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    return dosOpenHost(path, flags[access], FaultService::Open);
}

int dosOpenFound(const DosFindData* data)
{
    DosCall call(FaultService::Open, data ? data->name : nullptr);
    int dirFd = -1, drive = 0, opened = -1;
    std::string host;
    if (!data || !dosFoundEntry(data, dirFd, host, drive, opened))
        return dosOpen(data ? data->name : nullptr, OpenRead);
    if (dosFaulted(FaultService::Open, data->name, false, drive, DosErrFileNotFound)) {
        if (opened >= 0)
            close(opened);
        return -1;
    }
    if (opened >= 0)
        return addHandle(opened, drive, data->name);
    for (;;) {
        // Non-blocking: a name that turned into a pipe since it was listed
        // fails its read instead of waiting for a writer.
        int fd = openat(dirFd, host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            return addHandle(fd, drive, data->name);
        int err = errno;
        if (err != ENOENT) {
            if (dosFailHost(err, false, drive) != DosRetry)
                return -1;
            continue;
        }
        if (dosRootReachable(drive)) {
            dosSetError(DosErrFileNotFound);  // gone since it was listed
            return -1;
        }
        // The drive went away: a retry looks the name up afresh, as dosOpen
        // would, since the directory read may be gone for good.
        if (dosFailCritical(2, false, drive) != DosRetry)
            return -1;
        DosPath p;
        return dosResolve(data->name, p) == 0 ? openAsHandle(p, O_RDONLY, false) : -1;
    }
}

int dosCreate(const char* path, uint8_t attrib) { return createFile(path, attrib, false); }
int dosCreateNew(const char* path, uint8_t attrib) { return createFile(path, attrib, true); }

namespace {

// A read at the handle's position (at < 0) or at offset at, under the read
// fault and the critical-error rule.
int readHandle(Handle* h, void* buf, unsigned count, off_t at)
{
    bool shortIo = false;
    if (dosFaulted(FaultService::Read, h->name.c_str(), false, h->drive, DosErrReadFault, &shortIo))
        return -1;
    if (shortIo)
        count /= 2;
    for (;;) {
        ssize_t n = at < 0 ? read(h->fd, buf, count) : pread(h->fd, buf, count, at);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EBADF) {  // a handle opened for writing only
            dosSetError(DosErrAccessDenied);
            return -1;
        }
        if (dosFailHost(errno, false, h->drive) != DosRetry)
            return -1;
    }
}

}  // namespace

int dosRead(int handle, void* buf, unsigned count)
{
    DosCall call(FaultService::Read, nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    return h ? readHandle(h, buf, count, -1) : -1;
}

int dosReadAt(int handle, void* buf, unsigned count, long offset)
{
    DosCall call(FaultService::Read, nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    if (dosFaulted(FaultService::Seek, h->name.c_str(), false, h->drive, DosErrAccessDenied))
        return DosReadAtNoPosition;
    if (offset < 0) {
        dosSetError(DosErrAccessDenied);
        return DosReadAtNoPosition;
    }
    return readHandle(h, buf, count, static_cast<off_t>(offset));
}

int dosWrite(int handle, const void* buf, unsigned count)
{
    if (handle == 1 || handle == 2)
        return dosConsoleWrite(buf, count);
    DosCall call(FaultService::Write, nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    bool shortIo = false;
    if (dosFaulted(FaultService::Write, h->name.c_str(), true, h->drive, DosErrWriteFault, &shortIo))
        return -1;
    if (shortIo)
        count /= 2;
    const char* p = static_cast<const char*>(buf);
    unsigned done = 0;
    while (done < count) {
        ssize_t n = write(h->fd, p + done, count - done);
        if (n > 0) {
            done += static_cast<unsigned>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EBADF) {  // a handle opened for reading only
            dosSetError(DosErrAccessDenied);
            return -1;
        }
        if (done > 0)
            break;  // what was written is reported; the next write meets the error
        if (dosFailHost(n < 0 ? errno : ENOSPC, true, h->drive) != DosRetry)
            return -1;
    }
    return static_cast<int>(done);
}

long dosSeek(int handle, long offset, int whence)
{
    static const int whences[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    DosCall call(FaultService::Seek, nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    if (dosFaulted(FaultService::Seek, h->name.c_str(), false, h->drive, DosErrAccessDenied))
        return -1;
    if (whence < 0 || whence > 2) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    off_t pos = lseek(h->fd, offset, whences[whence]);
    if (pos < 0) {
        dosFailHost(errno, false, h->drive);
        return -1;
    }
    return static_cast<long>(pos);
}

int dosClose(int handle)
{
    std::string name = nameOfHandle(handle);  // the handle is released before a failure is told
    DosCall call(FaultService::Close, name.c_str(), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    // The handle is released whatever the outcome, as a failed close(2) releases the descriptor.
    bool faulted = dosFaulted(FaultService::Close, h->name.c_str(), true, h->drive, DosErrAccessDenied);
    int fd = h->fd;
    int drive = h->drive;
    if (!h->removeAtClose.empty()) {
        unlink(h->removeAtClose.c_str());
        dosDirectoryChanged(h->removeDir);
    }
    fill(*h, false, 0, 0, std::string());
    if (close(fd) != 0 && errno != EINTR && !faulted) {
        dosFailHost(errno, true, drive);
        return -1;
    }
    return faulted ? -1 : 0;
}

int dosDelete(const char* path)
{
    DosCall call(FaultService::Delete, path);
    DosPath p;
    if (faultThenResolve(FaultService::Delete, path, true, DosErrAccessDenied, p) != 0)
        return -1;
    if (p.leaf.empty() || !p.exists) {
        dosSetError(p.leaf.empty() ? DosErrAccessDenied : DosErrFileNotFound);
        return -1;
    }
    if (S_ISDIR(p.mode) || !(p.mode & S_IWUSR)) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    for (;;) {
        // In the directory as it is now, and only inside the drive.
        int dirFd = dosOpenDirInDrive(p.drive, p.dir);
        int done = dirFd >= 0 ? unlinkat(dirFd, p.hostLeaf.c_str(), 0) : -1;
        int err = errno;
        if (dirFd >= 0)
            close(dirFd);
        if (done == 0)
            break;
        if (dosFailHost(err, true, p.drive) != DosRetry)
            return -1;
    }
    dosDirectoryChanged(p.dir);
    return 0;
}

namespace {

// Renames from (in fromFd) to (in toFd), never over an existing name: 0
// done, 1 the name is taken, -1 failed (errno; also when a directory is -1).
int renamedIn(int fromFd, const std::string& from, int toFd, const std::string& to)
{
    if (fromFd < 0 || toFd < 0)
        return -1;
    if (renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // No RENAME_NOREPLACE on this file system: check, then rename.
    struct stat st;
    if (fstatat(toFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return 1;
    return renameat(fromFd, from.c_str(), toFd, to.c_str()) == 0 ? 0 : -1;
}

}  // namespace

int dosRename(const char* oldName, const char* newName)
{
    DosCall call(FaultService::Rename, oldName);
    std::string name = dosLastComponent(oldName);
    if (dosFaulted(FaultService::Rename, name.c_str(), true, dosCurrentDrive(), DosErrAccessDenied))
        return -1;
    DosPath from, to;
    if (dosResolve(oldName, from) != 0 || dosResolve(newName, to) != 0)
        return -1;
    if (from.drive != to.drive) {
        dosSetError(DosErrNotSameDevice);
        return -1;
    }
    if (from.leaf.empty() || !from.exists) {
        dosSetError(from.leaf.empty() ? DosErrAccessDenied : DosErrFileNotFound);
        return -1;
    }
    // An existing target, found by DOS name (any case, aliases), is refused.
    if (to.leaf.empty() || to.exists) {
        dosSetError(DosErrAccessDenied);
        return -1;
    }
    for (;;) {
        // Both directories as they are now, and only inside the drive.
        int fromFd = dosOpenDirInDrive(from.drive, from.dir);
        int toFd = fromFd >= 0 ? dosOpenDirInDrive(to.drive, to.dir) : -1;
        int result = renamedIn(fromFd, from.hostLeaf, toFd, to.hostLeaf);
        int err = errno;
        for (int fd : {fromFd, toFd})
            if (fd >= 0)
                close(fd);
        if (result == 0)
            break;
        if (result == 1) {
            dosSetError(DosErrAccessDenied);
            return -1;
        }
        if (dosFailHost(err, true, from.drive) != DosRetry)
            return -1;
    }
    dosDirectoryChanged(from.dir);
    dosDirectoryChanged(to.dir);
    return 0;
}

int dosGetFileTime(int handle, uint16_t* time, uint16_t* date)
{
    DosCall call("gettime", nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    struct stat st;
    if (fstat(h->fd, &st) != 0) {
        dosFailHost(errno, false, h->drive);
        return -1;
    }
    dosPackTime(st.st_mtim.tv_sec, &h->readTime, &h->readDate);
    h->readMtime = st.st_mtim;
    h->timeRead = true;
    if (time)
        *time = h->readTime;
    if (date)
        *date = h->readDate;
    return 0;
}

int dosMaySetFileTime(int handle)
{
    Handle* h = handleOf(handle);
    struct stat st;
    if (!h || fstat(h->fd, &st) != 0)
        return 0;
    uid_t me = geteuid();
    return me == 0 || me == st.st_uid ? 1 : 0;
}

int dosSetFileTime(int handle, uint16_t time, uint16_t date)
{
    DosCall call(FaultService::SetTime, nameOfHandle(handle), handle);
    Handle* h = handleOf(handle);
    if (!h)
        return -1;
    if (dosFaulted(FaultService::SetTime, h->name.c_str(), true, h->drive, DosErrAccessDenied))
        return -1;
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    if (h->timeRead && time == h->readTime && date == h->readDate) {
        times[1] = h->readMtime;  // the values read: the exact original timestamp
    } else {
        times[1].tv_sec = static_cast<time_t>(dosUnpackTime(time, date));
        times[1].tv_nsec = 0;
    }
    for (;;) {
        if (futimens(h->fd, times) == 0)
            return 0;
        if (dosFailHost(errno, true, h->drive) != DosRetry)
            return -1;
    }
}
