// Where the header walk and the decoder read an archive from: a DOS stream
// (the program) or bytes in memory (fuzzing, tests). Positions are file
// offsets from 0; both sources read forward and seek anywhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos.h"

class ArchiveInput {
public:
    // Up to count bytes into buf; the number read (short at the end or on
    // a read error).
    virtual size_t read(uint8_t* buf, size_t count) = 0;
    // 0 when the next read is at pos (a position past the end reads
    // nothing), -1 when the source cannot seek there.
    virtual int seek(uint32_t pos) = 0;

protected:
    ~ArchiveInput() = default;
};

// An archive opened with dosFopen(..., "rb"); the stream stays the caller's.
class DosArchiveInput final : public ArchiveInput {
public:
    explicit DosArchiveInput(DosFile* file) : file_(file) {}
    size_t read(uint8_t* buf, size_t count) override { return dosFread(buf, 1, count, file_); }
    int seek(uint32_t pos) override { return dosFseek(file_, long(pos), 0); }

private:
    DosFile* file_;
};

// An archive image in memory; the bytes stay the caller's.
class MemoryArchiveInput final : public ArchiveInput {
public:
    MemoryArchiveInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(uint8_t* buf, size_t count) override;
    int seek(uint32_t pos) override {
        pos_ = pos;
        return 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
