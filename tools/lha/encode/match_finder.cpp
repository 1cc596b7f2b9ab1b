#include "encode/match_finder.h"

#include <cstring>

namespace lha {

MatchFinder::MatchFinder(const uint8_t* data, size_t size, int maxChain)
    : data_(data), size_(size), maxChain_(maxChain), head_(size_t{1} << kHashBits, 0), prev_(kRing, 0) {}

uint32_t MatchFinder::hashAt(size_t pos) const {
    uint32_t v = static_cast<uint32_t>(data_[pos]) | static_cast<uint32_t>(data_[pos + 1]) << 8 |
                 static_cast<uint32_t>(data_[pos + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::insert(size_t pos) {
    if (pos + kMinMatch > size_) return;
    uint32_t h = hashAt(pos);
    prev_[pos % kRing] = head_[h];
    head_[h] = static_cast<uint32_t>(pos + 1);
}

static size_t commonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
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

int MatchFinder::findAll(size_t pos, Match* out) const {
    if (pos + kMinMatch > size_) return 0;
    return chainMatches(pos, head_[hashAt(pos)], out);
}

int MatchFinder::findAllAndInsert(size_t pos, Match* out) {
    if (pos + kMinMatch > size_) return 0;
    uint32_t h = hashAt(pos);
    int n = chainMatches(pos, head_[h], out);
    prev_[pos % kRing] = head_[h];
    head_[h] = static_cast<uint32_t>(pos + 1);
    return n;
}

int MatchFinder::chainMatches(size_t pos, uint32_t entry, Match* out) const {
    size_t limit = size_ - pos;
    if (limit > kMaxMatch) limit = kMaxMatch;
    const uint8_t* cur = data_ + pos;
    size_t bestLen = kMinMatch - 1;
    int chain = maxChain_;
    int n = 0;
    size_t last = pos;  // chains run strictly backwards; a stale ring slot ends them
    while (entry && chain-- > 0) {
        size_t cand = entry - 1;
        if (cand >= last || pos - cand > kMaxDistance) break;
        last = cand;
        const uint8_t* c = data_ + cand;
        if (c[bestLen] == cur[bestLen] && c[0] == cur[0]) {
            size_t len = commonLength(c, cur, limit);
            if (len > bestLen) {
                bestLen = len;
                out[n++] = {static_cast<uint16_t>(len), static_cast<uint16_t>(pos - cand)};
                if (len == limit) break;
            }
        }
        entry = prev_[cand % kRing];
    }
    return n;
}

}  // namespace lha
