// The -lh5- encoder's pieces: length-limited Huffman codes, the match finder,
// and whole streams decoded again by liblhasa's decoder.
#include <gtest/gtest.h>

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
