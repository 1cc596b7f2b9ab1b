// SPDX-License-Identifier: GPL-3.0-or-later
// Writes and symbolic links: a file is written only where it lies inside
// its drive's root, and through a link only onto a file of the link's own
// DOS extension (a document of the same kind). What is checked is the file
// actually opened (its descriptor), so no link swapped in meanwhile counts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_internal.h"

namespace {

std::string extensionOf(const std::string& dosName)
{
    size_t dot = dosName.rfind('.');
    return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

// The DOS extension a host file name gets (upper case, at most 3 bytes).
std::string hostExtension(const std::string& hostPath)
{
    size_t slash = hostPath.rfind('/');
    std::string base, ext;
    dosAliasStem(slash == std::string::npos ? hostPath : hostPath.substr(slash + 1), base, ext);
    return ext;
}

// Canonical host path of an open descriptor; empty when the system cannot tell.
std::string pathOfFd(int fd)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n <= 0 || buf[0] != '/')
        return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

bool insideDrive(int drive, const std::string& realPath)
{
    const DosDrive* d = dosDrive(drive);
    return d && !realPath.empty() && dosRootHolds(d->root, realPath);
}

// The canonical path of what fd (opened as hostPath) is: through /proc,
// else realpath of the name (the fallback where /proc is not mounted).
std::string realPathOf(int fd, const std::string& hostPath)
{
    std::string real = pathOfFd(fd);
    if (!real.empty())
        return real;
    char buf[PATH_MAX];
    return realpath(hostPath.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

int dosOpenDirInDrive(int drive, const std::string& hostDir)
{
    int dirFd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    if (!insideDrive(drive, realPathOf(dirFd, hostDir))) {
        close(dirFd);
        errno = EACCES;
        return -1;
    }
    return dirFd;
}

bool dosLinkTargetWritable(int drive, const std::string& realTarget, const std::string& linkDos)
{
    std::string ext = extensionOf(linkDos);
    return insideDrive(drive, realTarget) && !ext.empty() && hostExtension(realTarget) == ext;
}

int dosOpenForWriting(const DosPath& p, int flags)
{
    int dirFd = dosOpenDirInDrive(p.drive, p.dir);
    if (dirFd < 0)
        return -1;
    struct stat st;
    bool link = fstatat(dirFd, p.hostLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    if (!link || (flags & O_NOFOLLOW)) {
        // Not a link now, and none may be swapped in before the open.
        int fd = openat(dirFd, p.hostLeaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
        int err = errno;
        close(dirFd);
        errno = (fd < 0 && err == ELOOP) ? EACCES : err;
        return fd;
    }
    // Through the link: nothing is created or cut before its target is known.
    int fd = openat(dirFd, p.hostLeaf.c_str(), (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_CLOEXEC);
    int err = errno;
    close(dirFd);
    if (fd < 0) {
        errno = err;
        return -1;
    }
    std::string real = realPathOf(fd, dosHostPathOf(p));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !dosLinkTargetWritable(p.drive, real, p.leaf)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
        err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}
