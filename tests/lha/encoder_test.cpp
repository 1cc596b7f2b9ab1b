// SPDX-License-Identifier: GPL-3.0-or-later
// The -lh5- encoder's pieces: length-limited Huffman codes, the match finder,
// and whole streams decoded again by liblhasa's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encode/huffman.h"
#include "encode/lh5_encoder.h"
#include "encode/match_finder.h"

extern "C" {
#include <lhasa.h>
}

namespace {

using Bytes = std::vector<uint8_t>;

double kraftSum(const std::vector<uint8_t>& lengths) {
    double s = 0;
    for (uint8_t l : lengths)
        if (l) s += 1.0 / double(1u << l);
    return s;
}

TEST(Huffman, FibonacciWeightsAreCappedAtSixteenAndStayComplete) {
    // Unlimited Huffman would give these 30 symbols a depth of 29.
    std::vector<uint32_t> freq(30);
    freq[0] = freq[1] = 1;
    for (size_t i = 2; i < freq.size(); ++i) freq[i] = freq[i - 1] + freq[i - 2];
    auto len = lha::limitedCodeLengths(freq, 16);
    for (uint8_t l : len) {
        EXPECT_GE(l, 1);
        EXPECT_LE(l, 16);
    }
    EXPECT_DOUBLE_EQ(kraftSum(len), 1.0);
    // A more frequent symbol never gets the longer code.
    for (size_t i = 1; i < len.size(); ++i) EXPECT_LE(len[i], len[i - 1]) << i;
    EXPECT_EQ(len[0], 16);
}

TEST(Huffman, LengthsForSmallAlphabets) {
    struct Case {
        std::vector<uint32_t> freq;
        int maxLen;
        std::vector<uint8_t> lengths;
    };
    const Case cases[] = {
        {{1, 1, 2, 4}, 16, {3, 3, 2, 1}},      // plain Huffman
        {{1, 1, 2, 4}, 2, {2, 2, 2, 2}},       // the limit flattens it
        {{5, 0, 7, 0, 1}, 16, {2, 0, 1, 0, 2}}, // unused symbols get no code
        {{0, 7, 0}, 16, {0, 0, 0}},            // one symbol: sent as a bare symbol
        {{0, 0}, 16, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(lha::limitedCodeLengths(c.freq, c.maxLen), c.lengths);
}

// Package-merge as it is usually written: lists of items that remember the
// symbols they hold, each list the symbols merged with the pairs of the one
// before (a symbol first between equal weights).
std::vector<uint8_t> referenceLengths(const std::vector<uint32_t>& freq, int maxLen) {
    struct Item {
        uint64_t weight;
        std::vector<int> symbols;
    };
    std::vector<Item> leaves;
    for (size_t s = 0; s < freq.size(); ++s)
        if (freq[s]) leaves.push_back({freq[s], {static_cast<int>(s)}});
    std::vector<uint8_t> lengths(freq.size(), 0);
    if (leaves.size() < 2) return lengths;
    std::stable_sort(leaves.begin(), leaves.end(), [](const Item& a, const Item& b) { return a.weight < b.weight; });
    std::vector<Item> list = leaves;
    for (int level = 1; level < maxLen; ++level) {
        std::vector<Item> packages;
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            Item p{list[i].weight + list[i + 1].weight, list[i].symbols};
            p.symbols.insert(p.symbols.end(), list[i + 1].symbols.begin(), list[i + 1].symbols.end());
            packages.push_back(p);
        }
        std::vector<Item> merged;
        std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(), std::back_inserter(merged),
                   [](const Item& a, const Item& b) { return a.weight < b.weight; });
        list = merged;
    }
    for (size_t i = 0; i < 2 * leaves.size() - 2; ++i)
        for (int s : list[i].symbols) ++lengths[static_cast<size_t>(s)];
    return lengths;
}

TEST(Huffman, LengthsAreThoseOfPackageMergeAndTheirBitsAreReturned) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        size_t n = 2 + rng() % 60;
        std::vector<uint32_t> freq(n);
        // Skewed weights, many equal and many unused: long codes, ties, gaps.
        for (auto& f : freq) f = rng() % 3 == 0 ? 0 : (1u << (rng() % 18)) + rng() % 3;
        int maxLen = 6 + static_cast<int>(rng() % 11);
        std::vector<uint8_t> got(n);
        uint64_t bits = lha::limitedCodeLengths(freq.data(), n, maxLen, got.data());
        std::vector<uint8_t> want = referenceLengths(freq, maxLen);
        ASSERT_EQ(got, want) << "round " << round << ", limit " << maxLen;
        uint64_t sum = 0;
        for (size_t s = 0; s < n; ++s) sum += uint64_t{freq[s]} * got[s];
        EXPECT_EQ(bits, sum);
    }
}

