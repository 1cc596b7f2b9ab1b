// SPDX-License-Identifier: GPL-3.0-or-later
// The -lh5- compressor: LZSS over an 8 KB window, coded in blocks with static
// Huffman tables (literal/length, position, and the code of the code lengths).
// The parse is the cheapest under the bit costs of the block's own codes,
// found again with each block's code lengths; a block end is placed where an
// estimate of the blocks on either side is least, and kept when their exact
// sizes add up to fewer bits than one block. The input is parsed in segments
// that each start from the window before them alone, so that several threads
// can parse segments side by side and give the same bytes as one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace lha {

struct Lh5Options {
    int maxDepth = 32;          // positions met per search of the match finder (127 at most)
    int niceLength = 64;        // a match this long is taken without looking at the positions it covers
    int passes = 2;             // cheapest parses of each block under its previous parse's code lengths
    bool segmentParse = true;   // block ends chosen on a cheapest parse (else on a lazy one)
    size_t blockCodes = 65535;  // most codes in one block (the block header counts them in 16 bits)
    size_t segment = 1 << 21;   // bytes parsed at once (a block never spans two segments)
    int threads = 1;            // threads that parse segments side by side (the output is the same)
};

// Receives the compressed bytes in order.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

struct Lh5Result {
    uint64_t packedSize = 0;
    bool complete = false;  // false: stopped because the output passed the limit, or the sink failed
    bool sinkFailed = false;
};

// Inputs up to this size get the thorough default options; larger ones a
// shorter search, one parse per block and up to four threads, which keeps
// packing time near linear at a few percent of size.
constexpr size_t kThoroughUpTo = 256 * 1024;
Lh5Options lh5OptionsFor(size_t size);

// Compresses data[0..size) into sink. Stops as soon as more than limit bytes
// would have been written (the caller then stores the data instead).
Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options);
// With lh5OptionsFor(size).
Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit);

// Data not held whole, shown a segment at a time: window(from, to) is asked
// by the thread that parses the segment [from, to), before it does (with
// options.threads > 1, by several threads at once), and returns p with p[i]
// the byte at position i for every i in [from - kMaxDistance, to +
// kMaxMatch) that lies in the data (no other byte is read), valid until that
// thread asks again or the encoding ends; or nullptr, which stops the
// encoding (complete false).
using DataWindow = std::function<const uint8_t*(size_t from, size_t to)>;
Lh5Result encodeLh5(size_t size, const DataWindow& window, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options);

}  // namespace lha
