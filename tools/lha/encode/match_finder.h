// Hash-chain match finder over the 8 KB window of -lh5-.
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
    // data must stay valid while the finder is used. maxChain bounds the
    // candidates tried per position.
    MatchFinder(const uint8_t* data, size_t size, int maxChain);

    // Adds pos to the chains. Positions must be inserted in ascending order,
    // each once.
    void insert(size_t pos);
    // Every match for pos among the inserted positions before it (pos itself
    // not yet inserted) that is longer than all nearer ones, nearest first,
    // into out (room for kMaxMatch entries); returns their number. For each
    // length, the nearest distance giving at least that length is among them;
    // the last is the longest. Matches never reach before the start of the
    // data nor past its end.
    int findAll(size_t pos, Match* out) const;
    // findAll, then insert(pos).
    int findAllAndInsert(size_t pos, Match* out);

private:
    static constexpr int kHashBits = 13;
    static constexpr size_t kRing = 8192;
    uint32_t hashAt(size_t pos) const;
    int chainMatches(size_t pos, uint32_t entry, Match* out) const;

    const uint8_t* data_;
    size_t size_;
    int maxChain_;
    std::vector<uint32_t> head_;  // position + 1 of the newest entry of each hash, 0 for none
    std::vector<uint32_t> prev_;  // position + 1 of the previous entry with the same hash, by position mod kRing
};

}  // namespace lha