TEST(Huffman, CanonicalCodesGoShortFirstThenBySymbol) {
    auto codes = lha::canonicalCodes({2, 1, 3, 3, 0});
    EXPECT_EQ(codes[1], 0b0);
    EXPECT_EQ(codes[0], 0b10);
    EXPECT_EQ(codes[2], 0b110);
    EXPECT_EQ(codes[3], 0b111);
}

// The longest match findAll lists (its last), none when it lists nothing.
lha::Match longest(const lha::MatchFinder& f, size_t pos) {
    lha::Match all[lha::kMaxMatch];
    int n = f.findAll(pos, all);
    return n ? all[n - 1] : lha::Match{};
}

TEST(MatchFinder, ListsEachLongerMatchNearestFirst) {
    std::string s = "abcdXabcdeYabcdZabcde";
    lha::MatchFinder f(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 256);
    size_t at = s.rfind("abcde");
    for (size_t i = 0; i < at; ++i) f.insert(i);
    lha::Match all[lha::kMaxMatch];
    ASSERT_EQ(f.findAll(at, all), 2);
    EXPECT_EQ(all[0].length, 4);  // "abcd" at 11
    EXPECT_EQ(all[0].distance, at - 11);
    EXPECT_EQ(all[1].length, 5);  // "abcde" at 5; "abcd" at 0 is no longer
    EXPECT_EQ(all[1].distance, at - 5);
    std::string t = "xyzxyz-xyz";
    lha::MatchFinder g(reinterpret_cast<const uint8_t*>(t.data()), t.size(), 256);
    for (size_t i = 0; i < 7; ++i) g.insert(i);
    lha::Match m = longest(g, 7);
    EXPECT_EQ(m.length, 3);
    EXPECT_EQ(m.distance, 4u);  // the nearer of two equal matches
}

TEST(MatchFinder, StaysInsideTheWindowAndTheData) {
    struct Case {
        size_t gap;  // bytes between the two copies of the pattern
        bool found;
    };
    for (auto c : {Case{lha::kMaxDistance - 8, true}, Case{lha::kMaxDistance - 7, false}}) {
        Bytes d(8 + c.gap + 8, 0);
        std::mt19937 rng(1);
        for (auto& b : d) b = static_cast<uint8_t>(rng());
        for (int i = 0; i < 8; ++i) d[8 + c.gap + i] = d[i];
        lha::MatchFinder f(d.data(), d.size(), 100000);
        size_t at = 8 + c.gap;
        for (size_t i = 0; i < at; ++i) f.insert(i);
        lha::Match m = longest(f, at);
        if (c.found) {
            EXPECT_EQ(m.length, 8);
            EXPECT_EQ(m.distance, lha::kMaxDistance);
        } else {
            EXPECT_LT(m.length, 8) << "a match " << at << " bytes back";
        }
    }
    // A run: capped at kMaxMatch, and at the end of the data.
    Bytes run(1000, 'a');
    lha::MatchFinder f(run.data(), run.size(), 256);
    f.insert(0);
    EXPECT_EQ(longest(f, 1).length, lha::kMaxMatch);
    for (size_t i = 1; i < 995; ++i) f.insert(i);
    lha::Match tail = longest(f, 995);
    EXPECT_EQ(tail.length, 5);
    EXPECT_EQ(longest(f, 998).length, 0);  // fewer than three bytes left
}

struct Source {
    const Bytes* data;
    size_t pos = 0;
};

size_t readChunk(void* buf, size_t len, void* user) {
    auto* s = static_cast<Source*>(user);
    size_t n = std::min(len, s->data->size() - s->pos);
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    return n;
}

