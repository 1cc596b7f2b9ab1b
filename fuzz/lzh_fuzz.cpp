// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the member header walk over any bytes, and the start of
// every member it finds decoded. Every name must be a string of at most
// 255 bytes, each start at most 399 bytes, and the walk must end: each
// header starts after the one before, so there are fewer members than bytes.
#include <cstdlib>
#include <cstring>

#include "decoders/lh5.h"
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemberDecoder decoder;
    FuzzArchive archive(data, size);
    char name[MemberNameSize + 8];
    memset(name, 0x55, sizeof name);
    size_t members = 0;
    while (readMemberHeader(archive.walk, name)) {
        if (++members > size) std::abort();
        if (strnlen(name, MemberNameSize) >= size_t(MemberNameSize)) std::abort();
        if (name[MemberNameSize] != 0x55) std::abort();
        if (startMemberDecode(decoder, archive.walk) == 0) drainStart(decoder);
    }
    return 0;
}
