// SPDX-License-Identifier: GPL-3.0-or-later
// Test-side helpers for the archive tests: temporary folders reached through
// the machine's drive mapping (A: = /), archive bytes built by hand, and a
// small -lh5- block writer that produces exact bit streams.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lzh/crc16.h"
#include "decoders/lh5.h"
#include "lzh/lzh.h"
#include "lzh/lzh_header.h"

using Bytes = std::vector<uint8_t>;

// A folder with an 8.3 name under /tmp, removed at the end.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/zaXXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    const std::string& path() const { return path_; }
    // Writes a file (name in 8.3 upper case) and returns its host path.
    std::string write(const std::string& name, const Bytes& data) const {
        std::string p = path_ + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return p;
    }

private:
    std::string path_;
};

// The DOS form of a host path under drive A: (= /): "A:\TMP\ZA12AB34\X.LZH".
inline std::string dosPathOf(const std::string& host) {
    std::string dos = "A:";
    for (char c : host) dos += c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return dos;
}

// The walk and the decoder the tests drive, on the archive opened last.
inline ArchiveWalk testWalk;
inline MemberDecoder testDecoder;
inline DosFile* testFile = nullptr;
inline DosArchiveInput testInput{nullptr};

// Opens a host file as the archive being read (a DOS stream, as the
// program reads it) and starts the walk at 0.
inline bool openArchive(const std::string& host) {
    testFile = dosFopen(dosPathOf(host).c_str(), "rb");
    testInput = DosArchiveInput(testFile);
    testWalk = ArchiveWalk{};
    testWalk.archiveFile = &testInput;
    return testFile != nullptr;
}

inline void closeArchive() {
    if (testFile) dosFclose(testFile);
    testFile = nullptr;
    testWalk.archiveFile = nullptr;
}

// Every member name the walk gives, in order.
inline std::vector<std::string> walkNames(ArchiveWalk& walk = testWalk) {
    std::vector<std::string> names;
    char name[MemberNameSize];
    while (readMemberHeader(walk, name) && names.size() < 10000) names.push_back(name);
    return names;
}

inline void putLe16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void putLe32(Bytes& b, uint32_t v) {
    putLe16(b, v & 0xFFFF);
    putLe16(b, v >> 16);
}

// One extended header: type and data (its size field is written by the caller's chain).
struct ExtHeader {
    uint8_t type;
    Bytes data;
};

struct Member {
    std::string name;
    Bytes data;                      // the packed data as stored
    std::string method = "-lh5-";
    uint32_t size = 1000;            // uncompressed size field
    uint16_t time = 0x48E3;          // 09:07:06
    uint16_t date = 0x2465;          // 1998-03-05
    uint8_t attrib = 0x20;
    std::vector<ExtHeader> ext;      // level 1 and 2
};

// Offsets 0 to 21 + N of a level-0 or level-1 header: S, checksum (set by
// the callers once the base header is whole), method, packed size, size, time, date, attribute, level, name.
inline Bytes dosBaseHeader(const Member& m, uint8_t s, uint32_t packed, uint8_t level) {
    Bytes h = {s, 0};
    h.insert(h.end(), m.method.begin(), m.method.end());
    putLe32(h, packed);
    putLe32(h, m.size);
    putLe16(h, m.time);
    putLe16(h, m.date);
    h.push_back(m.attrib);
    h.push_back(level);
    h.push_back(uint8_t(m.name.size()));
    h.insert(h.end(), m.name.begin(), m.name.end());
    return h;
}

