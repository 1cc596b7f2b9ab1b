// SPDX-License-Identifier: GPL-3.0-or-later
// Making, reading and merging the buckets of posting lists.
#include "index/postings.h"

#include <algorithm>
#include <thread>

#include "index/varint.h"

namespace {

constexpr int MostBucketBits = 16;
// Threads that write a segment's buckets.
constexpr unsigned EncodeThreads = 8;
constexpr size_t KeysPerBucket = 16384;

// A varint of at most 32 bits at p, before end.
bool getVarint32(const unsigned char*& p, const unsigned char* end, uint32_t& v)
{
    uint64_t value;
    if (!getVarint(p, end, value) || value > UINT32_MAX)
        return false;
    v = static_cast<uint32_t>(value);
    return true;
}

void putEntry(std::string& out, uint32_t termDelta, uint32_t last, const std::string& ids)
{
    putVarint(out, termDelta);
    putVarint(out, last);
    putVarint(out, ids.size());
    out += ids;
}

}  // namespace

uint32_t bucketOf(uint32_t term, int bits)
{
    return bits == 0 ? 0 : (term * 0x9E3779B1u) >> (32 - bits);
}

int bucketBitsFor(size_t keys)
{
    int bits = 0;
    while ((keys >> bits) > KeysPerBucket && bits < MostBucketBits)
        ++bits;
    return bits;
}

void SegmentBuilder::clear()
{
    for (std::vector<uint64_t>& part : parts_)
        part.clear();
    size_ = 0;
}

void SegmentBuilder::reserve(size_t count)
{
    // The parts fill about evenly (a hash decides); an eighth more for the spread.
    for (std::vector<uint64_t>& part : parts_)
        part.reserve((count >> PartBits) + (count >> (PartBits + 3)));
}

namespace {

// The entries of keys (sorted (term, offset) pairs) put into their buckets.
void encodeKeys(const std::vector<uint64_t>& keys, int bits, std::vector<std::string>& buckets,
                std::vector<uint32_t>& lastTerm)
{
    std::string ids;
    for (size_t i = 0; i < keys.size();) {
        uint32_t term = uint32_t(keys[i] >> 32);
        ids.clear();
        uint32_t previous = 0;
        for (; i < keys.size() && uint32_t(keys[i] >> 32) == term; ++i) {
            uint32_t offset = uint32_t(keys[i]);
            putVarint(ids, offset - previous);
            previous = offset;
        }
        uint32_t b = bucketOf(term, bits);
        putEntry(buckets[b], term - lastTerm[b], previous, ids);
        lastTerm[b] = term;
    }
}

// Runs work(part, thread) for every part, on up to most threads (numbered
// from 0) when there is enough to do.
void onParts(size_t pairs, unsigned most, const std::function<void(unsigned, unsigned)>& work)
{
    constexpr unsigned Parts = 1u << SegmentBuilder::PartBits;
    unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), most));
    if (pairs < (1u << 16))
        threads = 1;
    auto from = [&work, threads](unsigned first) {
        for (unsigned p = first; p < Parts; p += threads)
            work(p, first);
    };
    std::vector<std::thread> others;
    for (unsigned t = 1; t < threads; ++t)
        others.emplace_back(from, t);
    from(0);
    for (std::thread& t : others)
        t.join();
}

