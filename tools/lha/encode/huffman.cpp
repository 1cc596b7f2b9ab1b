// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/huffman.h"

#include <algorithm>

namespace lha {

namespace {

// Scratch arrays kept from one call to the next (a block's tables are built
// thousands of times a second; none of them allocates once these have grown).
struct Scratch {
    std::vector<uint32_t> used, spare;   // symbols, then sorted by frequency
    std::vector<uint64_t> weight;        // leaves, then merged nodes
    std::vector<int32_t> parent;
    std::vector<uint8_t> depth;
    std::vector<uint64_t> leafWeight, list, merged;  // of package-merge
    std::vector<uint8_t> isLeaf;
    std::vector<int32_t> runs;

    void fit(size_t n) {
        if (used.size() >= n) return;
        used.resize(n);
        spare.resize(n);
        weight.resize(2 * n);
        parent.resize(2 * n);
        depth.resize(2 * n);
    }
};

thread_local Scratch scratch;

// The used symbols of freq in ascending order of frequency, equal ones in
// symbol order: a stable radix sort on the frequency, a byte a pass, as many
// passes as the largest frequency has bytes. Returns their number.
size_t usedByFrequency(const uint32_t* freq, size_t n, Scratch& w) {
    w.fit(n);
    uint32_t* a = w.used.data();
    uint32_t* b = w.spare.data();
    size_t m = 0;
    uint32_t largest = 0;
    for (size_t s = 0; s < n; ++s) {
        if (freq[s]) {
            a[m++] = static_cast<uint32_t>(s);
            largest = std::max(largest, freq[s]);
        }
    }
    if (m < 2) return m;
    for (int shift = 0; shift < 32 && (largest >> shift) != 0; shift += 8) {
        uint32_t count[257] = {};
        for (size_t i = 0; i < m; ++i) ++count[((freq[a[i]] >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
        for (size_t i = 0; i < m; ++i) b[count[(freq[a[i]] >> shift) & 0xFF]++] = a[i];
        std::swap(a, b);
    }
    if (a != w.used.data()) std::copy(a, a + m, w.used.data());
    return m;
}

// Huffman code lengths without a limit, for the m symbols of w.used (sorted
// by ascending frequency) by two queues: leaves in order, and the merged
// nodes, which come out in order too. Returns the longest length.
int plainHuffmanLengths(const uint32_t* freq, size_t m, Scratch& w, uint8_t* lengths) {
    const uint32_t* used = w.used.data();
    uint64_t* weight = w.weight.data();
    int32_t* parent = w.parent.data();
    uint8_t* depth = w.depth.data();
    for (size_t i = 0; i < m; ++i) weight[i] = freq[used[i]];
    size_t leaf = 0, node = m, made = m;
    auto smallest = [&]() {
        if (leaf < m && (node >= made || weight[leaf] <= weight[node])) return leaf++;
        return node++;
    };
    for (; made < 2 * m - 1; ++made) {
        size_t a = smallest(), b = smallest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<int32_t>(made);
    }
    // Depths from the root down: a parent always comes after its children.
    int longest = 0;
    depth[2 * m - 2] = 0;
    for (size_t i = 2 * m - 2; i-- > 0;) {
        depth[i] = static_cast<uint8_t>(std::min(depth[parent[i]] + 1, 255));
        if (i < m) {
            lengths[used[i]] = depth[i];
            longest = std::max<int>(longest, depth[i]);
        }
    }
    return longest;
}

// Package-merge. Each list after the first is the symbols merged with the
// packages of two neighbours of the list before it (a symbol first between
// equals); the first 2m-2 items of the last list, each package taken apart
// into the items it was made of, give each symbol's length as the number of
// times it occurs in them. The symbols among the first k items of a list are
// always the k' rarest ones, and its packages among them the first ones, made
// of the first 2 x (k - k') items of the list before: so only whether each
// item of a list is a symbol is kept, and the lengths are counted back from
// the last list.
void packageMerge(const uint32_t* freq, size_t m, int maxLen, Scratch& w, uint8_t* lengths) {
    w.leafWeight.resize(m);
    for (size_t i = 0; i < m; ++i) w.leafWeight[i] = freq[w.used[i]];
    w.isLeaf.resize(static_cast<size_t>(maxLen) * 2 * m);
    w.list.assign(w.leafWeight.begin(), w.leafWeight.end());
    for (int level = 1; level < maxLen; ++level) {
        w.merged.clear();
        uint8_t* leafFlags = w.isLeaf.data() + static_cast<size_t>(level) * 2 * m;
        size_t packages = w.list.size() / 2;
        size_t l = 0, p = 0;
        while (l < m || p < packages) {
            uint64_t pw = p < packages ? w.list[2 * p] + w.list[2 * p + 1] : 0;
            bool package = p < packages && (l >= m || pw < w.leafWeight[l]);
            leafFlags[w.merged.size()] = !package;
            w.merged.push_back(package ? pw : w.leafWeight[l]);
            package ? ++p : ++l;
        }
        w.list.swap(w.merged);
    }
    // lengths of the symbols in frequency order, as a running count: +1 from
    // the first symbol, -1 past the last one taken at a level.
    w.runs.assign(m + 1, 0);
    size_t k = 2 * m - 2;
    for (int level = maxLen - 1; level >= 1 && k > 0; --level) {
        const uint8_t* leafFlags = w.isLeaf.data() + static_cast<size_t>(level) * 2 * m;
        size_t leaves = 0;
        for (size_t i = 0; i < k; ++i) leaves += leafFlags[i];
        ++w.runs[0];
        --w.runs[leaves];
        k = 2 * (k - leaves);
    }
    ++w.runs[0];
    --w.runs[std::min(k, m)];
    int32_t length = 0;
    for (size_t i = 0; i < m; ++i) {
        length += w.runs[i];
        lengths[w.used[i]] = static_cast<uint8_t>(length);
    }
}

}  // namespace

uint64_t limitedCodeLengths(const uint32_t* freq, size_t n, int maxLen, uint8_t* lengths) {
    std::fill(lengths, lengths + n, 0);
    Scratch& w = scratch;
    size_t m = usedByFrequency(freq, n, w);
    if (m < 2) return 0;
    if (plainHuffmanLengths(freq, m, w, lengths) > maxLen) {
        std::fill(lengths, lengths + n, 0);
        packageMerge(freq, m, maxLen, w, lengths);
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < m; ++i) bits += uint64_t{freq[w.used[i]]} * lengths[w.used[i]];
    return bits;
}

std::vector<uint8_t> limitedCodeLengths(const std::vector<uint32_t>& freq, int maxLen) {
    std::vector<uint8_t> lengths(freq.size(), 0);
    limitedCodeLengths(freq.data(), freq.size(), maxLen, lengths.data());
    return lengths;
}

void canonicalCodes(const uint8_t* lengths, size_t n, uint16_t* codes) {
    unsigned count[17] = {};
    for (size_t s = 0; s < n; ++s) ++count[lengths[s]];
    count[0] = 0;
    uint32_t next[18] = {};
    uint32_t code = 0;
    for (int l = 1; l <= 16; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    for (size_t s = 0; s < n; ++s) codes[s] = lengths[s] ? static_cast<uint16_t>(next[lengths[s]]++) : 0;
}

std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
    std::vector<uint16_t> codes(lengths.size(), 0);
    canonicalCodes(lengths.data(), lengths.size(), codes.data());
    return codes;
}

}  // namespace lha
