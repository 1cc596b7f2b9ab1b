// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of one host file descriptor: it closes the descriptor when it
// goes, and it moves but never copies. C and POSIX only.
#pragma once
#include <cerrno>
#include <unistd.h>

class UniqueFd {
public:
    UniqueFd() = default;
    // Owns fd (-1: nothing).
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    // The descriptor, still owned; -1 when none is.
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // The descriptor, no longer owned (-1 when none was): the caller closes it.
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Closes the descriptor owned (errno kept as it was: an error of a
    // descriptor only read is of no use) and owns fd instead.
    void reset(int fd = -1)
    {
        if (fd_ >= 0 && fd_ != fd) {
            int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

    // Closes the descriptor now, for a file written, whose last error may
    // come only with the close: false with errno set when close(2) fails,
    // or when nothing was owned (EBADF). Nothing is owned afterwards.
    bool close()
    {
        int fd = release();
        if (fd < 0) {
            errno = EBADF;
            return false;
        }
        return ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};