// Sorts keys, (term, offset) pairs, by way of spare. The pairs of one term
// mostly come in ascending offsets (the order files are put in): a stable
// radix sort of the terms alone (three passes of 11 bits) puts them in
// order, and a sort of the whole keys is left for pairs in another order.
void sortKeys(std::vector<uint64_t>& keys, std::vector<uint64_t>& spare)
{
    constexpr int DigitBits = 11;
    constexpr size_t Digits = size_t(1) << DigitBits;
    const size_t n = keys.size();
    spare.resize(n);
    uint64_t* from = keys.data();
    uint64_t* to = spare.data();
    std::vector<size_t> at(Digits);
    for (int shift = 32; shift < 64; shift += DigitBits) {
        std::fill(at.begin(), at.end(), 0);
        for (size_t i = 0; i < n; ++i)
            ++at[(from[i] >> shift) & (Digits - 1)];
        size_t sum = 0;
        for (size_t& c : at) {
            size_t count = c;
            c = sum;
            sum += count;
        }
        for (size_t i = 0; i < n; ++i)
            to[at[(from[i] >> shift) & (Digits - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data())
        std::copy(from, from + n, keys.data());
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
}

}  // namespace

size_t SegmentBuilder::build(int& bits, std::vector<std::string>& buckets)
{
    // Each part sorted and rid of repeats, the parts side by side.
    std::vector<uint64_t> spares[SortThreads];
    onParts(size_, SortThreads, [this, &spares](unsigned p, unsigned thread) {
        sortKeys(parts_[p], spares[thread]);
        parts_[p].erase(std::unique(parts_[p].begin(), parts_[p].end()), parts_[p].end());
    });
    for (std::vector<uint64_t>& spare : spares)
        std::vector<uint64_t>().swap(spare);
    size_t made = 0;
    for (const std::vector<uint64_t>& part : parts_)
        made += part.size();
    bits = bucketBitsFor(made);
    buckets.assign(size_t(1) << bits, std::string());
    std::vector<uint32_t> lastTerm(buckets.size(), 0);
    if (bits >= PartBits) {
        // A part's terms fall in buckets of its own: the parts are written side by side.
        onParts(made, EncodeThreads, [&](unsigned p, unsigned) { encodeKeys(parts_[p], bits, buckets, lastTerm); });
    } else {
        // A bucket holds several parts: their terms are taken in one order.
        std::vector<uint64_t> joined;
        size_t count = size_t(1) << (PartBits - bits);
        for (size_t first = 0; first < (size_t(1) << PartBits); first += count) {
            joined.clear();
            for (size_t p = first; p < first + count; ++p)
                joined.insert(joined.end(), parts_[p].begin(), parts_[p].end());
            sortKeys(joined, spares[0]);
            encodeKeys(joined, bits, buckets, lastTerm);
        }
    }
    clear();
    return made;
}

bool BucketReader::next()
{
    if (p_ == end_ || bad_)
        return false;
    uint32_t delta, length32;
    if (!getVarint32(p_, end_, delta) || !getVarint32(p_, end_, last) || !getVarint32(p_, end_, length32) ||
        size_t(end_ - p_) < length32 || length32 == 0 || (started_ && delta == 0) || term + uint64_t(delta) > UINT32_MAX) {
        bad_ = true;
        return false;
    }
    term += delta;
    started_ = true;
    ids = p_;
    length = length32;
    p_ += length32;
    return true;
}

bool decodeIds(const unsigned char* ids, size_t length, uint32_t last, int64_t lo, std::vector<int64_t>& out)
{
    const unsigned char* end = ids + length;
    uint64_t offset = 0;
    bool first = true;
    while (ids != end) {
        uint32_t v;
        if (!getVarint32(ids, end, v) || (!first && v == 0))
            return false;
        offset += v;
        first = false;
        out.push_back(lo + int64_t(offset));
    }
    return offset == last;
}

int findTerm(const unsigned char* data, size_t size, uint32_t term, int64_t lo, std::vector<int64_t>& out)
{
    BucketReader r(data, size);
    while (r.next()) {
        if (r.term < term)
            continue;
        if (r.term > term)
            return 0;
        return decodeIds(r.ids, r.length, r.last, lo, out) ? 1 : -1;
    }
    return r.bad() ? -1 : 0;
}

bool mergeBucket(const std::vector<MergeInput>& inputs, uint32_t bucket, int bits,
                 const std::function<bool(int64_t)>& alive, std::string& out)
{
    struct Piece {
        uint32_t term;
        size_t input;
        uint32_t last;
        const unsigned char* ids;
        size_t length;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < inputs.size(); ++i) {
        BucketReader r(inputs[i].data, inputs[i].size);
        while (r.next())
            if (bucketOf(r.term, bits) == bucket)
                pieces.push_back({r.term, i, r.last, r.ids, r.length});
        if (r.bad())
            return false;
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.term != b.term ? a.term < b.term : a.input < b.input; });
    const int64_t lo = inputs.empty() ? 0 : inputs[0].lo;
    std::vector<int64_t> decoded;
    std::string ids;
    uint32_t lastTerm = 0;
    for (size_t i = 0; i < pieces.size();) {
        uint32_t term = pieces[i].term;
        ids.clear();
        int64_t previous = -1;  // the last id written, -1 none yet
        for (; i < pieces.size() && pieces[i].term == term; ++i) {
            const Piece& piece = pieces[i];
            const int64_t pieceLo = inputs[piece.input].lo;
            if (alive) {
                decoded.clear();
                if (!decodeIds(piece.ids, piece.length, piece.last, pieceLo, decoded))
                    return false;
                for (int64_t id : decoded) {
                    if (!alive(id))
                        continue;
                    putVarint(ids, uint64_t(previous < 0 ? id - lo : id - previous));
                    previous = id;
                }
                continue;
            }
            // The first id is written again from where the joined list stands;
            // the deltas after it are the same bytes.
            const unsigned char* p = piece.ids;
            uint32_t first;
            if (!getVarint32(p, piece.ids + piece.length, first))
                return false;
            int64_t id = pieceLo + first;
            if (id <= previous)
                return false;
            putVarint(ids, uint64_t(previous < 0 ? id - lo : id - previous));
            ids.append(reinterpret_cast<const char*>(p), piece.ids + piece.length - p);
            previous = pieceLo + piece.last;
        }
        if (previous < 0)
            continue;
        putEntry(out, term - lastTerm, uint32_t(previous - lo), ids);
        lastTerm = term;
    }
    return true;
}
