#include "encode/lh5_encoder.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <vector>

#include "encode/huffman.h"
#include "encode/match_finder.h"

namespace lha {
namespace {

constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // 510 literal/length codes
constexpr int kNP = 14;                                 // position codes 0..13
constexpr int kNT = 19;                                 // code-length codes
constexpr int kCBit = 9, kPBit = 4, kTBit = 5;
constexpr int kMaxCodeLen = 16;
constexpr size_t kFlushAt = 1 << 16;
constexpr uint32_t kUnreached = UINT32_MAX;

// MSB-first bit output, handed to the sink in chunks.
class BitWriter {
public:
    BitWriter(const ByteSink& sink, uint64_t limit) : sink_(sink), limit_(limit) { buf_.reserve(kFlushAt + 64); }

    void put(int n, uint32_t v) {
        acc_ = (acc_ << n) | (v & ((1u << n) - 1));
        bits_ += n;
        if (bits_ >= 32) {
            bits_ -= 32;
            uint32_t w = static_cast<uint32_t>(acc_ >> bits_);
            uint8_t b[4] = {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                            static_cast<uint8_t>(w)};
            buf_.insert(buf_.end(), b, b + 4);
        }
    }
    // Pads the last byte and hands everything out.
    void finish() {
        for (; bits_ >= 8; bits_ -= 8) buf_.push_back(static_cast<uint8_t>(acc_ >> (bits_ - 8)));
        if (bits_) buf_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
        bits_ = 0;
        acc_ = 0;
        flush();
    }
    // Hands out whole bytes when enough have gathered. False once the output
    // has passed the limit or the sink failed.
    bool flushIfFull() {
        if (buf_.size() >= kFlushAt) flush();
        return ok();
    }
    bool ok() const { return !failed_ && written_ + buf_.size() <= limit_; }
    bool sinkFailed() const { return failed_; }
    uint64_t total() const { return written_ + buf_.size(); }

private:
    void flush() {
        if (buf_.empty() || failed_) return;
        if (written_ + buf_.size() > limit_) return;
        if (!sink_(buf_.data(), buf_.size())) failed_ = true;
        written_ += buf_.size();
        buf_.clear();
    }
    const ByteSink& sink_;
    uint64_t limit_;
    std::vector<uint8_t> buf_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    uint64_t written_ = 0;
    bool failed_ = false;
};

// Counts what a BitWriter would write.
struct BitCounter {
    uint64_t bits = 0;
    void put(int n, uint32_t) { bits += static_cast<uint64_t>(n); }
};

int positionCode(uint32_t d) { return d == 0 ? 0 : std::bit_width(d); }
int positionExtraBits(int j) { return j > 1 ? j - 1 : 0; }

// One code of a block: a literal (sym < 256) or a match length with its
// distance - 1.
struct Code {
    uint16_t sym;
    uint16_t dist;
};
int codeBytes(const Code& k) { return k.sym < 256 ? 1 : k.sym - 256 + kMinMatch; }

struct Frequencies {
    std::vector<uint32_t> c = std::vector<uint32_t>(kNC, 0);
    std::vector<uint32_t> p = std::vector<uint32_t>(kNP, 0);
    void add(const Code& k) {
        ++c[k.sym];
        if (k.sym >= 256) ++p[positionCode(k.dist)];
    }
    void remove(const Code& k) {
        --c[k.sym];
        if (k.sym >= 256) --p[positionCode(k.dist)];
    }
};

struct Table {
    std::vector<uint8_t> len;
    std::vector<uint16_t> code;
    int single = -1;  // the one used symbol of a code sent as a bare symbol, else -1

