// SPDX-License-Identifier: GPL-3.0-or-later
// The method identifiers of the older decoders (see methods.h).
#include <cstring>

#include "decoders/methods.h"

namespace {

// Finds the start decoder for a member's five-byte method identifier in a constant table; stored
// methods have no entry there and are tested separately.
struct Method {
    // Five characters and a terminating zero, which the comparison leaves out.
    char id[6];
    StartDecoder decode;
    bool zeroPastEnd;
};
constexpr Method Methods[] = {
    {"-lh1-", decodeLh1Start, false}, {"-lzs-", decodeLzsStart, false}, {"-lz5-", decodeLz5Start, false},
    {"-pm1-", decodePm1Start, true},  {"-pm2-", decodePm2Start, false},
};

}  // namespace

StartDecoder startDecoderFor(const uint8_t* method, bool* zeroPastEnd) {
    for (const Method& m : Methods)
        if (memcmp(method, m.id, 5) == 0) {
            *zeroPastEnd = m.zeroPastEnd;
            return m.decode;
        }
    // *zeroPastEnd is untouched here, so the caller must give it a value first.
    return nullptr;
}

bool isStoredMethod(const uint8_t* method) {
    return memcmp(method, "-lh0-", 5) == 0 || memcmp(method, "-lz4-", 5) == 0 || memcmp(method, "-pm0-", 5) == 0;
}