Bytes encode(const Bytes& in, const lha::Lh5Options& opt) {
    Bytes out;
    auto r = lha::encodeLh5(in.data(), in.size(),
                            [&](const uint8_t* p, size_t n) {
                                out.insert(out.end(), p, p + n);
                                return true;
                            },
                            UINT64_MAX, opt);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.packedSize, out.size());
    return out;
}

Bytes encode(const Bytes& in) { return encode(in, lha::lh5OptionsFor(in.size())); }

Bytes decodeWithLiblhasa(const Bytes& packed, size_t length) {
    Source src{&packed};
    LHADecoder* d = lha_decoder_new(lha_decoder_for_name(const_cast<char*>("-lh5-")), readChunk, &src, length);
    Bytes out(length);
    size_t got = 0;
    while (got < length) {
        size_t n = lha_decoder_read(d, out.data() + got, length - got);
        if (n == 0) break;
        got += n;
    }
    lha_decoder_free(d);
    out.resize(got);
    return out;
}

Bytes randomBytes(size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng() % static_cast<unsigned>(alphabet));
    return b;
}

Bytes text(size_t n) {
    static const char* words[] = {"the ", "archive ", "member ", "header ", "level ", "\x95\x5C", "\x82\xA0",
                                  "title ", "document ", "\r\n"};
    std::mt19937 rng(7);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 10];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

// Every match longer than all nearer ones, by looking at every distance.
std::vector<lha::Match> everyLongerMatch(const Bytes& d, size_t pos) {
    std::vector<lha::Match> out;
    size_t limit = std::min<size_t>(d.size() - pos, lha::kMaxMatch), best = lha::kMinMatch - 1;
    if (d.size() - pos < lha::kMinMatch) return out;
    for (size_t dist = 1; dist <= std::min(pos, lha::kMaxDistance); ++dist) {
        size_t len = 0;
        while (len < limit && d[pos - dist + len] == d[pos + len]) ++len;
        if (len > best) {
            best = len;
            out.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(dist)});
        }
    }
    return out;
}

TEST(MatchFinder, FindsWhatLookingAtEveryDistanceFinds) {
    // Two and four letters: long matches, many candidates for each, runs to
    // the longest match; past the window's size, to the end of the data.
    for (int alphabet : {2, 4, 16}) {
        Bytes d = randomBytes(12000, static_cast<unsigned>(alphabet), alphabet);
        for (size_t i = 3000; i < 3600; ++i) d[i] = d[i - 1000];
        lha::MatchFinder f(d.data(), d.size(), 1 << 20);
        lha::Match all[lha::kMaxMatch];
        for (size_t pos = 0; pos < d.size(); ++pos) {
            int n = pos % 2 ? f.findAllAndInsert(pos, all) : f.findAll(pos, all);
            std::vector<lha::Match> want = everyLongerMatch(d, pos);
            ASSERT_EQ(static_cast<size_t>(n), want.size()) << "alphabet " << alphabet << " at " << pos;
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(all[i].length, want[static_cast<size_t>(i)].length) << pos;
                ASSERT_EQ(all[i].distance, want[static_cast<size_t>(i)].distance) << pos;
            }
            if (pos % 2 == 0) f.insert(pos);
        }
    }
}

TEST(MatchFinder, ABoundedSearchListsOnlyTrueMatchesAtTheirWholeLength) {
    // Few positions met and a short nice length: fewer matches, but each one
    // is there, at its whole length, nearest first and each longer.
    Bytes d = randomBytes(30000, 8, 3);
    for (size_t i = 10000; i < 12000; ++i) d[i] = d[i - 500];
    lha::MatchFinder f(d.data(), d.size(), 4, 8);
    lha::Match all[lha::kMaxMatch];
    size_t longerThanNice = 0;
    for (size_t pos = 0; pos < d.size(); ++pos) {
        if (pos % 5000 == 0) {  // begin again: the window inserted anew
            f.restart();
            for (size_t p = pos - std::min(pos, lha::kMaxDistance); p < pos; ++p) f.insert(p);
        }
        int n = f.findAllAndInsert(pos, all);
        size_t limit = std::min<size_t>(d.size() - pos, lha::kMaxMatch);
        for (int i = 0; i < n; ++i) {
            const lha::Match& m = all[i];
            ASSERT_GE(m.distance, 1);
            ASSERT_LE(m.distance, std::min(pos, lha::kMaxDistance));
            ASSERT_LE(m.length, limit);
            ASSERT_EQ(0, std::memcmp(&d[pos - m.distance], &d[pos], m.length)) << pos;
            if (m.length < limit) {
                ASSERT_NE(d[pos - m.distance + m.length], d[pos + m.length]) << pos;
            }
            if (i) {
                ASSERT_GT(m.length, all[i - 1].length);
                ASSERT_GT(m.distance, all[i - 1].distance);
            }
            longerThanNice += m.length > 8;
        }
    }
    EXPECT_GT(longerThanNice, 0u);
}

