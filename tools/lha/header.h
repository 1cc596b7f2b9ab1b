// SPDX-License-Identifier: GPL-3.0-or-later
// LZH members as the archiver's commands use them: an archive file walked
// by the one header reader (lzh/lzh.h), stored paths as components, and the
// level-1 header the archiver writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "lzh/lzh.h"
#include "platform/sys/unique_fd.h"

namespace lha {

// MS-DOS packed date (high 16 bits) and time (low 16 bits); ordered as numbers.
using DosStamp = uint32_t;
// Local time, through the machine's conversion (before 1980: 1980-01-01 00:00).
DosStamp dosStampFromUnix(time_t t);
time_t unixFromDosStamp(DosStamp s);

struct NewMember {
    const char* method;          // "-lh5-" or "-lh0-"
    uint64_t packedSize;         // compressed data only
    uint64_t originalSize;
    DosStamp stamp;
    uint8_t attribute;
    std::vector<std::string> path;  // Shift-JIS components, the file name last
    uint16_t crc;
};
// The level-1 header of m: file name in the base header, any directory in an
// extended header (0xFF between components). Empty when it does not fit the
// format (a name of more than 230 bytes, sizes of 4 GB or more).
std::vector<uint8_t> level1Header(const NewMember& m);

// The stored components of a member's path (MemberHeader::path: bytes as
// stored), the file name last; a leading separator gives none of its own.
std::vector<std::string> storedComponents(const char* path);
// Whether the path was stored with a leading separator or a drive ("C:").
bool storedAbsolute(const char* path);
// The member's stamp as DOS packed local time (from its Unix time where it
// has one), and the time its file gets.
inline DosStamp stampOf(const MemberHeader& h) { return DosStamp{h.date} << 16 | h.time; }
time_t mtimeOf(const MemberHeader& h);

// An archive file read member by member.
class ArchiveFile {
public:
    // Opens path; false with errno set when it cannot.
    bool open(const std::string& path);
    // The next member (walk().member), or nullptr where the walk ends.
    const MemberHeader* next();
    const ArchiveWalk& walk() const { return *walk_; }
    ArchiveInput& input() { return *input_; }
    // Why the walk ended before the end of the archive, "" when it reached
    // it: a damaged header and where, a member cut short, a read that failed.
    std::string damage() const;

private:
    UniqueFd fd_;
    std::unique_ptr<FdArchiveInput> input_;
    std::unique_ptr<ArchiveWalk> walk_;
};

}  // namespace lha
