// SPDX-License-Identifier: GPL-3.0-or-later
#include "lzh/lzh_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Finds an archive's length and copies out its bytes, for a DOS stream, an image in memory and a
// host descriptor. The stream is measured by seeking to its end and back, and only a success is
// remembered. The descriptor source serves small reads from a window of the file that fill() loads
// at pos_. A pread that comes back short sets end_, and from then on reading and length() go by
// it.
uint64_t DosArchiveInput::length() {
    if (length_ != UnknownLength) return length_;
    long here = dosFtell(file_);
    if (here < 0 || dosFseek(file_, 0, 2) != 0) return UnknownLength;
    long end = dosFtell(file_);
    if (dosFseek(file_, here, 0) != 0 || end < 0) return UnknownLength;
    return length_ = uint64_t(end);
}

size_t MemoryArchiveInput::read(uint8_t* buf, size_t count) {
    // A seek may have put pos_ past the end; testing first keeps the subtraction from wrapping.
    size_t n = pos_ < size_ ? size_t(size_ - pos_) : 0;
    if (n > count) n = count;
    if (n) memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return n;
}

size_t FdArchiveInput::read(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        bool inBuffer = pos_ >= start_ && pos_ < start_ + len_;
        if (!inBuffer && count - done >= BufferSize) {
            // A long read goes straight to the caller's bytes.
            if (pos_ >= end_) break;
            ssize_t n = pread(fd_, out + done, count - done, static_cast<off_t>(pos_));
            if (n < 0) error_ = errno;
            if (n <= 0) break;
            if (size_t(n) < count - done) end_ = pos_ + size_t(n);
            pos_ += size_t(n);
            done += size_t(n);
            continue;
        }
        if (!inBuffer && !fill()) break;
        // Copies only to the buffer's end. With 8192 bytes held from 0, 500 wanted at 8000 give
        // 192 here, and the next round refills at 8192 for the other 308.
        size_t n = std::min(count - done, size_t(start_ + len_ - pos_));
        memcpy(out + done, buf_ + (pos_ - start_), n);
        pos_ += n;
        done += n;
    }
    return done;
}

bool FdArchiveInput::fill() {
    // A short read found the end: nothing lies past it.
    if (pos_ >= end_) return false;
    ssize_t n = pread(fd_, buf_, sizeof buf_, static_cast<off_t>(pos_));
    if (n < 0) error_ = errno;
    if (n <= 0) return false;
    start_ = pos_;
    len_ = size_t(n);
    if (len_ < sizeof buf_) end_ = start_ + len_;
    return true;
}

uint64_t FdArchiveInput::length() {
    // A short read found the end: no fstat is needed.
    if (end_ != UnknownLength) return end_;
    if (length_ != UnknownLength) return length_;
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        error_ = errno;
        return UnknownLength;
    }
    return length_ = uint64_t(st.st_size);
}
