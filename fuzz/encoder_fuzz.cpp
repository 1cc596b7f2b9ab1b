// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the bundled archiver's -lh5- encoder, round trip. The input
// (its first byte picks the encoder's effort) is compressed, then decoded
// whole by liblhasa and from the start by the view's decoder; both must give
// the input's bytes back, and the view's at most 399 of them.
#include <lha_decoder.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoders/lh5.h"
#include "archive_input.h"
#include "encode/lh5_encoder.h"

namespace {

struct Source {
    const std::vector<uint8_t>* data;
    size_t pos;
};

size_t readPacked(void* buf, size_t len, void* user)
{
    Source* s = static_cast<Source*>(user);
    size_t n = std::min(len, s->data->size() - s->pos);
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    return n;
}

// A level-1 member "DOC.JSW" holding packed, for the view's decoder.
std::vector<uint8_t> memberOf(const std::vector<uint8_t>& packed, size_t original)
{
    std::vector<uint8_t> file = {32, 0, '-', 'l', 'h', '5', '-', 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0x20, 1, 7, 'D', 'O', 'C', '.', 'J', 'S', 'W', 0, 0, 'M', 0, 0};
    for (int i = 0; i < 4; i++) {
        file[size_t(7 + i)] = uint8_t(uint32_t(packed.size()) >> (8 * i));
        file[size_t(11 + i)] = uint8_t(uint32_t(original) >> (8 * i));
    }
    file[1] = baseHeaderChecksum(file.data());
    file.insert(file.end(), packed.begin(), packed.end());
    file.push_back(0);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    lha::Lh5Options options;
    options.maxDepth = 1 + data[0] % 64;
    options.segmentParse = (data[0] & 0x40) == 0;
    options.blockCodes = data[0] & 0x80 ? 64 : 16384;
    const uint8_t* input = data + 1;
    size_t length = size - 1;
    if (length == 0)
        return 0;

    std::vector<uint8_t> packed;
    lha::Lh5Result r = lha::encodeLh5(
        input, length, [&](const uint8_t* p, size_t n) { packed.insert(packed.end(), p, p + n); return true; },
        UINT64_MAX, options);
    if (!r.complete || r.packedSize != packed.size())
        std::abort();

    Source src{&packed, 0};
    char method[] = "-lh5-";
    LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(method), readPacked, &src, length);
    std::vector<uint8_t> out(length + 1);
    size_t got = 0;
    while (got < length) {
        size_t n = lha_decoder_read(decoder, out.data() + got, out.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    lha_decoder_free(decoder);
    if (got != length || std::memcmp(out.data(), input, length) != 0)
        std::abort();

    static MemberDecoder view;
    std::vector<uint8_t> file = memberOf(packed, length);
    FuzzArchive archive(file.data(), file.size());
    char name[MemberNameSize];
    if (!readMemberHeader(archive.walk, name) || startMemberDecode(view, archive.walk) != 0)
        std::abort();
    size_t n = 0;
    for (int b; (b = nextDecodedByte(view)) >= 0; ++n)
        if (n >= length || n >= 399 || b != input[n])
            std::abort();
    if (n < std::min<size_t>(length, 144))
        std::abort();
    return 0;
}