    void build(const std::vector<uint32_t>& freq) {
        int used = 0, last = 0;
        for (size_t i = 0; i < freq.size(); ++i)
            if (freq[i]) ++used, last = static_cast<int>(i);
        len = limitedCodeLengths(freq, kMaxCodeLen);
        single = used <= 1 ? last : -1;
    }
    // Needed only to write the block.
    void makeCodes() { code = canonicalCodes(len); }
    // A bit counter needs only the length: the codes are made (makeCodes)
    // only for the block that is written.
    template <typename Out>
    void write(Out& out, int sym) const {
        if constexpr (std::is_same_v<Out, BitCounter>) {
            out.put(len[sym], 0);
        } else {
            out.put(len[sym], code[sym]);
        }
    }
};

// Runs of zero lengths: 1-2 as single zeros (code 0), 3-18 as code 1 and
// 4 bits, 19 as a zero and a run of 18, 20 and more as code 2 and 9 bits.
template <typename F>
void forEachLengthCode(const std::vector<uint8_t>& lens, F&& f) {
    size_t n = lens.size();
    while (n > 0 && lens[n - 1] == 0) --n;
    for (size_t i = 0; i < n;) {
        if (lens[i] != 0) {
            f(lens[i] + 2, -1, 0);
            ++i;
            continue;
        }
        size_t run = 0;
        while (i < n && lens[i] == 0) ++run, ++i;
        if (run <= 2) {
            for (size_t k = 0; k < run; ++k) f(0, -1, 0);
        } else if (run <= 18) {
            f(1, 4, static_cast<uint32_t>(run - 3));
        } else if (run == 19) {
            f(0, -1, 0);
            f(1, 4, 15);
        } else {
            f(2, kCBit, static_cast<uint32_t>(run - 20));
        }
    }
}

// The code-length code and the position code: a count, then each length
// in 3 bits (7 and more as 7 followed by a unary tail); after the entry
// before `special` a 2-bit count of zero lengths that follow.
template <typename Out>
void writeLengthTable(Out& out, const Table& t, int nn, int nbit, int special) {
    if (t.single >= 0) {
        out.put(nbit, 0);
        out.put(nbit, static_cast<uint32_t>(t.single));
        return;
    }
    int n = nn;
    while (n > 0 && t.len[n - 1] == 0) --n;
    out.put(nbit, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        int k = t.len[i++];
        if (k <= 6) {
            out.put(3, static_cast<uint32_t>(k));
        } else {
            out.put(3, 7);
            for (int r = k - 7; r > 0; --r) out.put(1, 1);
            out.put(1, 0);
        }
        if (i == special) {
            int z = 0;
            while (z < 3 && i < n && t.len[i] == 0) ++z, ++i;
            out.put(2, static_cast<uint32_t>(z));
        }
    }
}

// The three tables of one block, built from its frequencies.
struct BlockTables {
    Table c, p, t;

    explicit BlockTables(const Frequencies& f) {
        c.build(f.c);
        p.build(f.p);
        if (c.single < 0) {
            std::vector<uint32_t> tf(kNT, 0);
            forEachLengthCode(c.len, [&](int sym, int, uint32_t) { ++tf[sym]; });
            t.build(tf);
        }
    }
    // The block header: code count and the tables.
    template <typename Out>
    void writeHeader(Out& out, size_t count) const {
        out.put(16, static_cast<uint32_t>(count));
        if (c.single >= 0) {
            out.put(kTBit, 0);
            out.put(kTBit, 0);
            out.put(kCBit, 0);
            out.put(kCBit, static_cast<uint32_t>(c.single));
        } else {
            writeLengthTable(out, t, kNT, kTBit, 3);
            size_t n = c.len.size();
            while (n > 0 && c.len[n - 1] == 0) --n;
            out.put(kCBit, static_cast<uint32_t>(n));
            forEachLengthCode(c.len, [&](int sym, int extraBits, uint32_t extra) {
                t.write(out, sym);
                if (extraBits > 0) out.put(extraBits, extra);
            });
        }
        writeLengthTable(out, p, kNP, kPBit, -1);
    }
    // Exact size in bits of a block of `count` codes with these frequencies.
    uint64_t bits(const Frequencies& f, size_t count) const {
        BitCounter n;
        writeHeader(n, count);
        for (int s = 0; s < kNC; ++s) n.bits += uint64_t{f.c[s]} * c.len[s];
        for (int j = 0; j < kNP; ++j) n.bits += uint64_t{f.p[j]} * (p.len[j] + positionExtraBits(j));
        return n.bits;
    }
};

uint64_t blockBits(const Frequencies& f, size_t count) { return BlockTables(f).bits(f, count); }

// Writes a block with the tables built from its codes' frequencies.
template <typename Out>
void writeBlock(Out& out, const Code* codes, size_t count, BlockTables& tb) {
    tb.c.makeCodes();
    tb.p.makeCodes();
    tb.t.makeCodes();
    tb.writeHeader(out, count);
    for (size_t i = 0; i < count; ++i) {
        tb.c.write(out, codes[i].sym);
        if (codes[i].sym >= 256) {
            uint32_t d = codes[i].dist;
            int j = positionCode(d);
            tb.p.write(out, j);
            if (j > 1) out.put(j - 1, d);
        }
    }
}

// Bit costs of each literal/length code and of each position code with its
// extra bits, as the parse sees them.
struct Costs {
    uint32_t c[kNC];
    uint32_t p[kNP];

