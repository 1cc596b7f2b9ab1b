// SPDX-License-Identifier: GPL-3.0-or-later
/* LD_PRELOAD shim for the -j benchmark: every open, openat and pread of a
 * file below SLOW_IO_DIR waits SLOW_IO_US microseconds first, as on a file
 * system with that much latency per request (a network share). An openat
 * of a relative name is below it when its folder's descriptor is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static useconds_t delay(void)
{
    const char* us = getenv("SLOW_IO_US");
    return us ? (useconds_t)atoi(us) : 0;
}

int open(const char* path, int flags, ...)
{
    static int (*real)(const char*, int, ...);
    if (!real)
        real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    const char* dir = getenv("SLOW_IO_DIR");
    if (dir && strncmp(path, dir, strlen(dir)) == 0)
        usleep(delay());
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & O_CREAT) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return real(path, flags, mode);
}

static int below(int dirFd, const char* path)
{
    const char* dir = getenv("SLOW_IO_DIR");
    if (!dir)
        return 0;
    if (path[0] == '/' || dirFd == AT_FDCWD)
        return strncmp(path, dir, strlen(dir)) == 0;
    char link[64], real[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    ssize_t n = readlink(link, real, sizeof real - 1);
    if (n < 0)
        return 0;
    real[n] = 0;
    return strncmp(real, dir, strlen(dir)) == 0;
}

int openat(int dirFd, const char* path, int flags, ...)
{
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    if (below(dirFd, path))
        usleep(delay());
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & O_CREAT) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return real(dirFd, path, flags, mode);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset)
{
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real)
        real = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    usleep(delay());
    return real(fd, buf, count, offset);
}
