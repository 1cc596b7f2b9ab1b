// SPDX-License-Identifier: GPL-3.0-or-later
// Match finder over the 8 KB window of -lh5-: a binary search tree of the
// window's positions for each hash of three bytes, ordered by the bytes that
// follow each position, the newest position at the root. A search walks down
// from the root and meets the positions in order from the nearest; each
// insertion is the same walk, which splits the tree around the new position
// and makes it the root.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
// The farthest a match may look back. The decoder's ring holds 8192 bytes; one
// less keeps the source byte distinct from the one being written.
constexpr size_t kMaxDistance = 8191;

struct Match {
    uint16_t length = 0;    // 0 when none of kMinMatch bytes or more was found
    uint16_t distance = 0;  // bytes back from the current position, 1..kMaxDistance
};

class MatchFinder {
public:
    // data must stay valid while the finder is used. maxDepth bounds the
    // positions met per search. A match of niceLength bytes or more ends a
    // search (it is reported at its whole length): the tree then orders
    // positions by their first niceLength bytes only.
    MatchFinder(const uint8_t* data, size_t size, int maxDepth, int niceLength = kMaxMatch);

    // Forgets every position: insertion may begin again anywhere.
    void restart();
    // The data seen through another pointer from now on (positions stay).
    void rebase(const uint8_t* data) { data_ = data; }
    // Adds pos to the trees. Positions must be inserted in ascending order,
    // each once.
    void insert(size_t pos);
    // Every match for pos among the inserted positions before it (pos itself
    // not yet inserted) that is longer than all nearer ones, nearest first,
    // into out (room for kMaxMatch entries); returns their number. For each
    // length, the nearest distance giving at least that length is among them
    // (up to the depth and niceLength); the last is the longest. Matches never
    // reach before the start of the data nor past its end.
    int findAll(size_t pos, Match* out) const;
    // findAll, then insert(pos), in one walk.
    int findAllAndInsert(size_t pos, Match* out);

private:
    static constexpr int kHashBits = 15;
    static constexpr size_t kRing = 8192;
    uint32_t hashAt(size_t pos) const;
    template <bool Update, bool Record>
    int walk(size_t pos, uint32_t root, Match* out, uint32_t* less, uint32_t* greater) const;
    template <bool Record>
    int insertAt(size_t pos, Match* out);

    const uint8_t* data_;
    size_t size_;
    int maxDepth_;
    int niceLength_;
    std::vector<uint32_t> head_;  // position + 1 of the root of each hash's tree, 0 for none
    // By position mod kRing: position + 1 of the children, 0 for none: [2p]
    // the subtree of smaller continuations, [2p + 1] of greater ones.
    std::vector<uint32_t> child_;
};

}  // namespace lha