    // The lengths of a block's codes. A code the block does not use costs a
    // bit more than its rarest one, so a parse can still turn to it.
    explicit Costs(const BlockTables& tb) {
        fill(c, tb.c, kNC);
        fill(p, tb.p, kNP);
        for (int j = 0; j < kNP; ++j) p[j] += static_cast<uint32_t>(positionExtraBits(j));
    }

private:
    static void fill(uint32_t* cost, const Table& t, int n) {
        uint32_t longest = 0;
        for (int s = 0; s < n; ++s) longest = std::max<uint32_t>(longest, t.len[s]);
        uint32_t unused = std::min<uint32_t>(longest + 1, kMaxCodeLen);
        for (int s = 0; s < n; ++s) {
            if (t.single >= 0)
                cost[s] = s == t.single ? 1 : 8;
            else
                cost[s] = t.len[s] ? t.len[s] : unused;
        }
    }
};

// The improving matches of every position of one segment.
struct MatchLists {
    std::vector<uint32_t> first;  // index into all of each position's list; one more entry ends the last
    std::vector<Match> all;

    const Match* begin(size_t i) const { return all.data() + first[i]; }
    const Match* end(size_t i) const { return all.data() + first[i + 1]; }
};

// Finds the matches of data[from, to). Inside a match of niceLength or more
// no further matches are looked for: the parse takes that match whole.
void findMatches(MatchFinder& finder, size_t from, size_t to, int niceLength, MatchLists& m) {
    m.first.resize(to - from + 1);
    if (m.all.size() < kMaxMatch) m.all.resize(kMaxMatch);
    uint32_t* first = m.first.data();
    size_t used = 0;
    for (size_t pos = from; pos < to;) {
        if (m.all.size() - used < kMaxMatch) m.all.resize(m.all.size() * 2);
        Match* found = m.all.data() + used;
        int n = finder.findAllAndInsert(pos, found);
        first[pos - from] = static_cast<uint32_t>(used);
        used += static_cast<size_t>(n);
        ++pos;
        if (n && found[n - 1].length >= niceLength) {
            size_t end = std::min(to, pos - 1 + found[n - 1].length);
            for (; pos < end; ++pos) {
                finder.insert(pos);
                first[pos - from] = static_cast<uint32_t>(used);
            }
        }
    }
    first[to - from] = static_cast<uint32_t>(used);
}

// Scratch arrays of the parse, kept across blocks.
struct ParseState {
    std::vector<uint32_t> cost;
    std::vector<uint32_t> via;  // the code that reaches each position on its cheapest path: sym | dist << 16
};

// The cheapest parse of data[from, to) under the costs, matches cut at `to`.
// `base` is the position of the match lists' first entry.
void cheapestParse(const uint8_t* data, size_t from, size_t to, size_t base, const MatchLists& m, const Costs& k,
                   ParseState& st, std::vector<Code>& out) {
    size_t n = to - from;
    st.cost.assign(n + 1, kUnreached);
    st.via.resize(n + 1);
    uint32_t* cost = st.cost.data();
    uint32_t* via = st.via.data();
    cost[0] = 0;
    // Relaxations are branch-free: whether a path is cheaper is unpredictable.
    auto relax = [](uint32_t* c, uint32_t* v, uint32_t value, uint32_t code) {
        bool better = value < *c;
        *c = better ? value : *c;
        *v = better ? code : *v;
    };
    for (size_t i = 0; i < n; ++i) {
        uint32_t here = cost[i];
        uint8_t lit = data[from + i];
        relax(cost + i + 1, via + i + 1, here + k.c[lit], lit);
        uint32_t room = static_cast<uint32_t>(std::min<size_t>(n - i, kMaxMatch));
        uint32_t shorter = kMinMatch - 1;
        for (const Match* mt = m.begin(from + i - base); mt != m.end(from + i - base); ++mt) {
            uint32_t d = mt->distance - 1u;
            uint32_t withDist = here + k.p[positionCode(d)];
            uint32_t longest = std::min<uint32_t>(mt->length, room);
            for (uint32_t len = shorter + 1; len <= longest; ++len) {
                uint32_t sym = 256 + len - kMinMatch;
                relax(cost + i + len, via + i + len, withDist + k.c[sym], sym | d << 16);
            }
            if (longest < mt->length) break;
            shorter = longest;
        }
    }
    size_t start = out.size();
    for (size_t j = n; j > 0;) {
        Code c{static_cast<uint16_t>(via[j]), static_cast<uint16_t>(via[j] >> 16)};
        out.push_back(c);
        j -= static_cast<size_t>(codeBytes(c));
    }
    std::reverse(out.begin() + static_cast<long>(start), out.end());
}

// A first parse to take costs from: the longest match, unless the next
// position has a longer one.
void lazyParse(const uint8_t* data, size_t from, size_t to, const MatchLists& m, std::vector<Code>& out) {
    auto longest = [&](size_t pos) {
        Match best;
        if (m.begin(pos - from) != m.end(pos - from)) best = *(m.end(pos - from) - 1);
        best.length = static_cast<uint16_t>(std::min<size_t>(best.length, to - pos));
        return best.length >= kMinMatch ? best : Match{};
    };
    for (size_t pos = from; pos < to;) {
        Match cur = longest(pos);
        if (cur.length == 0 || (pos + 1 < to && longest(pos + 1).length > cur.length)) {
            out.push_back({data[pos], 0});
            ++pos;
        } else {
            out.push_back({static_cast<uint16_t>(256 + cur.length - kMinMatch), static_cast<uint16_t>(cur.distance - 1)});
            pos += static_cast<size_t>(cur.length);
        }
    }
}

Frequencies frequenciesOf(const Code* codes, size_t count) {
    Frequencies f;
    for (size_t i = 0; i < count; ++i) f.add(codes[i]);
    return f;
}

// Block ends within codes[a, b) where two blocks cost fewer bits than one:
// the best of evenly spread cut points, refined between its neighbours, and
// the same again on either side. Cut indexes go into cuts.
void splitByCost(const std::vector<Code>& codes, size_t a, size_t b, size_t minCodes, std::vector<size_t>& cuts) {
    if (b - a < 2 * minCodes) return;
    const Frequencies whole = frequenciesOf(codes.data() + a, b - a);
    const uint64_t wholeBits = blockBits(whole, b - a);
    constexpr int kTries = 16;
    size_t lo = a + minCodes, hi = b - minCodes;
    size_t best = 0;
    uint64_t bestBits = wholeBits;
    for (int round = 0; round < 2 && lo < hi; ++round) {
        Frequencies left = frequenciesOf(codes.data() + a, lo - a), right = whole;
        for (size_t i = a; i < lo; ++i) right.remove(codes[i]);
        size_t at = lo;
        size_t step = std::max<size_t>(1, (hi - lo) / kTries);
        size_t bestHere = 0;
        for (size_t cut = lo; cut <= hi; cut += step) {
            for (; at < cut; ++at) {
                left.add(codes[at]);
                right.remove(codes[at]);
            }
            uint64_t bits = blockBits(left, cut - a) + blockBits(right, b - cut);
            if (bits < bestBits) bestBits = bits, best = cut, bestHere = cut;
        }
        if (!bestHere) break;
        lo = std::max(lo, bestHere > step ? bestHere - step : lo);
        hi = std::min(hi, bestHere + step);
        if (step == 1) break;
    }
    if (!best) return;
    splitByCost(codes, a, best, minCodes, cuts);
    cuts.push_back(best);
    splitByCost(codes, best, b, minCodes, cuts);
}

class SegmentEncoder {
public:
    SegmentEncoder(const uint8_t* data, size_t size, const Lh5Options& o)
        : data_(data), o_(o), finder_(data, size, o.maxChain) {}