TEST(Lh5Encoder, RoundTripsThroughLiblhasa) {
    struct Case {
        const char* name;
        Bytes data;
    };
    Bytes lowAlphabet = randomBytes(50000, 3, 2);  // two literals: a one-symbol code-length code is likely
    Bytes longRuns(300000, 0);
    for (size_t i = 0; i < longRuns.size(); i += 7919) longRuns[i] = static_cast<uint8_t>(i);
    Bytes farRepeat = randomBytes(9000, 5);
    farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.begin() + 4000);  // matches 9000 back: out of reach
    const Case cases[] = {
        {"one byte", {'Z'}},
        {"three bytes", {'a', 'a', 'a'}},
        {"overlapping run", Bytes(1000, 'x')},
        {"text", text(200000)},
        {"text past the thorough size", text(lha::kThoroughUpTo * 3)},
        {"random", randomBytes(100000, 9)},
        {"two symbols", lowAlphabet},
        {"long runs", longRuns},
        {"repeat beyond the window", farRepeat},
        {"more codes than one block header counts", randomBytes(300000, 13)},
        {"two values: more matches than a segment's lists keep", randomBytes(lha::kThoroughUpTo * 3, 17, 2)},
    };
    for (const auto& c : cases) {
        Bytes packed = encode(c.data);
        EXPECT_EQ(decodeWithLiblhasa(packed, c.data.size()), c.data) << c.name;
    }
}

TEST(Lh5Encoder, ManySmallBlocksRoundTrip) {
    Bytes in = text(120000);
    lha::Lh5Options opt;
    opt.blockCodes = 700;
    Bytes small = encode(in, opt);
    EXPECT_EQ(decodeWithLiblhasa(small, in.size()), in);
    EXPECT_LT(encode(in).size(), small.size());  // each block pays for its tables
}

TEST(Lh5Encoder, ThreadsGiveTheSameBytes) {
    Bytes in = text(700000);
    Bytes rnd = randomBytes(300000, 21);
    in.insert(in.end(), rnd.begin(), rnd.end());
    lha::Lh5Options opt = lha::lh5OptionsFor(in.size());
    opt.segment = 40000;  // many segments, so that threads take turns
    opt.threads = 1;
    Bytes one = encode(in, opt);
    opt.threads = 4;
    EXPECT_EQ(encode(in, opt), one);
    EXPECT_EQ(decodeWithLiblhasa(one, in.size()), in);

    size_t given = 0;
    auto r = lha::encodeLh5(rnd.data(), rnd.size(),
                            [&](const uint8_t*, size_t n) {
                                given += n;
                                return true;
                            },
                            rnd.size() / 2, opt);
    EXPECT_FALSE(r.complete);
    EXPECT_LE(given, rnd.size() / 2);
}

TEST(Lh5Encoder, CompressesTextAndStopsAtTheLimit) {
    Bytes in = text(100000);
    EXPECT_LT(encode(in).size(), in.size() / 3);

    Bytes rnd = randomBytes(200000, 11);
    size_t given = 0;
    auto r = lha::encodeLh5(rnd.data(), rnd.size(),
                            [&](const uint8_t*, size_t n) {
                                given += n;
                                return true;
                            },
                            rnd.size() - 1);
    EXPECT_FALSE(r.complete);
    EXPECT_LT(given, rnd.size());
}

}  // namespace
