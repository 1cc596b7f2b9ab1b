// SPDX-License-Identifier: GPL-3.0-or-later
// The -lh5- bit reader, table builder and decoder on exact bit streams.
#include <gtest/gtest.h>

#include "decoders/bitreader.h"
#include "decoders/huffman.h"
#include "archive_support.h"

namespace {

class Lh5Test : public ::testing::Test {
protected:
    void TearDown() override { closeArchive(); }
    TempDir dir;
};

// ---- Bit reader --------------------------------------------------------

TEST_F(Lh5Test, BitReaderTakesBitsMostSignificantFirstAndReadsFFhPastTheEnd) {
    ASSERT_TRUE(openArchive(dir.write("BITS.BIN", {0xA5, 0x0F, 0x3C})));
    startBits(testDecoder.bits, testWalk.archiveFile);
    EXPECT_EQ(testDecoder.bits.bitBuf, 0xA50F);
    EXPECT_EQ(getBits(testDecoder.bits, 3), 0x5);          // 101
    EXPECT_EQ(getBits(testDecoder.bits, 0), 0);
    EXPECT_EQ(getBits(testDecoder.bits, 9), 0x050);        // 0 0101 0000
    EXPECT_EQ(testDecoder.bits.bitBuf, 0xF3C0 | 0x000F);  // 1111, then 3Ch, then the first FFh bits
    EXPECT_EQ(getBits(testDecoder.bits, 16), 0xF3CF);
    dropBits(testDecoder.bits, 5);
    EXPECT_EQ(getBits(testDecoder.bits, 16), 0xFFFF);      // the end of the file reads as ones
}

// ---- Table builder -----------------------------------------------------

CodeLengths lengthsOf(const std::vector<uint8_t>& lens) {
    CodeLengths c;
    clearLengths(c);
    for (size_t s = 0; s < lens.size(); s++)
        if (lens[s] != 0) addLength(c, int(s), lens[s]);
    return c;
}

TEST_F(Lh5Test, TableFillsOneRunOfEntriesPerShortCode) {
    HuffmanCode code;
    uint16_t table[256];
    ASSERT_EQ(makeTable(code, lengthsOf({2, 2, 2, 3, 3}), 8, table), 0);
    const struct { int from, to; uint16_t sym, len; } runs[] = {
        {0, 63, 0, 2}, {64, 127, 1, 2}, {128, 191, 2, 2}, {192, 223, 3, 3}, {224, 255, 4, 3}};
    for (const auto& r : runs)
        for (int i = r.from; i <= r.to; i++) ASSERT_EQ(table[i], codeEntry(r.sym, r.len)) << "entry " << i;
}

// Lengths 1, 2, ..., 15, 15 and a table of 8 bits: symbol s < 15 is s
// ones and a zero, symbol 15 fifteen ones; those of 8 bits and more are
// found past the table by their length.
TEST_F(Lh5Test, CodesLongerThanTheTableAreFoundByTheirLength) {
    std::vector<uint8_t> lens;
    for (int i = 0; i < 15; i++) lens.push_back(uint8_t(i + 1));
    lens.push_back(15);
    HuffmanCode code;
    uint16_t table[256];
    ASSERT_EQ(makeTable(code, lengthsOf(lens), 8, table), 0);
    EXPECT_EQ(table[0x00], codeEntry(0, 1));
    EXPECT_EQ(table[0x80], codeEntry(1, 2));
    EXPECT_EQ(table[0xFE], codeEntry(7, 8));   // 1111 1110
    EXPECT_EQ(table[0xFF], LongCode);
    for (int s = 8; s < 16; s++) {
        int ones = s < 15 ? s : 15;
        uint16_t window = uint16_t(0xFFFF << (16 - ones));
        for (uint16_t tail : {0x0000, 0x5555 >> (ones + 1)}) {   // whatever bits follow the code
            int length = 0;
            EXPECT_EQ(longCodeSymbol(code, uint16_t(window | tail), 8, &length), s) << s;
            EXPECT_EQ(length, s < 15 ? s + 1 : 15) << s;
        }
    }
}

// Complete codes of mixed lengths (leaves split at random up to 16 bits,
// given to scattered symbols) through tables of 1 to 15 bits: each
// symbol's canonical code, followed by any bits, reads as that symbol and
// that length.
TEST_F(Lh5Test, EveryTableSizeReadsEveryCode) {
    unsigned seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int leaves : {2, 19, 140, 510}) {
        std::vector<int> depth = {0};
        while (int(depth.size()) < leaves) {
            size_t at = next() % depth.size();
            if (depth[at] == 16) continue;
            depth[at]++;
            depth.push_back(depth[at]);
        }
        std::vector<int> lens(510, 0);
        std::vector<int> symbols(510);
        for (int i = 0; i < 510; i++) symbols[size_t(i)] = i;
        for (int i = 509; i > 0; i--) std::swap(symbols[size_t(i)], symbols[next() % unsigned(i + 1)]);
        for (size_t i = 0; i < depth.size(); i++) lens[size_t(symbols[i])] = depth[i];
        std::vector<uint32_t> codes = canonicalCodes(lens);
        CodeLengths lengths;
        clearLengths(lengths);
        for (int sym = 0; sym < 510; sym++)
            if (lens[size_t(sym)] != 0) addLength(lengths, sym, lens[size_t(sym)]);
        for (int bits = 1; bits <= 15; bits++) {
            HuffmanCode code;
            std::vector<uint16_t> table(size_t(1) << bits, 0x1234);
            ASSERT_EQ(makeTable(code, lengths, bits, table.data()), 0) << leaves << " leaves, " << bits << " bits";
            for (int sym = 0; sym < 510; sym++) {
                int len = lens[size_t(sym)];
                if (len == 0) continue;
                uint16_t window = uint16_t((codes[size_t(sym)] << (16 - len)) | (next() & (0xFFFF >> len)));
                uint16_t entry = table[window >> (16 - bits)];
                int gotLen = 0;
                int got = entry != LongCode ? entrySymbol(entry) : longCodeSymbol(code, window, bits, &gotLen);
                if (entry != LongCode) gotLen = entryLength(entry);
                ASSERT_EQ(got, sym) << leaves << " leaves, " << bits << " bits";
                ASSERT_EQ(gotLen, len) << leaves << " leaves, " << bits << " bits, symbol " << sym;
                ASSERT_EQ(entry == LongCode, len > bits) << sym;
            }
        }
    }
}

