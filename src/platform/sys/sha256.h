// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 (FIPS 180-4) of a byte stream, fed in pieces: the digest by which
// an agreed settings file is remembered.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha256 {
    uint32_t state[8];
    uint64_t length;        // bytes fed so far
    uint8_t block[64];      // bytes of the block in progress
};

void sha256Start(Sha256& s);
void sha256Add(Sha256& s, const void* data, size_t size);
// The digest as 64 lower-case hex digits and a NUL (out holds 65 bytes).
void sha256Finish(Sha256& s, char* out);
