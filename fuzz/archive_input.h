// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the archive fuzz targets: each input is read from memory as the
// whole archive, by a fresh walk starting at 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoders/lh5.h"
#include "lzh/lzh.h"
#include "lzh/lzh_header.h"

struct FuzzArchive {
    FuzzArchive(const uint8_t* data, size_t size) : input(data, size) { walk.archiveFile = &input; }
    MemoryArchiveInput input;
    ArchiveWalk walk{};
};

// The image of a one-member level-1 archive of "DOC.JSW" (S = 25 + 7, no
// extended header, original size 4096, checksum set) whose compressed data
// is data.
inline void oneMemberArchive(std::vector<uint8_t>& file, const char* method, const uint8_t* data, size_t size) {
    static const uint8_t header[] = {32, 0, '-', 'l', 'h', '5', '-', 0, 0, 0, 0, 0x00, 0x10, 0, 0,
                                     0, 0, 0, 0, 0x20, 1, 7, 'D', 'O', 'C', '.', 'J', 'S', 'W', 0, 0, 'M', 0, 0};
    file.assign(header, header + sizeof header);
    memcpy(file.data() + 2, method, 5);
    for (int i = 0; i < 4; i++) file[size_t(7 + i)] = uint8_t(uint32_t(size) >> (8 * i));
    file[1] = baseHeaderChecksum(file.data());
    file.insert(file.end(), data, data + size);
}

// Decodes the start of the member the walk stands at (startMemberDecode
// gave 0) and aborts unless it is at most MaxStart bytes, then -1 for good.
constexpr int MaxStart = 399;
inline void drainStart(MemberDecoder& decoder) {
    static uint8_t out[MaxStart + 1];
    if (takeDecoded(decoder, out, MaxStart + 1) > MaxStart) std::abort();
    for (int i = 0; i < 3; i++)
        if (nextDecodedByte(decoder) != -1) std::abort();
}

// Reads the member of such an archive and drains its start.
inline void drainOneMember(MemberDecoder& decoder, FuzzArchive& archive) {
    char name[MemberNameSize];
    if (!readMemberHeader(archive.walk, name) || strcmp(name, "DOC.JSW") != 0) std::abort();
    if (startMemberDecode(decoder, archive.walk) != 0) std::abort();
    drainStart(decoder);
}
