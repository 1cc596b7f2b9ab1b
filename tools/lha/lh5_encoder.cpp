#include "lh5_encoder.h"

#include <bit>
#include <vector>

#include "huffman.h"
#include "match_finder.h"

namespace lha {
namespace {

constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // 510 literal/length codes
constexpr int kNP = 14;                                 // position codes 0..13
constexpr int kNT = 19;                                 // code-length codes
constexpr int kCBit = 9, kPBit = 4, kTBit = 5;
constexpr int kMaxCodeLen = 16;
constexpr size_t kFlushAt = 1 << 16;

// MSB-first bit output, handed to the sink in chunks.
class BitWriter {
public:
    BitWriter(const ByteSink& sink, uint64_t limit) : sink_(sink), limit_(limit) { buf_.reserve(kFlushAt + 64); }

    void put(int n, uint32_t v) {
        if (n == 0) return;
        acc_ = (acc_ << n) | (v & ((1u << n) - 1));
        bits_ += n;
        while (bits_ >= 8) {
            bits_ -= 8;
            buf_.push_back(static_cast<uint8_t>(acc_ >> bits_));
        }
        acc_ &= (uint64_t{1} << bits_) - 1;
    }
    // Pads the last byte and hands everything out.
    void finish() {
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

int positionCode(uint32_t d) { return d == 0 ? 0 : std::bit_width(d); }

struct Table {
    std::vector<uint8_t> len;
    std::vector<uint16_t> code;
    int single = -1;  // the one used symbol of a code sent as a bare symbol, else -1

    void build(const std::vector<uint32_t>& freq) {
        int used = 0, last = 0;
        for (size_t i = 0; i < freq.size(); ++i)
            if (freq[i]) ++used, last = static_cast<int>(i);
        len = limitedCodeLengths(freq, kMaxCodeLen);
        code = canonicalCodes(len);
        single = used <= 1 ? last : -1;
    }
    void write(BitWriter& out, int sym) const { out.put(len[sym], code[sym]); }
};

class BlockEncoder {
public:
    BlockEncoder(BitWriter& out) : out_(out), cFreq_(kNC), pFreq_(kNP) {}

    void literal(uint8_t c) {
        codes_.push_back(c);
        ++cFreq_[c];
    }
    void match(int length, uint32_t distance) {
        uint16_t c = static_cast<uint16_t>(256 + length - kMinMatch);
        codes_.push_back(c);
        ++cFreq_[c];
        uint32_t d = distance - 1;
        dists_.push_back(static_cast<uint16_t>(d));
        ++pFreq_[positionCode(d)];
    }
    size_t pending() const { return codes_.size(); }

    void emit() {
        if (codes_.empty()) return;
        Table c, p, t;
        c.build(cFreq_);
        p.build(pFreq_);
        out_.put(16, static_cast<uint32_t>(codes_.size()));
        if (c.single >= 0) {
            out_.put(kTBit, 0);
            out_.put(kTBit, 0);
            out_.put(kCBit, 0);
            out_.put(kCBit, static_cast<uint32_t>(c.single));
        } else {
            t.build(codeLengthFrequencies(c.len));
            writeLengthTable(t, kNT, kTBit, 3);
            writeLiteralLengths(c, t);
        }
        writeLengthTable(p, kNP, kPBit, -1);

        size_t di = 0;
        for (uint16_t sym : codes_) {
            c.write(out_, sym);
            if (sym >= 256) {
                uint32_t d = dists_[di++];
                int j = positionCode(d);
                p.write(out_, j);
                if (j > 1) out_.put(j - 1, d);
            }
        }
        codes_.clear();
        dists_.clear();
        std::fill(cFreq_.begin(), cFreq_.end(), 0);
        std::fill(pFreq_.begin(), pFreq_.end(), 0);
    }

private:
    // Runs of zero lengths: 1-2 as single zeros (code 0), 3-18 as code 1 and
    // 4 bits, 19 as a zero and a run of 18, 20 and more as code 2 and 9 bits.
    template <typename F>
    static void forEachLengthCode(const std::vector<uint8_t>& lens, F&& f) {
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
    static std::vector<uint32_t> codeLengthFrequencies(const std::vector<uint8_t>& lens) {
        std::vector<uint32_t> freq(kNT, 0);
        forEachLengthCode(lens, [&](int sym, int, uint32_t) { ++freq[sym]; });
        return freq;
    }
    void writeLiteralLengths(const Table& c, const Table& t) {
        size_t n = c.len.size();
        while (n > 0 && c.len[n - 1] == 0) --n;
        out_.put(kCBit, static_cast<uint32_t>(n));
        forEachLengthCode(c.len, [&](int sym, int extraBits, uint32_t extra) {
            t.write(out_, sym);
            if (extraBits > 0) out_.put(extraBits, extra);
        });
    }
    // The code-length code and the position code: a count, then each length
    // in 3 bits (7 and more as 7 followed by a unary tail); after the entry
    // before `special` a 2-bit count of zero lengths that follow.
    void writeLengthTable(const Table& t, int nn, int nbit, int special) {
        if (t.single >= 0) {
            out_.put(nbit, 0);
            out_.put(nbit, static_cast<uint32_t>(t.single));
            return;
        }
        int n = nn;
        while (n > 0 && t.len[n - 1] == 0) --n;
        out_.put(nbit, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            int k = t.len[i++];
            if (k <= 6) {
                out_.put(3, static_cast<uint32_t>(k));
            } else {
                out_.put(3, 7);
                for (int r = k - 7; r > 0; --r) out_.put(1, 1);
                out_.put(1, 0);
            }
            if (i == special) {
                int z = 0;
                while (z < 3 && i < n && t.len[i] == 0) ++z, ++i;
                out_.put(2, static_cast<uint32_t>(z));
            }
        }
    }

    BitWriter& out_;
    std::vector<uint16_t> codes_;
    std::vector<uint16_t> dists_;
    std::vector<uint32_t> cFreq_;
    std::vector<uint32_t> pFreq_;
};

}  // namespace

Lh5Result encodeLh5(const uint8_t* data, size_t size, const ByteSink& sink, uint64_t limit,
                    const Lh5Options& options) {
    BitWriter out(sink, limit);
    BlockEncoder block(out);
    MatchFinder finder(data, size, options.maxChain);
    Lh5Result result;

    // A length-3 match this far back costs about as much as three literals.
    constexpr uint32_t kFarForShort = 4096;
    auto usable = [&](const Match& m) { return m.length > kMinMatch || (m.length == kMinMatch && m.distance <= kFarForShort); };

    auto endBlockIfFull = [&] {
        if (block.pending() >= options.blockCodes) {
            block.emit();
            return out.flushIfFull();
        }
        return true;
    };

    size_t pos = 0;
    Match cur = finder.find(0);
    finder.insert(0);
    while (pos < size) {
        if (!usable(cur)) {
            block.literal(data[pos]);
            ++pos;
            if (pos < size) {
                cur = finder.find(pos);
                finder.insert(pos);
            }
        } else {
            // Lazy evaluation: a longer match one byte on is worth a literal.
            if (cur.length < options.lazyBelow && pos + 1 < size) {
                Match next = finder.find(pos + 1);
                finder.insert(pos + 1);
                if (usable(next) && next.length > cur.length) {
                    block.literal(data[pos]);
                    ++pos;
                    cur = next;
                    if (!endBlockIfFull()) break;
                    continue;
                }
                block.match(cur.length, cur.distance);
                size_t end = pos + static_cast<size_t>(cur.length);
                for (size_t q = pos + 2; q < end; ++q) finder.insert(q);
                pos = end;
            } else {
                block.match(cur.length, cur.distance);
                size_t end = pos + static_cast<size_t>(cur.length);
                for (size_t q = pos + 1; q < end; ++q) finder.insert(q);
                pos = end;
            }
            if (pos < size) {
                cur = finder.find(pos);
                finder.insert(pos);
            }
        }
        if (!endBlockIfFull()) break;
    }
    if (out.ok()) {
        block.emit();
        out.finish();
    }
    result.packedSize = out.total();
    result.sinkFailed = out.sinkFailed();
    result.complete = out.ok() && pos >= size;
    return result;
}

}  // namespace lha
