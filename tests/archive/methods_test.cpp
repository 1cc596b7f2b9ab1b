// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of the older methods held against liblhasa's, the library
// the bundled archiver extracts with: the same member data goes to both,
// and every byte of the start we give must be the byte lhasa gives there.
// Streams are random bytes, and for the PMarc methods streams whose
// header is valid (random bits after it are then valid commands).
#include <gtest/gtest.h>
#include <lha_decoder.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "archive_support.h"

namespace {

struct Feed {
    const Bytes* data;
    size_t pos;
};

size_t feed(void* buf, size_t len, void* user) {
    Feed* f = static_cast<Feed*>(user);
    size_t n = std::min(len, f->data->size() - f->pos);
    if (n) memcpy(buf, f->data->data() + f->pos, n);
    f->pos += n;
    return n;
}

// lhasa's first `length` bytes of a member of this method and data. The
// library runs in a child process: on some streams no encoder makes it
// reads and writes out of bounds. *crashed tells whether the child died
// (its output before that is returned).
Bytes lhasaDecode(const std::string& method, const Bytes& data, bool* crashed = nullptr, size_t length = 1024) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        LHADecoderType* type = lha_decoder_for_name(const_cast<char*>(method.c_str()));
        if (type == nullptr) _exit(2);
        Feed f{&data, 0};
        LHADecoder* d = lha_decoder_new(type, feed, &f, length);
        uint8_t buf[1024];
        for (size_t n = 0; n < length;) {
            size_t got = lha_decoder_read(d, buf, std::min(sizeof buf, length - n));
            if (got == 0 || write(fds[1], buf, got) != ssize_t(got)) break;
            n += got;
        }
        _exit(0);
    }
    close(fds[1]);
    Bytes out;
    uint8_t buf[4096];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + got);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (crashed) *crashed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return out;
}

struct Ours {
    bool started;
    Bytes bytes;
    bool bad;
};

// Our start of the same member, read from memory as a level-1 archive
// with a second member after it (whose bytes must not be read as data).
Ours ourDecode(const std::string& method, const Bytes& data) {
    static MemberDecoder decoder;
    Member m;
    m.name = "DOC.JSW";
    m.method = method;
    m.data = data;
    m.size = 1024;
    Member next = m;
    next.name = "NEXT.JSW";
    next.data = Bytes(200, 0x5A);
    Bytes file = concat({level1Member(m), level1Member(next)});
    MemoryArchiveInput in(file.data(), file.size());
    ArchiveWalk walk{};
    walk.archiveFile = &in;
    char name[MemberNameSize];
    Ours o{false, {}, false};
    if (!readMemberHeader(walk, name) || startMemberDecode(decoder, walk) != 0) return o;
    o.started = true;
    o.bytes = drain(decoder);
    o.bad = decoder.badStream;
    return o;
}

// Decodes data both ways. Our bytes must be lhasa's; a start that is not
// cut by a fault or the end of lhasa's output is at least 144 bytes.
// Returns how many bytes we gave.
size_t expectAgree(const std::string& method, const Bytes& data, const std::string& what) {
    SCOPED_TRACE(method + " " + what);
    Ours o = ourDecode(method, data);
    EXPECT_TRUE(o.started);
    bool crashed = false;
    Bytes l = lhasaDecode(method, data, &crashed);
    size_t n = o.bytes.size();
    EXPECT_LE(n, 399u);
    EXPECT_TRUE(o.bad || !crashed) << "lhasa failed on a stream we take as good";
    if (!o.bad) {
        // (-lz5-: lhasa reads a copy cut after its first byte with whatever
        // its second would be; we end there.)
        if (method != "-lz5-") {
            EXPECT_GE(n, std::min<size_t>(144, l.size()));
        }
        EXPECT_LE(n, l.size());
    }
    n = std::min(n, l.size());
    EXPECT_TRUE(std::equal(o.bytes.begin(), o.bytes.begin() + long(n), l.begin())) << "first difference at "
        << (std::mismatch(o.bytes.begin(), o.bytes.begin() + long(n), l.begin()).first - o.bytes.begin());
    return o.bytes.size();
}

Bytes randomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
}

