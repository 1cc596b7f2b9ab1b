// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/match_finder.h"

#include <algorithm>
#include <cstring>

namespace lha {

MatchFinder::MatchFinder(const uint8_t* data, size_t size, int maxDepth, int niceLength)
    : data_(data),
      size_(size),
      maxDepth_(maxDepth),
      niceLength_(std::clamp(niceLength, kMinMatch, kMaxMatch)),
      head_(size_t{1} << kHashBits, 0),
      child_(2 * kRing, 0) {}

void MatchFinder::restart() { std::fill(head_.begin(), head_.end(), 0); }

uint32_t MatchFinder::hashAt(size_t pos) const {
    uint32_t v = static_cast<uint32_t>(data_[pos]) | static_cast<uint32_t>(data_[pos + 1]) << 8 |
                 static_cast<uint32_t>(data_[pos + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

[[gnu::always_inline]] static inline size_t commonLength(const uint8_t* a, const uint8_t* b, size_t n,
                                                         size_t limit) {
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (uint64_t d = x ^ y) return n + static_cast<size_t>(__builtin_ctzll(d) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// The walk from the root down the path of pos's continuation. Every
// position on it is older than the one before; the bytes shared with the
// nearest smaller and greater continuations met so far (lenLess, lenGreater)
// are shared with everything below, so each comparison starts past the
// lesser of the two. With Update the positions met are hung, in order, under
// pos's two children (less and greater): pos becomes the root.
template <bool Update, bool Record>
int MatchFinder::walk(size_t pos, uint32_t entry, Match* out, uint32_t* less, uint32_t* greater) const {
    const size_t limit = std::min<size_t>(size_ - pos, kMaxMatch);
    const size_t treeLimit = std::min<size_t>(limit, static_cast<size_t>(niceLength_));
    const uint8_t* cur = data_ + pos;
    size_t lenLess = 0, lenGreater = 0;
    size_t best = kMinMatch - 1;
    int n = 0;
    for (int depth = maxDepth_;; --depth) {
        size_t cand = entry - 1;
        if (entry == 0 || pos - cand > kMaxDistance || depth <= 0) {
            if constexpr (Update) *less = *greater = 0;
            return n;
        }
        const uint32_t* pair = child_.data() + 2 * (cand % kRing);
        const uint8_t* c = data_ + cand;
        size_t len = std::min(lenLess, lenGreater);
        len = commonLength(c, cur, len, treeLimit);
        if (Record && len > best) {
            best = len;
            size_t whole = len == treeLimit ? commonLength(c, cur, len, limit) : len;
            out[n++] = {static_cast<uint16_t>(whole), static_cast<uint16_t>(pos - cand)};
        }
        if (len == treeLimit) {
            // The same continuation as far as the tree looks: pos takes its place.
            if constexpr (Update) {
                *less = pair[0];
                *greater = pair[1];
            }
            return n;
        }
        // Which way the walk goes is as good as random: no branch on it.
        bool smaller = c[len] < cur[len];
        if constexpr (Update) *(smaller ? less : greater) = entry;
        uint32_t* next = const_cast<uint32_t*>(pair) + smaller;
        less = smaller ? next : less;
        greater = smaller ? greater : next;
        lenLess = smaller ? len : lenLess;
        lenGreater = smaller ? lenGreater : len;
        entry = *next;
    }
}

int MatchFinder::findAll(size_t pos, Match* out) const {
    if (pos + kMinMatch > size_) return 0;
    return walk<false, true>(pos, head_[hashAt(pos)], out, nullptr, nullptr);
}

template <bool Record>
int MatchFinder::insertAt(size_t pos, Match* out) {
    if (pos + kMinMatch > size_) return 0;
    uint32_t h = hashAt(pos);
    uint32_t root = head_[h];
    head_[h] = static_cast<uint32_t>(pos + 1);
    uint32_t* pair = child_.data() + 2 * (pos % kRing);
    return walk<true, Record>(pos, root, out, pair, pair + 1);
}

int MatchFinder::findAllAndInsert(size_t pos, Match* out) { return insertAt<true>(pos, out); }

void MatchFinder::insert(size_t pos) { insertAt<false>(pos, nullptr); }

}  // namespace lha
