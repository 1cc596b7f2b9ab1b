// SPDX-License-Identifier: GPL-3.0-or-later
// Varints of the index's blobs: seven bits a byte, lowest first, the top
// bit set on every byte but the last.
#pragma once
#include <cstdint>
#include <string>

inline void putVarint(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out += static_cast<char>(v | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// The varint at p (p moves past it), before end; false when it runs past
// end or holds more than 64 bits.
inline bool getVarint(const unsigned char*& p, const unsigned char* end, uint64_t& v)
{
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            return false;
        unsigned char b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return shift < 63 || b <= 1;
    }
    return false;
}