TEST_F(Lh5Test, TableBuilderRefusesLengthsThatAreNoCompleteCode) {
    const struct { const char* what; std::vector<uint8_t> lens; } cases[] = {
        {"incomplete: one code of one bit", {1, 0, 0}},
        {"incomplete: nothing used", {0, 0, 0}},
        {"overfull", {1, 1, 1}},
        {"incomplete past the table: 9 bits missing", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    HuffmanCode code;
    uint16_t table[256];
    for (const auto& c : cases) EXPECT_EQ(makeTable(code, lengthsOf(c.lens), 8, table), -1) << c.what;
}

// ---- Decoder -----------------------------------------------------------

TEST_F(Lh5Test, LiteralsStopAfter144BytesAndMinusOneStays) {
    Bytes text;
    for (int i = 0; i < 200; i++) text.push_back(uint8_t('a' + i % 26));
    ASSERT_TRUE(startDecoding(dir, literalStream(text, 200)));
    Bytes out = drain();
    EXPECT_EQ(out, Bytes(text.begin(), text.begin() + 144));
    EXPECT_EQ(nextDecodedByte(testDecoder), -1);
    EXPECT_EQ(nextDecodedByte(testDecoder), -1);
}

TEST_F(Lh5Test, ZeroCountSingleCodeTakesNoBits) {
    Lh5Writer w;
    w.bits.put(16, 200);
    w.auxSingle(5, 0);
    w.auxSingle(9, 0x41);
    w.auxSingle(4, 0);
    ASSERT_TRUE(startDecoding(dir, w.bits.finish()));
    EXPECT_EQ(drain(), Bytes(144, 0x41));
}

TEST_F(Lh5Test, MatchesCopyFromTheDictionary) {
    const struct {
        const char* what;
        Bytes prefix;      // literals first
        int length, distance;
        Bytes expect;      // start of the output
        size_t total;
    } cases[] = {
        {"reaching before the first byte copies spaces", {'X'}, 5, 100, {'X', ' ', ' ', ' ', ' ', ' '}, 0},
        {"overlapping copy repeats the bytes just written", {'a', 'b'}, 6, 1, {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}, 0},
        {"distance 0 repeats the last byte", {'z'}, 3, 0, {'z', 'z', 'z', 'z'}, 0},
    };
    for (const auto& c : cases) {
        Lh5Writer w;
        beginBlock(w, 1000, allSymbols(), allPositions());
        for (uint8_t b : c.prefix) w.literal(b);
        w.match(c.length, c.distance);
        for (int i = 0; i < 150; i++) w.literal('.');
        ASSERT_TRUE(startDecoding(dir, w.bits.finish())) << c.what;
        Bytes out = drain();
        ASSERT_GE(out.size(), c.expect.size()) << c.what;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.expect.size())), c.expect) << c.what;
        EXPECT_EQ(out[c.expect.size()], '.') << c.what;
        closeArchive();
    }
}

