// SPDX-License-Identifier: GPL-3.0-or-later
// The posting lists' blobs: what a segment is built from is what is found in
// it, term by term; segments joined (buckets of different sizes, titles
// gone or not) hold what their inputs held; a damaged blob is told, never
// read as lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/postings.h"

namespace {

using Lists = std::map<uint32_t, std::set<int64_t>>;

// A segment of ids lo.. with random terms (a few common, many rare), built
// from pairs put in ascending ids (as files are put) or in descending ones.
struct Built {
    int64_t lo;
    int bits;
    std::vector<std::string> buckets;
    Lists lists;
};

Built build(int64_t lo, int ids, unsigned seed, bool descending = false)
{
    std::mt19937 rng(seed);
    Built b{lo, 0, {}, {}};
    SegmentBuilder builder;
    for (int n = 0; n < ids; ++n)
        for (int k = 0, i = descending ? ids - 1 - n : n; k < 12; ++k) {
            // Characters and pairs of characters (first << 16 | second).
            uint32_t term = k < 3 ? 0x4F1A + k : uint32_t(rng() % 40000) + 1;
            if (k % 2 == 1)
                term = term << 16 | uint32_t(rng() % 40000);
            builder.add(term, uint32_t(i));
            builder.add(term, uint32_t(i));  // repeats are kept once
            b.lists[term].insert(lo + i);
        }
    builder.build(b.bits, b.buckets);
    return b;
}

// Every list of the buckets (of bits) with their segment's lo.
Lists read(const std::vector<std::string>& buckets, int bits, int64_t lo)
{
    Lists out;
    for (size_t i = 0; i < buckets.size(); ++i) {
        auto data = reinterpret_cast<const unsigned char*>(buckets[i].data());
        BucketReader r(data, buckets[i].size());
        while (r.next()) {
            EXPECT_EQ(bucketOf(r.term, bits), i);
            std::vector<int64_t> ids;
            EXPECT_TRUE(decodeIds(r.ids, r.length, r.last, lo, ids));
            out[r.term].insert(ids.begin(), ids.end());
        }
        EXPECT_FALSE(r.bad());
    }
    return out;
}

}  // namespace

TEST(Postings, ASegmentHoldsEachTermsIdsAndFindsThem)
{
    // 20,000: as many buckets as the builder's parts or more, made on threads.
    for (auto [ids, descending] : {std::pair(1, false), {50, false}, {5000, false}, {5000, true}, {20000, false},
                                   {20000, true}}) {
        Built b = build(1000, ids, unsigned(ids), descending);
        EXPECT_EQ(b.buckets.size(), size_t(1) << b.bits);
        EXPECT_EQ(read(b.buckets, b.bits, b.lo), b.lists) << ids << (descending ? " descending" : "");
        size_t n = 0;
        for (auto& [term, expected] : b.lists) {
            if (n++ % (ids > 5000 ? 97 : 1) != 0)
                continue;  // the lists were all read above: some of them are looked up
            const std::string& bucket = b.buckets[bucketOf(term, b.bits)];
            std::vector<int64_t> found;
            ASSERT_EQ(findTerm(reinterpret_cast<const unsigned char*>(bucket.data()), bucket.size(), term, b.lo, found), 1);
            EXPECT_EQ(std::set<int64_t>(found.begin(), found.end()), expected);
            EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
        }
        const std::string& any = b.buckets[bucketOf(123456, b.bits)];
        std::vector<int64_t> none;
        EXPECT_EQ(findTerm(reinterpret_cast<const unsigned char*>(any.data()), any.size(), 123456, b.lo, none), 0);
    }
    EXPECT_GT(build(0, 5000, 5).bits, 0);  // a large segment is spread over buckets
    EXPECT_GE(build(0, 20000, 5).bits, SegmentBuilder::PartBits);
}

TEST(Postings, JoinedSegmentsHoldWhatTheirInputsHeld)
{
    // Segments one after another, of different sizes and so bits.
    std::vector<Built> parts = {build(1, 4000, 1), build(4001, 30, 2), build(4100, 1500, 3)};
    for (bool someGone : {false, true}) {
        int bits = 0;
        Lists expected;
        for (const Built& p : parts) {
            bits = std::max(bits, p.bits);
            for (auto& [term, ids] : p.lists)
                for (int64_t id : ids)
                    if (!someGone || id % 3 != 0)
                        expected[term].insert(id);
        }
        ++bits;  // more buckets than any input: each input bucket covers two
        std::function<bool(int64_t)> alive;
        if (someGone)
            alive = [](int64_t id) { return id % 3 != 0; };
        std::vector<std::string> joined(size_t(1) << bits);
        for (uint32_t b = 0; b < joined.size(); ++b) {
            std::vector<MergeInput> inputs;
            for (const Built& p : parts) {
                const std::string& in = p.buckets[b >> (bits - p.bits)];
                inputs.push_back({p.lo, reinterpret_cast<const unsigned char*>(in.data()), in.size()});
            }
            ASSERT_TRUE(mergeBucket(inputs, b, bits, alive, joined[b]));
        }
        // A term whose every id is gone has no list at all.
        for (auto it = expected.begin(); it != expected.end();)
            it = it->second.empty() ? expected.erase(it) : std::next(it);
        EXPECT_EQ(read(joined, bits, 1), expected) << someGone;
    }
}

TEST(Postings, ADamagedBlobIsToldAndNeverRead)
{
    Built b = build(1, 200, 9);
    const std::string& whole = b.buckets[0];
    ASSERT_GT(whole.size(), 20u);
    uint32_t term = b.lists.rbegin()->first + 1;  // looked for past every entry
    std::vector<std::string> damaged = {
        whole.substr(0, whole.size() - 1),             // cut short
        whole + std::string("\xff\xff\xff\xff\xff\xff", 6),  // a varint longer than 32 bits
        std::string("\x05\x00\x00", 3),              // a list of no ids
    };
    for (const std::string& d : damaged) {
        std::vector<int64_t> ids;
        auto data = reinterpret_cast<const unsigned char*>(d.data());
        EXPECT_EQ(findTerm(data, d.size(), term, 1, ids), -1);
        std::string out;
        EXPECT_FALSE(mergeBucket({{1, data, d.size()}}, 0, 0, nullptr, out));
    }
}