    // Parses data[from, to) and writes its blocks.
    template <typename Out>
    void encode(Out& out, size_t from, size_t to) {
        findMatches(finder_, from, to, std::max(o_.niceLength, kMinMatch), matches_);
        std::vector<Code> first;
        lazyParse(data_, from, to, matches_, first);
        std::vector<Code> codes;
        if (!o_.segmentParse)
            codes.swap(first);
        else
            cheapestParse(data_, from, to, from, matches_, Costs(BlockTables(frequenciesOf(first.data(), first.size()))),
                          state_, codes);

        std::vector<size_t> cuts;
        splitByCost(codes, 0, codes.size(), kMinBlockCodes, cuts);
        cuts.push_back(codes.size());
        size_t a = 0, pos = from;
        for (size_t b : cuts) {
            // Blocks over the count limit are cut evenly.
            size_t pieces = (b - a + o_.blockCodes - 1) / o_.blockCodes;
            const size_t start = a;
            for (size_t k = 1; k <= pieces; ++k) {
                size_t e = start + (b - start) * k / pieces;
                size_t bytes = 0;
                for (size_t i = a; i < e; ++i) bytes += static_cast<size_t>(codeBytes(codes[i]));
                encodeBlock(out, codes.data() + a, e - a, pos, pos + bytes, from);
                pos += bytes;
                a = e;
            }
            if (!out.flushIfFull()) return;
        }
    }

private:
    static constexpr size_t kMinBlockCodes = 512;

