// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the -lh5- decoder fed from a member's data. The input is the
// compressed data of one level-1 member; the decoder must give at most 399
// bytes, then -1 for good, whatever the bits.
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemberDecoder decoder;
    static std::vector<uint8_t> file;
    oneMemberArchive(file, "-lh5-", data, size);
    FuzzArchive archive(file.data(), file.size());
    drainOneMember(decoder, archive);
    return 0;
}
