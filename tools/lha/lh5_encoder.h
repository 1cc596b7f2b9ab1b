// The -lh5- compressor: LZSS over an 8 KB window, coded in blocks with static
// Huffman tables (literal/length, position, and the code of the code lengths).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace lha {

struct Lh5Options {
    int maxChain = 256;          // match candidates tried per position
    int lazyBelow = 64;          // a match shorter than this waits to see whether the next position has a longer one
    size_t blockCodes = 16384;   // codes per block (the block header counts them in 16 bits)
};

// Receives the compressed bytes in order.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

struct Lh5Result {
    uint64_t packedSize = 0;
    bool complete = false;  // false: stopped because the output passed the limit, or the sink failed
    bool sinkFailed = false;
};

// Compresses data[0..size) into sink. Stops as soon as more than limit bytes
// would have been written (the caller then stores the data instead).
Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options = {});

}  // namespace lha
