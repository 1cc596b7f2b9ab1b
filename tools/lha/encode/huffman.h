// SPDX-License-Identifier: GPL-3.0-or-later
// Length-limited Huffman codes for the -lh5- block tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha {

// Optimal code lengths for the symbols of freq (0 for unused symbols) with no
// code longer than maxLen (package-merge). With fewer than two used symbols
// every length is 0: the block format sends such a code as its one symbol.
// maxLen must allow the used symbols: 2^maxLen >= their number. Among codes
// of equal cost the lengths are always the same ones: the symbols ordered by
// frequency, then by symbol, and a symbol merged before a package of equal
// weight.
std::vector<uint8_t> limitedCodeLengths(const std::vector<uint32_t>& freq, int maxLen);
// The same into lengths[0, n) for freq[0, n); returns the sum of freq[s] x
// lengths[s], the bits of the coded symbols.
uint64_t limitedCodeLengths(const uint32_t* freq, size_t n, int maxLen, uint8_t* lengths);

// Canonical codes for the lengths: shorter codes first, symbols in ascending
// order within one length (the order the decoder rebuilds its tables in).
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths);
void canonicalCodes(const uint8_t* lengths, size_t n, uint16_t* codes);

}  // namespace lha