// A member whose data is shorter than the start ends with its last code:
// the bits after its data are the next member's, never read as a block.
TEST_F(Lh5Test, AMemberShorterThanTheStartEndsWithItsLastCode) {
    for (uint16_t n : {1, 100, 143}) {
        Bytes text;
        for (int i = 0; i < n; i++) text.push_back(uint8_t('a' + i % 26));
        Member m;
        m.name = "SHORT.JSW";
        m.size = n;
        m.data = literalStream(text, n);
        Member next;
        next.name = "NEXT.JSW";
        next.data = Bytes(300, 0xB7);
        ASSERT_TRUE(openArchive(dir.write("TWO.LZH", concat({level1Member(m), level1Member(next)}))));
        char name[MemberNameSize];
        ASSERT_TRUE(readMemberHeader(testWalk, name));
        ASSERT_EQ(startMemberDecode(testDecoder, testWalk), 0);
        EXPECT_EQ(drain(), text) << n;
        EXPECT_FALSE(testDecoder.badStream) << n;
        closeArchive();
    }
}

// -lh6-, -lh7- and -lhx- reach back 32, 64 and 512 KB: a match from before the first
// byte is blanks however far it reaches (not bytes already written, as a
// distance taken modulo 8 KB would give), then the bytes from the first on.
TEST_F(Lh5Test, FarMatchesBeforeTheFirstByteAreBlanks) {
    const struct {
        const char* method;
        int positions, countBits, distance;
    } cases[] = {{"-lh7-", 17, 5, 8197}, {"-lh7-", 17, 5, 65535}, {"-lh6-", 16, 5, 8201}, {"-lhx-", 20, 5, 524287}};
    for (const auto& c : cases) {
        Lh5Writer w;
        beginBlock(w, 1000, allSymbols(), allPositions(c.positions), c.countBits);
        for (char ch : std::string("0123456789")) w.literal(uint8_t(ch));
        w.match(4, c.distance);
        w.match(12, 15);   // from 2 before the first byte
        for (int i = 0; i < 150; i++) w.literal('.');
        ASSERT_TRUE(startDecoding(dir, w.bits.finish(), c.method)) << c.method << " " << c.distance;
        Bytes out = drain();
        std::string expect = "0123456789    " "  0123456789";
        ASSERT_GE(out.size(), expect.size());
        EXPECT_EQ(std::string(out.begin(), out.begin() + long(expect.size())), expect) << c.method << " " << c.distance;
        closeArchive();
    }
}

TEST_F(Lh5Test, MatchOf256AfterByte143CompletesTo399Bytes) {
    Lh5Writer w;
    beginBlock(w, 1000, allSymbols(), allPositions());
    for (int i = 0; i < 143; i++) w.literal(uint8_t('0' + i % 10));
    w.match(256, 9);
    w.literal('!');
    ASSERT_TRUE(startDecoding(dir, w.bits.finish()));
    Bytes out = drain();
    ASSERT_EQ(out.size(), 399u);
    for (size_t i = 143; i < 399; i++) ASSERT_EQ(out[i], out[i - 10]) << i;
    EXPECT_EQ(nextDecodedByte(testDecoder), -1);
}

