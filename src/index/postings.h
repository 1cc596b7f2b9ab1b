// SPDX-License-Identifier: GPL-3.0-or-later
// The posting lists of the title index: for each term (fold.h) the ids of
// the titles that hold it, ascending. A segment holds the lists of the
// titles of ids lo to hi (those written by one transaction, or segments
// merged); its lists lie in 2^bits buckets by a hash of the term, each
// bucket one blob of entries in ascending term order:
//   varint(term - the term before, or term itself first)
//   varint(last id - lo)  varint(length)  length bytes of ids as varints:
//   the first minus lo, each further one minus the one before.
// With the last id at hand, the lists of segments one after the other are
// joined by copying: only the first id of each list is written again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bucket of term among 2^bits (top bits of a multiplicative hash): a
// bucket of fewer bits holds exactly the buckets of more bits that begin
// with its number.
uint32_t bucketOf(uint32_t term, int bits);
// The bits of a segment with keys postings: about 16,384 a bucket.
int bucketBitsFor(size_t keys);

// The lists of one segment as they are made: (term, id - lo) pairs in any
// order, repeats allowed, kept apart by the top bits of the term's bucket
// so that each part is sorted on its own (on threads of its own).
class SegmentBuilder {
public:
    static constexpr int PartBits = 4;
    void add(uint32_t term, uint32_t offset)
    {
        parts_[bucketOf(term, PartBits)].push_back(uint64_t(term) << 32 | offset);
        ++size_;
    }
    size_t size() const { return size_; }
    void clear();
    // Room for about count pairs, so that they take no more memory than that.
    void reserve(size_t count);
    // The buckets' blobs (empty ones included) and their bits; the pairs are
    // spent. Returns the postings made (pairs without repeats).
    size_t build(int& bits, std::vector<std::string>& buckets);

private:
    // Threads that sort the parts (each sort takes room for a part more).
    static constexpr unsigned SortThreads = 2;
    std::vector<uint64_t> parts_[1 << PartBits];
    size_t size_ = 0;
};

// The entries of one bucket blob, in order.
class BucketReader {
public:
    BucketReader(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}
    // The next entry into term, last, ids and length; false at the end or
    // at bytes that are no entry (bad() then).
    bool next();
    bool bad() const { return bad_; }
    uint32_t term = 0;
    uint32_t last = 0;           // last id - lo
    const unsigned char* ids = nullptr;
    size_t length = 0;

private:
    const unsigned char* p_;
    const unsigned char* end_;
    bool started_ = false;
    bool bad_ = false;
};

// The ids of one entry, each lo + offset, appended to out; false when the
// bytes are no list that ends at last.
bool decodeIds(const unsigned char* ids, size_t length, uint32_t last, int64_t lo, std::vector<int64_t>& out);
// The ids of term in a bucket blob appended to out: 1 found, 0 not there,
// -1 the blob is damaged.
int findTerm(const unsigned char* data, size_t size, uint32_t term, int64_t lo, std::vector<int64_t>& out);

// One bucket blob of a segment being merged, with the segment's lo.
struct MergeInput {
    int64_t lo;
    const unsigned char* data;
    size_t size;
};
// The blob of bucket `bucket` (of bits) of the segment that joins inputs,
// whose lo ascend and whose buckets cover that bucket (they have no more
// bits), its lo the first one's. alive: when given, an id it refuses is
// left out. False when an input is damaged.
bool mergeBucket(const std::vector<MergeInput>& inputs, uint32_t bucket, int bits,
                 const std::function<bool(int64_t)>& alive, std::string& out);