// A level-1 header and its data: base header of S + 2 bytes (S = 25 + N),
// then the extended headers, then the data; packed size counts both.
inline Bytes level1Member(const Member& m) {
    Bytes extBytes;
    for (size_t i = 0; i < m.ext.size(); i++) {
        extBytes.push_back(m.ext[i].type);
        extBytes.insert(extBytes.end(), m.ext[i].data.begin(), m.ext[i].data.end());
        putLe16(extBytes, i + 1 < m.ext.size() ? uint32_t(m.ext[i + 1].data.size() + 3) : 0);
    }
    Bytes h = dosBaseHeader(m, uint8_t(25 + m.name.size()), uint32_t(m.data.size() + extBytes.size()), 1);
    putLe16(h, 0);    // CRC
    h.push_back('M');
    putLe16(h, m.ext.empty() ? 0 : uint32_t(m.ext[0].data.size() + 3));
    h[1] = baseHeaderChecksum(h.data());
    h.insert(h.end(), extBytes.begin(), extBytes.end());
    h.insert(h.end(), m.data.begin(), m.data.end());
    return h;
}

// A level-0 header (S = 22 + N; CRC at S) and its data.
inline Bytes level0Member(const Member& m) {
    Bytes h = dosBaseHeader(m, uint8_t(22 + m.name.size()), uint32_t(m.data.size()), 0);
    putLe16(h, 0x1234);  // CRC
    h[1] = baseHeaderChecksum(h.data());
    h.insert(h.end(), m.data.begin(), m.data.end());
    return h;
}

// A level-2 header (16-bit total size) or level-3 header (bytes 0-1 say 4,
// sizes 4 bytes wide, the total size at 24): Unix time, the name in
// extended header 01h.
inline Bytes unixLevelMember(const Member& m, uint32_t unixTime, int level) {
    auto putSize = [level](Bytes& b, uint32_t v) { level == 3 ? putLe32(b, v) : putLe16(b, v); };
    const uint32_t width = level == 3 ? 4 : 2;
    std::vector<ExtHeader> ext;
    ext.push_back({0x01, Bytes(m.name.begin(), m.name.end())});
    ext.insert(ext.end(), m.ext.begin(), m.ext.end());
    Bytes extBytes;
    for (const ExtHeader& e : ext) {
        putSize(extBytes, uint32_t(e.data.size() + 1 + width));
        extBytes.push_back(e.type);
        extBytes.insert(extBytes.end(), e.data.begin(), e.data.end());
    }
    putSize(extBytes, 0);
    Bytes h;
    putLe16(h, level == 3 ? 4 : uint32_t(24 + extBytes.size()));
    h.insert(h.end(), m.method.begin(), m.method.end());
    putLe32(h, uint32_t(m.data.size()));
    putLe32(h, m.size);
    putLe32(h, unixTime);
    h.push_back(0x20);
    h.push_back(uint8_t(level));
    putLe16(h, 0);    // CRC
    h.push_back('U');
    if (level == 3) putLe32(h, uint32_t(28 + extBytes.size()));
    h.insert(h.end(), extBytes.begin(), extBytes.end());
    h.insert(h.end(), m.data.begin(), m.data.end());
    return h;
}
inline Bytes level2Member(const Member& m, uint32_t unixTime) { return unixLevelMember(m, unixTime, 2); }
inline Bytes level3Member(const Member& m, uint32_t unixTime) { return unixLevelMember(m, unixTime, 3); }

