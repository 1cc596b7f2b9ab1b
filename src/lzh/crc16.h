// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-16 of LZH members: polynomial 8005h bit-reflected (A001h), starting at 0.
#pragma once
#include <cstddef>
#include <cstdint>

// The CRC after n more bytes from p.
uint16_t crc16Update(uint16_t crc, const uint8_t* p, size_t n);
inline uint16_t crc16(const uint8_t* p, size_t n) { return crc16Update(0, p, n); }
// The CRC of A followed by B from crc16(A), crc16(B) and B's length (so that
// parts read apart, out of order, give the CRC of the whole).
uint16_t crc16Combine(uint16_t first, uint16_t second, uint64_t secondLength);
