// SPDX-License-Identifier: GPL-3.0-or-later
// Buffered streams: text mode CR LF <-> LF, binary mode, appending that
// never follows a link, positions and failed flushes.
#include "platform/dos/dos_testing.h"

namespace {

class DosStream : public DosTest {};

std::vector<std::string> lines(DosFile* f, int size = 256)
{
    std::vector<std::string> out;
    std::vector<char> buf(size);
    while (dosFgets(buf.data(), size, f))
        out.push_back(buf.data());
    return out;
}

TEST_F(DosStream, TextModeWritesCrLfAndReadsLf)
{
    ASSERT_EQ(start("A=%"), 0);
    DosFile* f = dosFopen("LIST.TXT", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dosFputs("one\ntwo\n\nlast", f), 0);
    EXPECT_EQ(dosFclose(f), 0);
    EXPECT_EQ(tree.read("LIST.TXT"), "one\r\ntwo\r\n\r\nlast");

    f = dosFopen("LIST.TXT", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(lines(f), (std::vector<std::string>{"one\n", "two\n", "\n", "last"}));
    EXPECT_EQ(dosFgetc(f), -1);
    EXPECT_EQ(dosFerror(f), 0);
    dosFclose(f);

    f = dosFopen("LIST.TXT", "rb");
    EXPECT_EQ(lines(f), (std::vector<std::string>{"one\r\n", "two\r\n", "\r\n", "last"}));
    dosFclose(f);
}

TEST_F(DosStream, CrLfSplitAcrossTheBufferAndLoneCrs)
{
    std::string text = std::string(4095, 'x') + "\r\n" + "a\rb\r\r\nz\r";
    tree.file("BIG.TXT", text);
    ASSERT_EQ(start("A=%"), 0);
    DosFile* f = dosFopen("BIG.TXT", "rt");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got = lines(f, 5000);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::string(4095, 'x') + "\n");
    EXPECT_EQ(got[1], "a\rb\r\n");
    EXPECT_EQ(got[2], "z\r");
    dosFclose(f);
}

TEST_F(DosStream, LongLinesComeInPieces)
{
    tree.file("L.TXT", "abcdefgh\r\n");
    ASSERT_EQ(start("A=%"), 0);
    DosFile* f = dosFopen("L.TXT", "r");
    EXPECT_EQ(lines(f, 4), (std::vector<std::string>{"abc", "def", "gh\n"}));
    dosFclose(f);
}

TEST_F(DosStream, FreadAndPositions)
{
    tree.file("B.BIN", "AB\r\nCD");
    ASSERT_EQ(start("A=%"), 0);
    DosFile* f = dosFopen("B.BIN", "r");
    char buf[8] = {};
    EXPECT_EQ(dosFread(buf, 1, 3, f), 3u);
    EXPECT_EQ(std::string(buf, 3), "AB\n");
    EXPECT_EQ(dosFtell(f), 4);  // byte offset in the file
    EXPECT_EQ(dosFseek(f, 1, 0), 0);
    EXPECT_EQ(dosFgetc(f), 'B');
    EXPECT_EQ(dosFseek(f, -2, 2), 0);
    EXPECT_EQ(dosFread(buf, 2, 4, f), 1u);
    EXPECT_EQ(std::string(buf, 2), "CD");
    dosFclose(f);
}

TEST_F(DosStream, AppendAddsAtTheEndAndRefusesALink)
{
    tree.file("ZAMLST.$$$", "first\r\n");
    tree.file("TARGET", "untouched");
    ASSERT_EQ(symlink(tree.path("TARGET").c_str(), tree.path("LINK.$$$").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("NOWHERE").c_str(), tree.path("DANGLE.$$$").c_str()), 0);
    ASSERT_EQ(start("A=%"), 0);
    DosFile* f = dosFopen("ZAMLST.$$$", "a");
    ASSERT_NE(f, nullptr);
    dosFputs("second\n", f);
    EXPECT_EQ(dosFclose(f), 0);
    EXPECT_EQ(tree.read("ZAMLST.$$$"), "first\r\nsecond\r\n");

    EXPECT_EQ(dosFopen("LINK.$$$", "a"), nullptr);
    EXPECT_EQ(dosFopen("DANGLE.$$$", "a"), nullptr);
    EXPECT_EQ(tree.read("TARGET"), "untouched");
    EXPECT_FALSE(tree.exists("NOWHERE"));

    f = dosFopen("NEW.$$$", "a");  // a missing file is made
    ASSERT_NE(f, nullptr);
    dosFclose(f);
    EXPECT_TRUE(tree.exists("NEW.$$$"));
    tree.file("RO.$$$", "", 0444);
    EXPECT_EQ(dosFopen("RO.$$$", "a"), nullptr);
}

TEST_F(DosStream, AFailedFlushFailsTheClose)
{
    ASSERT_EQ(start("A=%"), 0);
    faults("write:OUT.TXT@1=eio");
    DosFile* f = dosFopen("OUT.TXT", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dosFputs("text\n", f), 0);  // buffered
    EXPECT_EQ(dosFclose(f), -1);
    EXPECT_EQ(CriticalLog::codes, std::vector<int>{10});
}

TEST_F(DosStream, ModesThatMakeNoSenseFail)
{
    tree.file("X.TXT", "x");
    ASSERT_EQ(start("A=%"), 0);
    EXPECT_EQ(dosFopen("X.TXT", "q"), nullptr);
    EXPECT_EQ(dosFopen("X.TXT", ""), nullptr);
    EXPECT_EQ(dosFopen("MISSING.TXT", "r"), nullptr);
    DosFile* f = dosFopen("X.TXT", "r");
    EXPECT_EQ(dosFputs("no", f), -1);  // opened for reading
    dosFclose(f);
    EXPECT_EQ(tree.read("X.TXT"), "x");
}

}  // namespace