    // Parses data[from, to) again under the costs of its best parse so far,
    // as long as that makes it smaller, and writes the smallest.
    template <typename Out>
    void encodeBlock(Out& out, const Code* initial, size_t count, size_t from, size_t to, size_t base) {
        best_.assign(initial, initial + count);
        Frequencies f = frequenciesOf(best_.data(), best_.size());
        BlockTables tb(f);
        uint64_t bestBits = tb.bits(f, best_.size());
        for (int pass = 0; pass < o_.passes; ++pass) {
            trial_.clear();
            cheapestParse(data_, from, to, base, matches_, Costs(tb), state_, trial_);
            if (trial_.size() > o_.blockCodes) break;
            Frequencies tf = frequenciesOf(trial_.data(), trial_.size());
            BlockTables ttb(tf);
            uint64_t bits = ttb.bits(tf, trial_.size());
            if (bits >= bestBits) break;
            bestBits = bits;
            best_.swap(trial_);
            tb = std::move(ttb);
        }
        writeBlock(out, best_.data(), best_.size(), tb);
    }

    const uint8_t* data_;
    const Lh5Options& o_;
    MatchFinder finder_;
    MatchLists matches_;
    ParseState state_;
    std::vector<Code> best_, trial_;
};

}  // namespace

Lh5Options lh5OptionsFor(size_t size) {
    Lh5Options o;
    if (size > kThoroughUpTo) {
        o.maxChain = 8;
        o.niceLength = 16;
        o.passes = 1;
        o.segmentParse = false;
    }
    return o;
}

Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit) {
    return encodeLh5(data, size, sink, limit, lh5OptionsFor(size));
}

Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options) {
    BitWriter out(sink, limit);
    SegmentEncoder enc(data, size, options);
    size_t segment = std::max<size_t>(options.segment, 1);
    size_t pos = 0;
    while (pos < size && out.ok()) {
        size_t end = pos + std::min(segment, size - pos);
        enc.encode(out, pos, end);
        pos = end;
    }
    if (out.ok()) out.finish();
    Lh5Result result;
    result.packedSize = out.total();
    result.sinkFailed = out.sinkFailed();
    result.complete = out.ok() && pos >= size;
    return result;
}

}  // namespace lha
