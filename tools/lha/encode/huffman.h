// Length-limited Huffman codes for the -lh5- block tables.
#pragma once
#include <cstdint>
#include <vector>

namespace lha {

// Optimal code lengths for the symbols of freq (0 for unused symbols) with no
// code longer than maxLen (package-merge). With fewer than two used symbols
// every length is 0: the block format sends such a code as its one symbol.
// maxLen must allow the used symbols: 2^maxLen >= their number.
std::vector<uint8_t> limitedCodeLengths(const std::vector<uint32_t>& freq, int maxLen);

// Canonical codes for the lengths: shorter codes first, symbols in ascending
// order within one length (the order the decoder rebuilds its tables in).
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths);

}  // namespace lha