namespace {

// Seeks inside the read buffer only move the read position; reads, tells
// and seeks across buffer edges agree with the file's bytes wherever they go.
TEST_F(DosStream, BinaryReadsAndSeeksAgreeWithTheFile)
{
    std::string data;
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>((i * 7 + i / 256) & 0xFF);
    tree.file("DATA.LZH", data);
    ASSERT_EQ(start("A=%"), 0);
    DosFile* f = dosFopen("DATA.LZH", "rb");
    ASSERT_NE(f, nullptr);
    struct Step { long seekTo; size_t count; };
    const Step steps[] = {
        {-1, 100},    // from the start
        {50, 10},     // back inside the buffer
        {4090, 20},   // across the first buffer's end
        {4000, 200},  // back into the earlier buffer
        {9990, 50},   // short read at the end of the file
        {0, 9000},    // one read over several buffers
        {-1, 2000},   // on from there: the rest, short
    };
    long at = 0;
    for (const Step& s : steps) {
        if (s.seekTo >= 0) {
            ASSERT_EQ(dosFseek(f, s.seekTo, 0), 0);
            at = s.seekTo;
        }
        ASSERT_EQ(dosFtell(f), at);
        std::string got(s.count, '\0');
        size_t n = dosFread(got.data(), 1, s.count, f);
        size_t want = std::min(s.count, data.size() - size_t(at));
        ASSERT_EQ(n, want) << "at " << at;
        EXPECT_EQ(got.substr(0, n), data.substr(size_t(at), n)) << "at " << at;
        at += long(n);
        EXPECT_EQ(dosFtell(f), at);
    }
    EXPECT_EQ(dosFgetc(f), -1);
    ASSERT_EQ(dosFseek(f, -3, 2), 0);  // from the end, after the end was reached
    EXPECT_EQ(dosFgetc(f), static_cast<unsigned char>(data[data.size() - 3]));
    ASSERT_EQ(dosFseek(f, 1, 1), 0);
    EXPECT_EQ(dosFgetc(f), static_cast<unsigned char>(data[data.size() - 1]));
    dosFclose(f);
}

}  // namespace