TEST(OlderMethodsTest, RandomStreamsDecodeAsLhasaDecodesThem) {
    std::mt19937 rng(20261220);
    for (const char* method : {"-lh1-", "-lzs-", "-lz5-", "-pm1-", "-pm2-"}) {
        size_t full = 0;
        for (int i = 0; i < 400; i++) {
            size_t size = i < 40 ? size_t(i) : 20 + rng() % 600;
            full += expectAgree(method, randomBytes(rng, size), "random #" + std::to_string(i)) >= 144;
        }
        // Random bits are valid -lh1-, -lzs- and -lz5- data throughout.
        if (std::string(method) < "-p") {
            EXPECT_GT(full, 300u) << method;
        }
    }
}

// Random complete code lengths for k symbols, from `shortest` up, by
// splitting leaves of a tree at random while no leaf is deeper than deepest.
std::vector<int> randomCompleteLengths(std::mt19937& rng, int k, int deepest) {
    for (;;) {
        std::vector<int> lens = {1, 1};
        while (int(lens.size()) < k) {
            size_t at = rng() % lens.size();
            if (lens[at] >= deepest) continue;
            lens[at]++;
            lens.push_back(lens[at]);
        }
        return lens;
    }
}

// A -pm2- header with a complete command code over `used` of n commands
// (n at most 29: every code then is a command) and a complete offset code,
// then random bytes.
Bytes pm2Stream(std::mt19937& rng) {
    BitWriter w;
    w.put(1, rng() & 1);                      // the unused bit
    int n = 10 + int(rng() % 20);
    int used = 2 + int(rng() % (n - 1));
    std::vector<int> lens = randomCompleteLengths(rng, used, 7);
    int shortest = *std::min_element(lens.begin(), lens.end());
    std::vector<int> all(size_t(n), 0);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i = 0; i < used; i++) all[size_t(order[size_t(i)])] = lens[size_t(i)];
    w.put(5, uint32_t(n));
    w.put(3, uint32_t(shortest));
    w.put(3, 3);
    for (int len : all) w.put(3, len ? uint32_t(len - shortest + 1) : 0);
    // Offset code: 5 lengths of 3 bits.
    int offsets = 1 + int(rng() % 5);
    std::vector<int> olens = offsets == 1 ? std::vector<int>{int(1 + rng() % 7)} : randomCompleteLengths(rng, offsets, 7);
    std::vector<int> oall(5, 0);
    for (int i = 0; i < offsets; i++) oall[size_t(i)] = olens[size_t(i)];
    std::shuffle(oall.begin(), oall.end(), rng);
    for (int len : oall) w.put(3, uint32_t(len));
    for (uint8_t b : randomBytes(rng, 400)) w.put(8, b);
    return w.finish();
}

TEST(OlderMethodsTest, Pm2StreamsWithValidCodesDecodeAsLhasaDecodesThem) {
    std::mt19937 rng(7);
    size_t full = 0;
    for (int i = 0; i < 1000; i++) full += expectAgree("-pm2-", pm2Stream(rng), "#" + std::to_string(i)) >= 144;
    EXPECT_GT(full, 990u);
}

// -pm1- with the code that sends every literal as 4 bits (code 31): a run
// of 216 literals, after which random bits are copies reaching back at
// most 320 bytes and more literals.
TEST(OlderMethodsTest, Pm1StreamsAfterALongRunDecodeAsLhasaDecodesThem) {
    std::mt19937 rng(11);
    size_t full = 0;
    for (int i = 0; i < 500; i++) {
        BitWriter w;
        w.put(5, 31);
        w.put(1, 1);
        w.put(2, 3), w.put(3, 7), w.put(4, 15), w.put(7, 127);   // a run of 89 + 127
        for (int k = 0; k < 216; k++) w.put(4, rng() & 15);
        for (uint8_t b : randomBytes(rng, 100)) w.put(8, b);
        full += expectAgree("-pm1-", w.finish(), "#" + std::to_string(i)) >= 216;
    }
    EXPECT_EQ(full, 500u);
}