// Literal codes of up to 16 bits (walked past the 12-bit table) and
// position codes of 13 bits (walked past the 8-bit table).
TEST_F(Lh5Test, LongCodesAreDecodedThroughTheTree) {
    std::vector<int> symLens(510, 0);
    const std::string letters = "abcdefghijklmnop";   // lengths 1 to 16
    for (size_t i = 0; i < letters.size(); i++) symLens[size_t(letters[i])] = int(i) + 1;
    symLens[256] = 16;                                 // matches of length 3
    std::vector<int> posLens(14, 0);
    for (int j = 13; j >= 2; j--) posLens[size_t(j)] = 14 - j;   // j = 13: 1 bit ... j = 2: 12 bits
    posLens[1] = 13;
    posLens[0] = 13;

    Lh5Writer w;
    beginBlock(w, 1000, symLens, posLens);
    std::string expect;
    for (char ch : std::string("ponmlkjihgfedcba")) {
        w.literal(uint8_t(ch));
        expect += ch;
    }
    w.match(3, 0);       // distance 0: "aaa"
    w.match(3, 1);       // distance 1: from two bytes back, "aaa"
    w.match(3, 5000);    // before the first byte: spaces
    expect += "aaaaaa   ";
    while (expect.size() < 144) {
        char ch = letters[expect.size() % 16];
        w.literal(uint8_t(ch));
        expect += ch;
    }
    ASSERT_TRUE(startDecoding(dir, w.bits.finish()));
    Bytes out = drain();
    EXPECT_EQ(std::string(out.begin(), out.end()), expect);
}

TEST_F(Lh5Test, ANewBlockStartsWhenTheBlockSizeIsUsedUp) {
    Lh5Writer w;
    beginBlock(w, 100, allSymbols(), allPositions());
    for (int i = 0; i < 100; i++) w.literal('x');
    // Second block: other lengths, so a missed block change would misread it.
    std::vector<int> used;
    for (int i = 0; i < 256; i++) used.push_back(i);
    used.push_back(300);
    used.push_back(301);
    beginBlock(w, 100, completeLengths(510, used), allPositions());
    for (int i = 0; i < 50; i++) w.literal('y');
    ASSERT_TRUE(startDecoding(dir, w.bits.finish()));
    Bytes out = drain();
    Bytes expect(100, 'x');
    expect.insert(expect.end(), 44, 'y');
    EXPECT_EQ(out, expect);
}

TEST_F(Lh5Test, BlockSizeZeroCountsFrom65535) {
    ASSERT_TRUE(startDecoding(dir, literalStream(Bytes(150, 'k'), 0)));
    EXPECT_EQ(drain(), Bytes(144, 'k'));
}

TEST_F(Lh5Test, StoredMembersGiveTheirStartAsItIs) {
    Bytes text;
    for (int i = 0; i < 300; i++) text.push_back(uint8_t(i * 7));
    const struct {
        uint32_t size, packed;  // header fields
        size_t expect;          // bytes given out
    } cases[] = {{300, 300, 144}, {100, 100, 100}, {300, 20, 20}, {20, 300, 20}, {0, 0, 0}};
    for (const auto& c : cases) {
        Member m;
        m.name = "TEST.JSW";
        m.method = "-lh0-";
        m.size = c.size;
        m.data = Bytes(text.begin(), text.begin() + c.packed);
        ASSERT_TRUE(openArchive(dir.write("ONE.LZH", level1Member(m))));
        char name[MemberNameSize];
        ASSERT_TRUE(readMemberHeader(testWalk, name));
        ASSERT_EQ(startMemberDecode(testDecoder, testWalk), 0);
        EXPECT_EQ(drain(), Bytes(text.begin(), text.begin() + long(c.expect))) << c.size << " " << c.packed;
        EXPECT_EQ(nextDecodedByte(testDecoder), -1);
        closeArchive();
    }
}

// Methods the bundled archiver does not extract either.
TEST_F(Lh5Test, OtherMethodsAreNotDecoded) {
    for (const char* method : {"-lh2-", "-lh3-", "-lh8-", "-pm3-", "-LH5-", "-LH0-"}) {
        EXPECT_FALSE(startDecoding(dir, literalStream(Bytes(150, 'k'), 150), method)) << method;
        closeArchive();
    }
}

