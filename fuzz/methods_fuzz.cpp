// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the decoders of the older methods (-lh1-, -lzs-, -lz5-,
// -pm1-, -pm2-, and the stored -lz4-, -pm0-) fed from a member's data. The
// first input byte picks the method, the rest is the compressed data of
// one level-1 member; the decoder must give at most 399 bytes, then -1
// for good, whatever the bits.
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemberDecoder decoder;
    static const char* const methods[] = {"-lh1-", "-lzs-", "-lz5-", "-pm1-", "-pm2-", "-lz4-", "-pm0-"};
    if (size == 0) return 0;
    static std::vector<uint8_t> file;
    oneMemberArchive(file, methods[data[0] % 7], data + 1, size - 1);
    FuzzArchive archive(file.data(), file.size());
    drainOneMember(decoder, archive);
    return 0;
}