// Sets the CRC-16 that extended header 00h of a level-1 or level-2
// member holds: of the whole header, its own two bytes taken as 0.
inline void setHeaderCrc(Bytes& m) {
    size_t q = m[20] == 2 ? 24 : m[0];
    size_t crcAt = 0;
    for (size_t w; (w = size_t(m[q] | (m[q + 1] << 8))) != 0; q += w)
        if (m[q + 2] == 0x00) crcAt = q + 3;
    if (crcAt == 0) return;
    m[crcAt] = m[crcAt + 1] = 0;
    uint16_t crc = crc16(m.data(), q + 2);
    m[crcAt] = uint8_t(crc);
    m[crcAt + 1] = uint8_t(crc >> 8);
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Most significant bit first, as the -lh5- stream is read.
class BitWriter {
public:
    void put(int n, uint32_t value) {
        for (int i = n - 1; i >= 0; i--) {
            acc_ = uint8_t((acc_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) {
                bytes_.push_back(acc_);
                acc_ = 0;
                used_ = 0;
            }
        }
    }
    // Completes the last byte with zero bits.
    Bytes finish() {
        Bytes out = bytes_;
        if (used_ > 0) out.push_back(uint8_t(acc_ << (8 - used_)));
        return out;
    }

private:
    Bytes bytes_;
    uint8_t acc_ = 0;
    int used_ = 0;
};

// Canonical codes of a set of lengths: shorter codes first, symbols in
// ascending order within a length.
inline std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    std::vector<uint32_t> codes(lengths.size());
    uint32_t code = 0;
    for (int len = 1; len <= 16; len++) {
        for (size_t s = 0; s < lengths.size(); s++)
            if (lengths[s] == len) codes[s] = code++;
        code <<= 1;
    }
    return codes;
}

// Writes the blocks of an -lh5- stream from chosen code lengths.
class Lh5Writer {
public:
    BitWriter bits;

    // Lengths of the code-length code or of the position code; count is the
    // number written (the n field), special 3 for the code-length code.
    void auxLengths(const std::vector<int>& lens, int nbit, int special) {
        bits.put(nbit, uint32_t(lens.size()));
        for (size_t i = 0; i < lens.size(); i++) {
            int c = lens[i];
            if (c < 7) {
                bits.put(3, uint32_t(c));
            } else {
                bits.put(3, 7);
                for (int k = 7; k < c; k++) bits.put(1, 1);
                bits.put(1, 0);
            }
            if (int(i) + 1 == special) bits.put(2, 0);
        }
    }
    // n = 0 form: every code is `symbol` and takes no bits.
    void auxSingle(int nbit, int symbol) {
        bits.put(nbit, 0);
        bits.put(nbit, uint32_t(symbol));
    }
    // The literal/length lengths, each sent as code-length symbol L + 2 (or
    // 0 for an unused symbol) with the code-length code of codeLenLens.
    void symLengths(const std::vector<int>& symLens, const std::vector<int>& codeLenLens) {
        std::vector<uint32_t> codes = canonicalCodes(codeLenLens);
        bits.put(9, uint32_t(symLens.size()));
        for (int len : symLens) {
            int c = len == 0 ? 0 : len + 2;
            bits.put(codeLenLens[size_t(c)], codes[size_t(c)]);
        }
    }
    void setSymCode(const std::vector<int>& lens) {
        symLens_ = lens;
        symLens_.resize(510, 0);
        symCodes_ = canonicalCodes(symLens_);
    }
    void setPosCode(const std::vector<int>& lens) {
        posLens_ = lens;
        posLens_.resize(std::max<size_t>(14, lens.size()), 0);
        posCodes_ = canonicalCodes(posLens_);
    }
    void symbol(int s) { bits.put(symLens_[size_t(s)], symCodes_[size_t(s)]); }
    void literal(uint8_t b) { symbol(b); }
    // A match of length 3-256 at distance (0 = the byte just written; up to
    // 8191 for -lh5-, 65535 with the 17 position codes of -lh7-).
    void match(int length, int distance) {
        symbol(length + 253);
        int j = 0;
        while ((distance >> j) != 0) j++;
        bits.put(posLens_[size_t(j)], posCodes_[size_t(j)]);
        if (j > 1) bits.put(j - 1, uint32_t(distance) & ((1u << (j - 1)) - 1));
    }

private:
    std::vector<int> symLens_, posLens_;
    std::vector<uint32_t> symCodes_, posCodes_;
};

// Lengths of a complete code over the `used` symbols of an alphabet of n
// (at least two used): with d bits for the largest, 2^d - k of them get d - 1.
inline std::vector<int> completeLengths(int n, const std::vector<int>& used) {
    int k = int(used.size());
    int d = 0;
    while ((1 << d) < k) d++;
    int shorter = (1 << d) - k;
    std::vector<int> lens(size_t(n), 0);
    for (int i = 0; i < k; i++) lens[size_t(used[size_t(i)])] = i < shorter ? d - 1 : d;
    return lens;
}

inline std::vector<int> uniformLengths(int count, int len) { return std::vector<int>(size_t(count), len); }

inline std::vector<int> trimZeros(std::vector<int> v) {
    while (!v.empty() && v.back() == 0) v.pop_back();
    return v;
}

// Starts a block of blockSize codes whose literal/length code has symLens
// and whose position code has posLens (both complete; their count in
// posCountBits bits, 5 for -lh6- and -lh7-); the code-length code is made
// complete over the values it has to send.
inline void beginBlock(Lh5Writer& w, uint16_t blockSize, const std::vector<int>& symLens,
                       const std::vector<int>& posLens, int posCountBits = 4) {
    w.bits.put(16, blockSize);
    std::vector<int> sent = trimZeros(symLens);
    std::vector<int> usedC;
    for (int len : sent) {
        int c = len == 0 ? 0 : len + 2;
        if (std::find(usedC.begin(), usedC.end(), c) == usedC.end()) usedC.push_back(c);
    }
    std::sort(usedC.begin(), usedC.end());
    std::vector<int> codeLen;
    if (usedC.size() == 1) {
        w.auxSingle(5, usedC[0]);
        codeLen.assign(19, 0);
    } else {
        codeLen = completeLengths(19, usedC);
        w.auxLengths(trimZeros(codeLen), 5, 3);
    }
    w.symLengths(sent, codeLen);
    w.auxLengths(trimZeros(posLens), posCountBits, -1);
    w.setSymCode(symLens);
    w.setPosCode(posLens);
}

// Every literal and every length of length 8 or 9: 2 symbols of 8 bits,
// 508 of 9; all 14 position codes, two of 3 bits and twelve of 4.
inline std::vector<int> allSymbols() {
    std::vector<int> used(510);
    for (int i = 0; i < 510; i++) used[size_t(i)] = i;
    return completeLengths(510, used);
}
inline std::vector<int> allPositions(int count = 14) {
    std::vector<int> used(size_t(count), 0);
    for (int i = 0; i < count; i++) used[size_t(i)] = i;
    return completeLengths(count, used);
}

// 256 literals of 8 bits each: the code-length code is the single value
// 10 (length 8), so every literal is its own byte in the stream.
inline Bytes literalStream(const Bytes& text, uint16_t blockSize) {
    Lh5Writer w;
    w.bits.put(16, blockSize);
    w.auxSingle(5, 10);
    w.bits.put(9, 256);
    w.auxSingle(4, 0);
    w.setSymCode(uniformLengths(256, 8));
    for (uint8_t b : text) w.literal(b);
    return w.bits.finish();
}

// Writes a one-member level-1 archive of method "-lh5-" holding `data`
// (the compressed stream) and opens it; decoding is then started.
inline bool startDecoding(const TempDir& dir, const Bytes& stream, const std::string& method = "-lh5-") {
    Member m;
    m.name = "TEST.JSW";
    m.method = method;
    m.data = stream;
    std::string host = dir.write("ONE.LZH", level1Member(m));
    if (!openArchive(host)) return false;
    char name[MemberNameSize];
    if (!readMemberHeader(testWalk, name)) return false;
    return startMemberDecode(testDecoder, testWalk) == 0;
}

// Every byte nextDecodedByte gives until -1 (at most 10000).
inline Bytes drain(MemberDecoder& d = testDecoder) {
    Bytes out;
    for (int b; out.size() < 10000 && (b = nextDecodedByte(d)) >= 0;) out.push_back(uint8_t(b));
    return out;
}

// Pins TZ for the life of the object, then puts the old value back.
struct PinnedZone {
    std::string old;
    bool had;
    explicit PinnedZone(const char* zone) : had(getenv("TZ") != nullptr) {
        if (had) old = getenv("TZ");
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone() {
        if (had) setenv("TZ", old.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
};