// Streams that no encoder makes end the member at once (or after the bytes
// decoded before the fault), never with a read outside the tables.
TEST_F(Lh5Test, BadStreamsGiveAnEarlyMinusOne) {
    const struct {
        const char* what;
        void (*write)(Lh5Writer&);
    } cases[] = {
        {"code-length count over 19", [](Lh5Writer& w) { w.bits.put(16, 500); w.bits.put(5, 20); }},
        {"code-length single code over 18", [](Lh5Writer& w) { w.bits.put(16, 500); w.auxSingle(5, 19); }},
        {"code length over 16", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.bits.put(5, 2);
             w.bits.put(3, 7);
             for (int i = 0; i < 10; i++) w.bits.put(1, 1);   // 7 + 10 = 17
             w.bits.put(1, 0);
         }},
        {"incomplete code-length code", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxLengths({1, 2, 0, 0}, 5, 3);
         }},
        {"literal count over 510", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxSingle(5, 10);
             w.bits.put(9, 511);
         }},
        {"literal single code over 509", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxSingle(5, 0);
             w.auxSingle(9, 510);
         }},
        {"zero run past the end of the lengths", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxSingle(5, 2);       // every code-length code is "run of 20 + 9 bits"
             w.bits.put(9, 510);
             w.bits.put(9, 500);      // 520 zero lengths
         }},
        {"incomplete literal code", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxSingle(5, 10);      // every length 8
             w.bits.put(9, 100);      // only 100 codes of 8 bits
         }},
        {"position single code over 13", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxSingle(5, 0);
             w.auxSingle(9, 'A');
             w.auxSingle(4, 14);
         }},
        {"incomplete position code", [](Lh5Writer& w) {
             w.bits.put(16, 500);
             w.auxSingle(5, 0);
             w.auxSingle(9, 'A');
             w.auxLengths({2, 2, 2}, 4, -1);
         }},
    };
    for (const auto& c : cases) {
        Lh5Writer w;
        c.write(w);
        for (int i = 0; i < 64; i++) w.bits.put(8, 0x55);
        ASSERT_TRUE(startDecoding(dir, w.bits.finish())) << c.what;
        EXPECT_EQ(nextDecodedByte(testDecoder), -1) << c.what;
        EXPECT_EQ(nextDecodedByte(testDecoder), -1) << c.what;
        closeArchive();
    }
}

TEST_F(Lh5Test, BytesBeforeABadBlockAreStillHandedOut) {
    Lh5Writer w;
    beginBlock(w, 100, allSymbols(), allPositions());
    for (int i = 0; i < 100; i++) w.literal('g');
    w.bits.put(16, 10);
    w.bits.put(5, 25);   // bad count in the second block
    ASSERT_TRUE(startDecoding(dir, w.bits.finish()));
    EXPECT_EQ(drain(), Bytes(100, 'g'));
    EXPECT_EQ(nextDecodedByte(testDecoder), -1);
}

TEST_F(Lh5Test, EachMemberStartsWithAFreshDictionary) {
    // A first member leaves bytes in the dictionary (144 literals; 399 bytes
    // through a completed match; a stored member's own bytes); the second
    // one's match before its first byte must still copy spaces, from ring
    // byte 0 and from byte 398, the last a member can write.
    Lh5Writer long399;
    beginBlock(long399, 1000, allSymbols(), allPositions());
    for (int i = 0; i < 143; i++) long399.literal('L');
    long399.match(256, 0);
    const struct {
        const char* what;
        Bytes first;
        const char* method;
        int distance;
    } cases[] = {
        {"144 literals, source byte 0", literalStream(Bytes(200, 'Q'), 200), "-lh5-", 8191},
        {"399 bytes, source byte 398", long399.bits.finish(), "-lh5-", 7793},
        {"stored member, source byte 0", Bytes(300, 'S'), "-lh0-", 8191},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(startDecoding(dir, c.first, c.method)) << c.what;
        EXPECT_GE(drain().size(), 144u) << c.what;
        closeArchive();
        Lh5Writer w;
        beginBlock(w, 1000, allSymbols(), allPositions());
        w.match(4, c.distance);
        for (int i = 0; i < 150; i++) w.literal('.');
        ASSERT_TRUE(startDecoding(dir, w.bits.finish())) << c.what;
        Bytes out = drain();
        ASSERT_GE(out.size(), 5u) << c.what;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{' ', ' ', ' ', ' ', '.'})) << c.what;
        closeArchive();
    }
}

}  // namespace
