// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/lh5_encoder.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// The bits of one segment, MSB first, written by the thread that parsed it:
// whole bytes, then the bits of the last byte begun.
class SegmentBits {
public:
    // For the bits of a segment of `bytes` bytes: room for a quarter more
    // than they are (touched only as it is used).
    void clear(size_t bytes) {
        bytes_.clear();
        bytes_.reserve(bytes + bytes / 4);
        acc_ = 0;
        bits_ = 0;
    }
    void put(int n, uint32_t v) {
        acc_ = (acc_ << n) | (v & ((1u << n) - 1));
        bits_ += n;
        for (; bits_ >= 8; bits_ -= 8) bytes_.push_back(static_cast<uint8_t>(acc_ >> (bits_ - 8)));
    }
    bool flushIfFull() { return true; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int tailBits() const { return bits_; }
    uint32_t tail() const { return static_cast<uint32_t>(acc_) & ((1u << bits_) - 1); }

private:
    std::vector<uint8_t> bytes_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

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
    // The bits of a segment after those before; false once the output has
    // passed the limit or the sink failed.
    bool append(const SegmentBits& segment) {
        const std::vector<uint8_t>& b = segment.bytes();
        const size_t n = b.size();
        size_t i = 0;
        while (n - i >= 4) {
            for (size_t end = i + std::min(kFlushAt, (n - i) & ~size_t{3}); i < end; i += 4)
                put32(uint32_t{b[i]} << 24 | uint32_t{b[i + 1]} << 16 | uint32_t{b[i + 2]} << 8 | b[i + 3]);
            if (!flushIfFull()) return false;
        }
        for (; i < n; ++i) put(8, b[i]);
        if (segment.tailBits()) put(segment.tailBits(), segment.tail());
        return flushIfFull();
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
    void put32(uint32_t v) {
        acc_ = (acc_ << 32) | v;
        uint32_t w = static_cast<uint32_t>(acc_ >> bits_);
        uint8_t b[4] = {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                        static_cast<uint8_t>(w)};
        buf_.insert(buf_.end(), b, b + 4);
    }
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

// One code of a block: a literal (sym < 256) or a match length, with the
// position code of its distance. The distance itself is that of the nearest
// of the matches found there that give the length (MatchLists::nearest), or
// of the longest of them when the code is marked `longest` (which may give
// more: the lazy parse cuts a match at the end of a segment).
struct Code {
    uint16_t v;
    static Code literal(uint8_t byte) { return {byte}; }
    static Code match(uint32_t length, uint32_t distance, bool longest = false) {
        return {static_cast<uint16_t>((256 + length - kMinMatch) | positionCode(distance - 1) << 9 | longest << 13)};
    }
    int sym() const { return v & 511; }
    int position() const { return (v >> 9) & 15; }
    bool longest() const { return v >> 13; }
};
int codeBytes(const Code& k) { return k.sym() < 256 ? 1 : k.sym() - 256 + kMinMatch; }

// Codes in turn, in room touched only as it is used.
class Codes {
public:
    void clear() { size_ = 0; }
    void reserve(size_t n) {
        if (n <= room_) return;
        auto codes = std::make_unique_for_overwrite<Code[]>(n);
        std::copy(codes_.get(), codes_.get() + size_, codes.get());
        codes_ = std::move(codes);
        room_ = n;
    }
    void push(Code k) {
        if (size_ == room_) reserve(std::max<size_t>(1024, 2 * room_));
        codes_[size_++] = k;
    }
    const Code* data() const { return codes_.get(); }
    size_t size() const { return size_; }
    const Code& operator[](size_t i) const { return codes_[i]; }

private:
    std::unique_ptr<Code[]> codes_;
    size_t size_ = 0, room_ = 0;
};

struct Frequencies {
    uint32_t c[kNC] = {};
    uint32_t p[kNP] = {};
    void add(const Code& k) {
        ++c[k.sym()];
        if (k.sym() >= 256) ++p[k.position()];
    }
    void remove(const Code& k) {
        --c[k.sym()];
        if (k.sym() >= 256) --p[k.position()];
    }
    void subtract(const Frequencies& o) {
        for (int s = 0; s < kNC; ++s) c[s] -= o.c[s];
        for (int j = 0; j < kNP; ++j) p[j] -= o.p[j];
    }
};

// The code of up to N symbols.
template <int N>
struct Table {
    uint8_t len[N] = {};
    uint16_t code[N];
    int single = -1;  // the one used symbol of a code sent as a bare symbol, else -1
    uint64_t bits = 0;  // of the symbols coded with it, by the frequencies it was built from

    void build(const uint32_t* freq) {
        int used = 0, last = 0;
        for (int i = 0; i < N; ++i)
            if (freq[i]) ++used, last = i;
        bits = limitedCodeLengths(freq, N, kMaxCodeLen, len);
        single = used <= 1 ? last : -1;
    }
    // Needed only to write the block.
    void makeCodes() { canonicalCodes(len, N, code); }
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
void forEachLengthCode(const uint8_t* lens, size_t n, F&& f) {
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
template <typename Out, typename T>
void writeLengthTable(Out& out, const T& t, int nn, int nbit, int special) {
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
    Table<kNC> c;
    Table<kNP> p;
    Table<kNT> t;

    explicit BlockTables(const Frequencies& f) {
        c.build(f.c);
        p.build(f.p);
        if (c.single < 0) {
            uint32_t tf[kNT] = {};
            forEachLengthCode(c.len, kNC, [&](int sym, int, uint32_t) { ++tf[sym]; });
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
            size_t n = kNC;
            while (n > 0 && c.len[n - 1] == 0) --n;
            out.put(kCBit, static_cast<uint32_t>(n));
            forEachLengthCode(c.len, kNC, [&](int sym, int extraBits, uint32_t extra) {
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
        n.bits += c.bits + p.bits;
        for (int j = 2; j < kNP; ++j) n.bits += uint64_t{f.p[j]} * static_cast<uint64_t>(positionExtraBits(j));
        return n.bits;
    }
};

uint64_t blockBits(const Frequencies& f, size_t count) { return BlockTables(f).bits(f, count); }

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
    template <typename T>
    static void fill(uint32_t* cost, const T& t, int n) {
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

// The improving matches of every position of one segment, in position order:
// how many words each position's list takes, then the words of each list in
// turn. A match is a word of its distance (13 bits) and how much longer it is
// than the one before (3 bits; the first after kMinMatch - 1), or, when that
// is 8 or more, a word with 0 there and one of its length. The words of a
// segment are bounded, whatever its bytes: a list that would take the room
// the positions after it need keeps only its longest match, or the first
// bytes of it that one word gives. Only the room used is touched.
class MatchLists {
public:
    // Lists of more matches than this could need more words than a count holds.
    static constexpr int kMostMatches = 127;
    // The words a segment's lists take at most, for each two positions. The
    // most any segment took: Shift-JIS text of 16 words repeated 3.8, other
    // text 3.5, programs 2.1; random bytes of four values 5.4 (kept: 0.1 %
    // larger than all would make), of two more (0.5 %).
    static constexpr size_t kWordsPerTwoPositions = 5;

    // Lists for the positions [0, positions - 1).
    void clear(size_t positions) {
        count_.assign(positions, 0);
        used_ = 0;
        room_ = kWordsPerTwoPositions * positions / 2;
        if (room_ > allocated_) {
            words_ = std::make_unique_for_overwrite<uint16_t[]>(room_);
            allocated_ = room_;
        }
    }
    void add(size_t i, const Match* found, int n) {
        auto words = [](const Match* m, int count) {
            size_t w = 0;
            for (int k = 0, before = kMinMatch - 1; k < count; before = m[k++].length) w += m[k].length - before < 8 ? 1 : 2;
            return w;
        };
        // A word a position after this one is kept for it: when the room is
        // short, a list keeps its longest match only, and then only the
        // first bytes of it that one word can give.
        const size_t room = room_ - used_ - (count_.size() - 2 - i);
        Match cut;
        if (n > 1 && words(found, n) > room) {
            found += n - 1;
            n = 1;
        }
        if (n == 1 && words(found, 1) > room) {
            cut = {static_cast<uint16_t>(kMinMatch + 6), found->distance};
            found = &cut;
        }
        const size_t start = used_;
        uint32_t before = kMinMatch - 1;
        for (int k = 0; k < n; ++k) {
            uint32_t longer = found[k].length - before;
            before = found[k].length;
            words_[used_++] = static_cast<uint16_t>(found[k].distance | (longer < 8 ? longer << 13 : 0));
            if (longer >= 8) words_[used_++] = found[k].length;
        }
        count_[i] = static_cast<uint8_t>(used_ - start);
    }
    const uint8_t* counts() const { return count_.data(); }
    const uint16_t* words() const { return words_.get(); }
    // The length of the match whose word is words[*e], which moves *e past
    // its length word if it has one; `before` is the length of the match
    // before it in its list (kMinMatch - 1 for none).
    static uint32_t lengthAt(const uint16_t* words, size_t* e, uint32_t before) {
        uint32_t longer = words[*e] >> 13;
        return longer ? before + longer : words[++*e];
    }
    static uint32_t distanceAt(const uint16_t* words, size_t e) { return words[e] & 0x1FFFu; }
    // The length and distance of the longest match in the list that begins
    // at `at` and ends before `end` (which is not at).
    Match longest(size_t at, size_t end) const {
        uint32_t len = kMinMatch - 1, dist = 0;
        for (size_t e = at; e < end; ++e) {
            dist = distanceAt(words_.get(), e);
            len = lengthAt(words_.get(), &e, len);
        }
        return {static_cast<uint16_t>(len), static_cast<uint16_t>(dist)};
    }
    // The distance of the nearest match of at least len bytes in the list
    // that begins at `at`, as a parse takes it.
    uint32_t nearest(size_t at, uint32_t len) const {
        for (uint32_t before = kMinMatch - 1;; ++at) {
            size_t e = at;
            before = lengthAt(words_.get(), &at, before);
            if (before >= len) return distanceAt(words_.get(), e);
        }
    }
    // Once every position's list is in: marks where one in every kStep begins.
    void index() {
        marks_.clear();
        size_t at = 0;
        for (size_t p = 0; p < count_.size(); ++p) {
            if (p % kStep == 0) marks_.push_back(at);
            at += count_[p];
        }
    }
    // Where the list of position i begins.
    size_t offsetOf(size_t i) const {
        size_t at = marks_[i / kStep];
        for (size_t p = i - i % kStep; p < i; ++p) at += count_[p];
        return at;
    }

private:
    static constexpr size_t kStep = 1024;
    std::vector<uint8_t> count_;
    std::vector<size_t> marks_;
    std::unique_ptr<uint16_t[]> words_;
    size_t used_ = 0, room_ = 0, allocated_ = 0;
};

// Finds the matches of data[from, to). Inside a match of niceLength or more
// no further matches are looked for: the parse takes that match whole.
void findMatches(MatchFinder& finder, size_t from, size_t to, int niceLength, MatchLists& m) {
    m.clear(to - from + 1);
    Match found[kMaxMatch];
    for (size_t pos = from; pos < to;) {
        int n = finder.findAllAndInsert(pos, found);
        m.add(pos - from, found, n);
        ++pos;
        if (n && found[n - 1].length >= niceLength) {
            size_t end = std::min(to, pos - 1 + found[n - 1].length);
            for (; pos < end; ++pos) finder.insert(pos);
        }
    }
    m.index();
}

// Scratch arrays of the parse, kept across blocks.
struct ParseState {
    static constexpr size_t kRing = 2 * kMaxMatch;  // the costs ahead of a position, by position mod kRing
    uint32_t cost[kRing];
    // For each position the bytes of the code that reaches it on its cheapest
    // path, less one (0: a literal); read back, those of the code that
    // starts there.
    std::vector<uint8_t> via;
};

// The cheapest parse of data[from, to) under the costs, matches cut at `to`.
// `base` is the position of the match lists' first entry.
void cheapestParse(const uint8_t* data, size_t from, size_t to, size_t base, const MatchLists& m, const Costs& k,
                   ParseState& st, Codes& out) {
    const size_t n = to - from;
    if (st.via.size() < n + 1) {
        st.via.reserve(n + 1);  // exactly: the segment bounds it
        st.via.resize(n + 1);
    }
    uint32_t* cost = st.cost;
    uint8_t* via = st.via.data();
    constexpr size_t mask = ParseState::kRing - 1;
    std::fill(cost, cost + ParseState::kRing, kUnreached);
    cost[0] = 0;
    // Relaxations are branch-free: whether a path is cheaper is unpredictable.
    // (The byte is blended by a mask: as a choice, it is compiled to a branch.)
    auto relax = [](uint32_t* c, uint8_t* v, uint32_t value, uint8_t code) {
        bool better = value < *c;
        *c = better ? value : *c;
        uint32_t keep = better ? 0u : 0xFFu;
        *v = static_cast<uint8_t>((*v & keep) | (code & ~keep));
    };
    const uint8_t* counts = m.counts() + (from - base);
    const uint16_t* words = m.words();
    const size_t first = m.offsetOf(from - base);
    size_t at = first;
    for (size_t i = 0; i < n; ++i) {
        uint32_t here = cost[i & mask];
        cost[(i + kMaxMatch) & mask] = kUnreached;  // that of i - kMaxMatch before
        uint8_t lit = data[from + i];
        relax(cost + ((i + 1) & mask), via + i + 1, here + k.c[lit], 0);
        const uint32_t room = static_cast<uint32_t>(std::min<size_t>(n - i, kMaxMatch));
        uint32_t shorter = kMinMatch - 1;
        for (size_t e = at, end = at + counts[i]; e < end; ++e) {
            uint32_t withDist = here + k.p[positionCode(MatchLists::distanceAt(words, e) - 1u)];
            uint32_t length = MatchLists::lengthAt(words, &e, shorter);
            uint32_t longest = std::min<uint32_t>(length, room);
            for (uint32_t len = shorter + 1; len <= longest; ++len)
                relax(cost + ((i + len) & mask), via + i + len, withDist + k.c[256 + len - kMinMatch],
                      static_cast<uint8_t>(len - 1));
            if (longest < length) break;
            shorter = longest;
        }
        at += counts[i];
    }
    // Back from the end, each code's length moves to where it starts.
    uint8_t next = 0;
    for (size_t j = n; j > 0;) {
        uint8_t here = via[j];
        via[j] = next;
        next = here;
        j -= size_t{here} + 1;
    }
    via[0] = next;
    at = first;
    for (size_t i = 0; i < n;) {
        const uint32_t len = uint32_t{via[i]} + 1;
        out.push(len == 1 ? Code::literal(data[from + i]) : Code::match(len, m.nearest(at, len)));
        for (size_t p = i, end = i + len; p < end; ++p) at += counts[p];
        i += len;
    }
}

// A first parse to take costs from: the longest match, unless the next
// position has a longer one.
void lazyParse(const uint8_t* data, size_t from, size_t to, const MatchLists& m, Codes& out) {
    const uint8_t* counts = m.counts();
    // The longest match at pos, whose list begins at `at` and ends before
    // `end`, cut at `to`: its length (0 for none) and its distance.
    auto longest = [&](size_t pos, size_t at, size_t end) -> Match {
        if (at == end) return {};
        Match found = m.longest(at, end);
        found.length = static_cast<uint16_t>(std::min<size_t>(found.length, to - pos));
        return found.length >= kMinMatch ? found : Match{};
    };
    size_t at = 0;  // where the list of pos begins
    Match here = longest(from, 0, counts[0]);
    for (size_t pos = from; pos < to;) {
        const size_t end = at + counts[pos - from];
        const Match next = pos + 1 < to ? longest(pos + 1, end, end + counts[pos + 1 - from]) : Match{};
        if (here.length == 0 || next.length > here.length) {
            out.push(Code::literal(data[pos]));
            ++pos;
            at = end;
            here = next;
        } else {
            out.push(Code::match(here.length, here.distance, true));
            for (size_t p = pos, stop = pos + here.length; p < stop; ++p) at += counts[p - from];
            pos += here.length;
            if (pos < to) here = longest(pos, at, at + counts[pos - from]);
        }
    }
}

// Writes a block with the tables built from its codes' frequencies; the
// codes begin at index `first` of the match lists, which give the distances.
template <typename Out>
void writeBlock(Out& out, const Code* codes, size_t count, BlockTables& tb, const MatchLists& m, size_t first) {
    tb.c.makeCodes();
    tb.p.makeCodes();
    tb.t.makeCodes();
    tb.writeHeader(out, count);
    const uint8_t* counts = m.counts();
    size_t at = m.offsetOf(first);
    for (size_t i = 0, pos = first; i < count; ++i) {
        const int sym = codes[i].sym();
        tb.c.write(out, sym);
        if (sym < 256) {
            at += counts[pos++];
            continue;
        }
        const uint32_t len = static_cast<uint32_t>(sym - 256 + kMinMatch);
        const uint32_t d = (codes[i].longest() ? m.longest(at, at + counts[pos]).distance : m.nearest(at, len)) - 1;
        const int j = codes[i].position();
        tb.p.write(out, j);
        if (j > 1) out.put(j - 1, d);
        for (size_t end = pos + len; pos < end; ++pos) at += counts[pos];
    }
}

Frequencies frequenciesOf(const Code* codes, size_t count) {
    Frequencies f;
    for (size_t i = 0; i < count; ++i) f.add(codes[i]);
    return f;
}

// f log2 f: exact below 2^12 (a table), from log2 of the top 12 bits above.
class NLog2N {
public:
    static double of(uint32_t f) {
        static const NLog2N t;
        if (f < kExact) return t.exact_[f];
        int shift = std::bit_width(f) - kTopBits;
        return f * (shift + t.log2Top_[f >> shift]);
    }

private:
    static constexpr uint32_t kExact = 1u << 12;
    static constexpr int kTopBits = 12;
    NLog2N() {
        for (uint32_t f = 0; f < kExact; ++f) exact_[f] = f ? f * std::log2(double(f)) : 0;
        for (uint32_t v = 1; v < (1u << kTopBits); ++v) log2Top_[v] = std::log2(v + 0.5);
        log2Top_[0] = 0;
    }
    double exact_[kExact];
    double log2Top_[1u << kTopBits];
};

// The literal/length codes and the position codes of a block that occur in
// it, the only ones an estimate of a part of it looks at.
struct UsedCodes {
    uint16_t c[kNC], p[kNP];
    int nc = 0, np = 0;
    explicit UsedCodes(const Frequencies& f) {
        for (int s = 0; s < kNC; ++s)
            if (f.c[s]) c[nc++] = static_cast<uint16_t>(s);
        for (int j = 0; j < kNP; ++j)
            if (f.p[j]) p[np++] = static_cast<uint16_t>(j);
    }
};

// The bits of the two blocks whose frequencies are part and whole - part,
// estimated: the entropy of each table, the extra bits of the positions, and
// a few bits of table for each symbol given a length. It costs a pass over
// the symbols, where building a block's codes costs thousands of
// instructions.
double estimateBits(const Frequencies& whole, const UsedCodes& used, const Frequencies& part) {
    constexpr double kHeaderBits = 16 + 60 + 9 + 4, kBitsPerLength = 4, kBitsPerPosition = 3;
    auto entropies = [](const uint32_t* w, const uint32_t* p, const uint16_t* syms, int n, double perSymbol) {
        double sum = 0;
        uint64_t inPart = 0, inRest = 0;
        int given = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t f = p[syms[i]], g = w[syms[i]] - f;
            sum += NLog2N::of(f) + NLog2N::of(g);
            given += (f != 0) + (g != 0);
            inPart += f;
            inRest += g;
        }
        return NLog2N::of(static_cast<uint32_t>(inPart)) + NLog2N::of(static_cast<uint32_t>(inRest)) - sum +
               perSymbol * given;
    };
    double bits = 2 * kHeaderBits + entropies(whole.c, part.c, used.c, used.nc, kBitsPerLength) +
                  entropies(whole.p, part.p, used.p, used.np, kBitsPerPosition);
    for (int j = 2; j < kNP; ++j) bits += double(whole.p[j]) * positionExtraBits(j);
    return bits;
}

// Block ends within codes[a, b), whose frequencies are whole and exact size
// wholeBits: the cut where the estimates of the blocks on either side add
// up to the least (tried at evenly spread points, then again at closer ones
// around the best), taken when the exact sizes of those two blocks add up
// to fewer bits than one block; the same again on either side. Cut indexes
// go into cuts.
void splitByEstimate(const Codes& codes, size_t a, size_t b, const Frequencies& whole,
                     uint64_t wholeBits, size_t minCodes, std::vector<size_t>& cuts) {
    if (b - a < 2 * minCodes) return;
    constexpr size_t kTries = 16, kCloser = 8, kFinest = 16;
    const size_t lo = a + minCodes, hi = b - minCodes;
    const UsedCodes used(whole);
    Frequencies left;  // of codes[a, at)
    size_t at = a;
    for (; at < lo; ++at) left.add(codes[at]);
    size_t best = lo;
    double bestBits = estimateBits(whole, used, left);
    Frequencies bestLeft = left;
    size_t step = std::max<size_t>(1, (hi - lo) / kTries);
    for (size_t from = lo, to = hi;;) {
        for (size_t cut = from + step; cut <= to; cut += step) {
            for (; at < cut; ++at) left.add(codes[at]);
            double bits = estimateBits(whole, used, left);
            if (bits < bestBits) bestBits = bits, best = cut, bestLeft = left;
        }
        if (step <= kFinest) break;
        // Closer tries between the points tried on either side of the best.
        from = best > lo + step ? best - step : lo;
        to = std::min(hi, best + step);
        left = bestLeft;
        for (at = best; at > from;) left.remove(codes[--at]);
        step = std::max<size_t>(1, step / kCloser);
    }
    Frequencies right = whole;
    right.subtract(bestLeft);
    uint64_t leftBits = blockBits(bestLeft, best - a), rightBits = blockBits(right, b - best);
    if (leftBits + rightBits >= wholeBits) return;
    splitByEstimate(codes, a, best, bestLeft, leftBits, minCodes, cuts);
    cuts.push_back(best);
    splitByEstimate(codes, best, b, right, rightBits, minCodes, cuts);
}

class SegmentEncoder {
public:
    SegmentEncoder(const uint8_t* data, size_t size, const Lh5Options& o)
        : data_(data), o_(o), finder_(data, size, std::min(o.maxDepth, MatchLists::kMostMatches), std::max(o.niceLength, kMinMatch)) {}

    // The data seen through another pointer from now on (positions stay).
    void rebase(const uint8_t* data) {
        data_ = data;
        finder_.rebase(data);
    }

    // Parses data[from, to) into its blocks. The match finder starts afresh
    // with the window before from, so that a segment's blocks are the same
    // whatever was parsed before it.
    // Each block is written into out once it is parsed; false when out has
    // stopped taking them.
    template <typename Out>
    bool parse(size_t from, size_t to, Out& out) {
        finder_.restart();
        for (size_t pos = from - std::min(from, kMaxDistance); pos < from; ++pos) finder_.insert(pos);
        findMatches(finder_, from, to, std::max(o_.niceLength, kMinMatch), matches_);
        // At most a code a byte: no room is copied as the codes grow.
        for (Codes* c : {&first_, &codes_, &trials_[0], &trials_[1]}) {
            c->clear();
            c->reserve(to - from);
        }
        lazyParse(data_, from, to, matches_, first_);
        Codes& codes = o_.segmentParse ? codes_ : first_;
        if (o_.segmentParse) {
            cheapestParse(data_, from, to, from, matches_,
                          Costs(BlockTables(frequenciesOf(first_.data(), first_.size()))), state_, codes_);
        }
        cuts_.clear();
        Frequencies all = frequenciesOf(codes.data(), codes.size());
        splitByEstimate(codes, 0, codes.size(), all, blockBits(all, codes.size()), kMinBlockCodes, cuts_);
        cuts_.push_back(codes.size());
        size_t a = 0, pos = from;
        for (size_t b : cuts_) {
            // Blocks over the count limit are cut evenly.
            size_t pieces = (b - a + o_.blockCodes - 1) / o_.blockCodes;
            const size_t start = a;
            for (size_t k = 1; k <= pieces; ++k) {
                size_t e = start + (b - start) * k / pieces;
                size_t bytes = 0;
                for (size_t i = a; i < e; ++i) bytes += static_cast<size_t>(codeBytes(codes[i]));
                parseBlock(codes.data() + a, e - a, pos, pos + bytes, from, out);
                if (!out.flushIfFull()) return false;
                pos += bytes;
                a = e;
            }
        }
        return true;
    }

private:
    static constexpr size_t kMinBlockCodes = 512;

    // Parses data[from, to) again under the costs of its best parse so far,
    // as long as that makes it smaller, and keeps the smallest.
    template <typename Out>
    void parseBlock(const Code* initial, size_t count, size_t from, size_t to, size_t base, Out& out) {
        const Code* best = initial;
        size_t bestCount = count;
        Frequencies f = frequenciesOf(best, bestCount);
        BlockTables tb(f);
        uint64_t bestBits = tb.bits(f, bestCount);
        for (int pass = 0; pass < o_.passes; ++pass) {
            Codes& trial = best == trials_[0].data() ? trials_[1] : trials_[0];
            trial.clear();
            cheapestParse(data_, from, to, base, matches_, Costs(tb), state_, trial);
            if (trial.size() > o_.blockCodes) break;
            Frequencies tf = frequenciesOf(trial.data(), trial.size());
            BlockTables ttb(tf);
            uint64_t bits = ttb.bits(tf, trial.size());
            if (bits >= bestBits) break;
            bestBits = bits;
            best = trial.data();
            bestCount = trial.size();
            tb = ttb;
        }
        writeBlock(out, best, bestCount, tb, matches_, from - base);
    }

    const uint8_t* data_;
    const Lh5Options& o_;
    MatchFinder finder_;
    MatchLists matches_;
    ParseState state_;
    Codes first_, codes_, trials_[2];
    std::vector<size_t> cuts_;
};

// Segments parsed by worker threads side by side, a few ahead of the one
// being written, and written in order by the calling thread.
class ParallelSegments {
public:
    ParallelSegments(const DataWindow& window, size_t size, const Lh5Options& o, int threads)
        : window_(window), size_(size), o_(o), slots_(static_cast<size_t>(threads) + 1), done_(slots_.size(), 0) {
        workers_.reserve(static_cast<size_t>(threads));
        // As many as can be started (none: started() says so).
        try {
            for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    size_t started() const { return workers_.size(); }
    ~ParallelSegments() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    // Writes every segment while the output takes it; false when the data
    // of a segment could not be had.
    bool writeAll(BitWriter& out) {
        const size_t count = segments();
        for (size_t k = 0; k < count && out.ok(); ++k) {
            SegmentBits& s = slots_[k % slots_.size()];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return done_[k % slots_.size()] == k + 1 || unshown_; });
                if (unshown_) return false;
            }
            out.append(s);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                written_ = k + 1;
            }
            changed_.notify_all();
        }
        return true;
    }

private:
    size_t segments() const { return (size_ + o_.segment - 1) / o_.segment; }
    void work() {
        SegmentEncoder enc(nullptr, size_, o_);
        for (;;) {
            size_t k;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || next_ >= segments() || next_ < written_ + slots_.size(); });
                if (stop_ || next_ >= segments()) return;
                k = next_++;
            }
            size_t from = k * o_.segment, to = std::min(size_, from + o_.segment);
            const uint8_t* data = window_(from, to);
            if (data != nullptr) {
                SegmentBits& bits = slots_[k % slots_.size()];
                bits.clear(to - from);
                enc.rebase(data);
                enc.parse(from, to, bits);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_[k % slots_.size()] = k + 1;
                unshown_ = unshown_ || data == nullptr;
            }
            changed_.notify_all();
        }
    }

    const DataWindow& window_;
    size_t size_;
    const Lh5Options& o_;
    std::vector<SegmentBits> slots_;  // segment k in slot k mod their number
    std::vector<size_t> done_;          // k + 1 once segment k is parsed into its slot
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;     // the next segment to parse
    size_t written_ = 0;  // segments written; their slots are free
    bool stop_ = false;
    bool unshown_ = false;  // a segment's data could not be had: nothing more is written
    std::vector<std::thread> workers_;
};

}  // namespace

// The processors this process may run on (fewer than the machine has under
// taskset or a container's CPU set).
static unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

Lh5Options lh5OptionsFor(size_t size) {
    Lh5Options o;
    if (size > kThoroughUpTo) {
        o.maxDepth = 8;
        o.segment = 256 * 1024;
        o.niceLength = 16;
        o.passes = 1;
        o.segmentParse = false;
        o.threads = static_cast<int>(std::clamp(usableProcessors(), 1u, 4u));
    }
    return o;
}

Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit) {
    return encodeLh5(data, size, sink, limit, lh5OptionsFor(size));
}

Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options) {
    return encodeLh5(size, [data](size_t, size_t) { return data; }, sink, limit, options);
}

Lh5Result encodeLh5(size_t size, const DataWindow& window, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options) {
    BitWriter out(sink, limit);
    Lh5Options o = options;
    o.segment = std::max<size_t>(o.segment, 1);
    const size_t segments = (size + o.segment - 1) / o.segment;
    const int threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(o.threads, 1)), segments));
    bool shown = true;
    std::optional<ParallelSegments> parallel;
    if (threads > 1) parallel.emplace(window, size, o, threads);
    if (parallel && parallel->started() > 0) {
        shown = parallel->writeAll(out);
    } else {
        // (Also when no thread could be started: the process may be short of them.)
        SegmentEncoder enc(nullptr, size, o);
        for (size_t from = 0; from < size && out.ok() && shown; from += o.segment) {
            const size_t to = std::min(size, from + o.segment);
            const uint8_t* data = window(from, to);
            if (!(shown = data != nullptr)) break;
            enc.rebase(data);
            enc.parse(from, to, out);
        }
    }
    if (out.ok() && shown) out.finish();
    Lh5Result result;
    result.packedSize = out.total();
    result.sinkFailed = out.sinkFailed();
    result.complete = out.ok() && shown;
    return result;
}

}  // namespace lha
