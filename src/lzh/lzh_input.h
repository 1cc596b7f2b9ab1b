// SPDX-License-Identifier: GPL-3.0-or-later
// Where the header walk and the decoders read an archive from: a DOS stream
// (the program), a host descriptor (--list, the bundled archiver) or bytes
// in memory (fuzzing, tests). Positions are file offsets from 0; every
// source reads forward and seeks anywhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos.h"

constexpr uint64_t UnknownLength = UINT64_MAX;

class ArchiveInput {
public:
    // Up to count bytes into buf; the number read (short at the end or on
    // a read error).
    virtual size_t read(uint8_t* buf, size_t count) = 0;
    // 0 when the next read is at pos (a position past the end reads
    // nothing), -1 when the source cannot seek there.
    virtual int seek(uint64_t pos) = 0;
    // The archive's length in bytes, UnknownLength when it cannot be told.
    // The position of the next read stays where it was.
    virtual uint64_t length() = 0;

protected:
    ~ArchiveInput() = default;
};

// An archive opened with dosFopen(..., "rb"); the stream stays the caller's.
class DosArchiveInput final : public ArchiveInput {
public:
    explicit DosArchiveInput(DosFile* file) : file_(file) {}
    size_t read(uint8_t* buf, size_t count) override { return dosFread(buf, 1, count, file_); }
    int seek(uint64_t pos) override { return dosFseek(file_, long(pos), 0); }
    uint64_t length() override;

private:
    DosFile* file_;
    uint64_t length_ = UnknownLength;
};

// An archive image in memory; the bytes stay the caller's.
class MemoryArchiveInput final : public ArchiveInput {
public:
    MemoryArchiveInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(uint8_t* buf, size_t count) override;
    int seek(uint64_t pos) override {
        pos_ = pos;
        return 0;
    }
    uint64_t length() override { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t pos_ = 0;
};

// An archive read through pread on a host descriptor (the caller's), 8 KB
// at a time, so that the walk's seeks inside one buffer cost no system
// call. error() is the errno of a read or fstat that failed, else 0.
class FdArchiveInput final : public ArchiveInput {
public:
    explicit FdArchiveInput(int fd) : fd_(fd) {}
    size_t read(uint8_t* out, size_t count) override;
    int seek(uint64_t pos) override {
        pos_ = pos;
        return 0;
    }
    // Told by a short read, else asked of fstat once.
    uint64_t length() override;
    int error() const { return error_; }
    // Reads that go past the buffer's size take the descriptor directly.
    static constexpr size_t BufferSize = 8192;

private:
    bool fill();

    int fd_;
    int error_ = 0;
    uint64_t pos_ = 0;
    uint64_t start_ = 0;
    uint64_t end_ = UnknownLength;     // the file's end, once a short read told it
    uint64_t length_ = UnknownLength;  // its length, once fstat told it
    size_t len_ = 0;
    uint8_t buf_[BufferSize];
};