// A run of 215 literals that starts at byte 143 and its copy of 244: the
// start ends after the run, within 399 bytes.
TEST(OlderMethodsTest, Pm1StartEndsAfterARunThatPassesTheLimit) {
    BitWriter w;
    w.put(5, 31);
    w.put(1, 1), w.put(2, 3), w.put(3, 7), w.put(4, 15), w.put(7, 52);    // a run of 141
    for (int k = 0; k < 141; k++) w.put(4, k % 16);
    w.put(1, 0), w.put(1, 0), w.put(6, 0);                                // copy of 2 at distance 1
    w.put(1, 1), w.put(2, 3), w.put(3, 7), w.put(4, 15), w.put(7, 126);   // a run of 215
    for (int k = 0; k < 215; k++) w.put(4, k % 16);
    w.put(1, 1), w.put(1, 1);                                             // copy kind 2
    w.put(2, 3), w.put(3, 7), w.put(6, 63), w.put(7, 127), w.put(6, 0);   // of 244 at distance 1
    EXPECT_EQ(expectAgree("-pm1-", w.finish(), "long run"), 143u + 215u);
}

TEST(OlderMethodsTest, StoredMethodsGiveTheirDataAsItIs) {
    Bytes data = {'P', 'M', '0', 0, 1, 2, 0xFF};
    for (const char* method : {"-lz4-", "-pm0-"}) {
        Ours o = ourDecode(method, data);
        ASSERT_TRUE(o.started) << method;
        EXPECT_EQ(o.bytes, data) << method;
    }
}

// Streams no encoder makes: the member gives what came before the fault
// and says it is damaged.
TEST(OlderMethodsTest, FaultsEndTheStartAndMarkItDamaged) {
    struct Case {
        const char* method;
        const char* what;
        Bytes (*make)();
        size_t before;
    };
    const Case cases[] = {
        {"-pm1-", "a copy from before the first byte", [] {
             BitWriter w;
             w.put(5, 31), w.put(1, 0), w.put(1, 0), w.put(6, 0);   // copy of 2 at distance 1 of 0 bytes
             return w.finish();
         }, 0},
        {"-pm1-", "a copy past the three literals", [] {
             BitWriter w;
             w.put(5, 31), w.put(1, 1), w.put(2, 2);                // a run of 3
             for (int k = 0; k < 3; k++) w.put(4, 1);              // recent[1] each: '!' then ' ' ...
             w.put(1, 0), w.put(6, 3);                              // copy at distance 4 of 3 bytes
             return w.finish();
         }, 3},
        {"-pm2-", "an overfull command code", [] {
             BitWriter w;
             w.put(1, 0), w.put(5, 3), w.put(3, 1), w.put(3, 1);   // 3 codes, all of length 1
             w.put(1, 1), w.put(1, 1), w.put(1, 1);
             return w.finish();
         }, 0},
        {"-pm2-", "a command past the last (code 29)", [] {
             BitWriter w;
             w.put(1, 0), w.put(5, 30), w.put(3, 0);               // every code is command 29
             w.put(24, 0);
             return w.finish();
         }, 0},
        {"-pm2-", "a code the incomplete command code lacks", [] {
             BitWriter w;
             w.put(1, 0), w.put(5, 2), w.put(3, 1), w.put(3, 2);   // commands 0, 1: lengths 1, 2
             w.put(2, 1), w.put(2, 2);                              // codes 0 and 10; 11 is missing
             w.put(1, 0), w.put(3, 5);                              // command 0: recent[5]
             w.put(2, 3);                                           // the missing code
             return w.finish();
         }, 1},
    };
    for (const Case& c : cases) {
        Ours o = ourDecode(c.method, c.make());
        ASSERT_TRUE(o.started) << c.what;
        EXPECT_TRUE(o.bad) << c.what;
        EXPECT_EQ(o.bytes.size(), c.before) << c.what;
        // lhasa gives at most as much (-pm1- drops a run whose copy fails).
        Bytes l = lhasaDecode(c.method, c.make());
        size_t n = std::min(l.size(), o.bytes.size());
        EXPECT_TRUE(std::equal(o.bytes.begin(), o.bytes.begin() + long(n), l.begin())) << c.what;
    }
}

}  // namespace
