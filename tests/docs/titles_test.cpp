// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the title field on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/broken_leads.h"
#include "docs/catalogue.h"
#include "docs/rows.h"
#include "docs/settings.h"
#include "docs/tempdir.h"
#include "docs/titles.h"
#include "platform/crt/keyboard.h"
#include "screen/child.h"
#include "screen/keyqueue.h"
#include "screen/keys.h"
#include "screen/messages.h"

namespace {

// Row 0 of the directory catalogue for the file `name`, of its kind.
FileEntry* rowFor(ProgramContext& ctx, const char* name, int16_t kind)
{
    releaseCatalogue(&ctx.list.dir);
    appendRow(&ctx.list.dir, makeRow(kind, name, "old title"));
    return ctx.list.dir.entries[0];
}

std::string titleOfFile(ProgramContext& ctx, const char* name)
{
    rowFor(ctx, name, kindOfName(name));
    DosFindData found{};
    std::strcpy(found.name, name);
    char* title = readTitle(ctx, &found, 0);
    std::string result = title ? title : "(null)";
    sysFree(title);
    return result;
}

std::string field(const char* text, int length)
{
    char buffer[80];
    fillTitleField(buffer, text, length);
    return std::string(buffer, 80);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class Titles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        keyQueueClear();
    }
    void TearDown() override
    {
        keyQueueClear();
        releaseCatalogue(&ctx.list.dir);
    }
    TempDir dir;
    ProgramContext ctx;
};

TEST_F(Titles, ReadTitleTakesTheFieldUpToTheFirstNul)
{
    const std::string a60(60, 'A');
    const std::string a64(64, 'A');
    struct Case {
        const char* name;
        std::string bytes;
        std::string title;
    };
    const Case cases[] = {
        {"EMPTY.JSW", "", ""},
        {"SHORT.JSW", std::string(64, 'x'), ""},
        {"MID.JSW", documentBytes(100, std::string(36, 'y')), std::string(36, 'y')},
        {"CUT.JSW", documentBytes(100, std::string("abcdef\0ghi", 10)), "abcdef"},
        {"NULFIRST.JSW", documentBytes(256, std::string("\0text", 5)), ""},
        {"FULL.JSW", documentBytes(256, a64 + "BBBB"), a60},
        {"FIG.JSH", documentBytes(256, a64 + "BBBB"), a64},
        {"FIG.JAH", documentBytes(256, a64 + "BBBB"), a60},
        {"SPACES.JAC", documentBytes(256, std::string(10, ' ') + std::string(1, '\0')), std::string(10, ' ')},
        {"KANJI.JBW", documentBytes(256, std::string("漢字の見出し") + std::string(1, '\0')), "漢字の見出し"},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        EXPECT_EQ(titleOfFile(ctx, c.name), c.title) << c.name;
    }
}

TEST_F(Titles, DirectoryAndArchiveRowsGetBannersWithoutTouchingTheDisk)
{
    EXPECT_EQ(std::strlen(DirectoryBanner), 60u);
    EXPECT_EQ(std::strlen(ArchiveBanner), 60u);
    EXPECT_EQ(std::string(DirectoryBanner).substr(23, 4), "  \x82\x63");  // "  Ｄ"
    struct Case {
        int16_t kind;
        const char* banner;
    };
    for (const Case& c : {Case{KindDirectory, DirectoryBanner}, Case{KindArchive, ArchiveBanner}}) {
        rowFor(ctx, "MISSING.JSW", c.kind);  // no such file: a document row would end the program
        DosFindData found{};
        std::strcpy(found.name, "MISSING.JSW");
        char* title = readTitle(ctx, &found, 0);
        EXPECT_STREQ(title, c.banner);
        sysFree(title);
    }
}

// The failures of reading end the program; each runs in a child of its own.
struct ReadFailure {
    const char* what;
    const char* faults;
    int exitCode;
};

void PrintTo(const ReadFailure& f, std::ostream* os)
{
    *os << f.what;
}

class ReadTitleFailures : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(ReadTitleFailures, EndTheProgramWithTheirCode)
{
    const ReadFailure& f = GetParam();
    expectChildExit(f.faults, [&] {
        TempDir d;
        ProgramContext ctx;
        if (std::string(f.what) != "missing")
            d.write("BAD.JSW", documentBytes(256, "title"));
        pushKey(0x1D, 0, "a", 1);  // the key that ends the message
        // Reached only when reading goes on: a denied document has no title.
        std::exit(titleOfFile(ctx, "BAD.JSW").empty() ? 0 : 3);
    }, f.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Failures, ReadTitleFailures,
                         ::testing::Values(ReadFailure{"missing", "", 2},
                                           ReadFailure{"seek", "seek:BAD.JSW@1=fail", 4},
                                           ReadFailure{"read", "read:BAD.JSW@1=fail", 5},
                                           ReadFailure{"denied", "open:BAD.JSW@1=eacces", 0}));

TEST_F(Titles, WriteTitleWritesExactlyTheFieldAndUpdatesTheRow)
{
    const std::string original = documentBytes(200, std::string(60, 'o'));
    struct Case {
        const char* name;
        std::string text;
        int length;       // of the field
        std::string row;  // the row's title afterwards
    };
    const Case cases[] = {
        {"DOC.JSW", "ABCDEFGHIJ", 60, "ABCDEFGHIJ"},
        {"CLEAR.JSW", "", 60, ""},
        {"FIG.JSH", std::string(64, 'h'), 64, std::string(64, 'h')},
        {"FIG.JAH", std::string(64, 'h'), 60, std::string(60, 'h')},  // a JSH title copied to a JAH file
        {"KANJI.JAC", "新しい見出し", 60, "新しい見出し"},
    };
    for (const Case& c : cases) {
        dir.write(c.name, original);
        FileEntry* row = rowFor(ctx, c.name, kindOfName(c.name));
        row->size = 200;
        row->mark = 2;
        char buffer[80];
        fillTitleField(buffer, c.text.c_str(), 64);
        writeTitle(ctx, 0, buffer);

        std::string want = original;
        want.replace(64, c.length, std::string(buffer, c.length));
        EXPECT_EQ(dir.read(c.name), want) << c.name;
        EXPECT_EQ(std::string(row->title), c.row) << c.name;
        EXPECT_EQ(row->size, 200u);
        EXPECT_EQ(row->mark, 2);
        EXPECT_FALSE(dir.exists("ZAMTST.$$$")) << "the probe is gone";
    }
}

TEST_F(Titles, WithDate0TheExactTimestampIsKept)
{
    dir.write("KEEP.JSW", documentBytes(200, "old"));
    dir.setMtime("KEEP.JSW", 981173106, 123456789);
    FileEntry* row = rowFor(ctx, "KEEP.JSW", KindIchitaro);
    row->time = 0x1234;
    row->date = 0x2345;
    writeTitle(ctx, 0, field("new", 60).c_str());
    EXPECT_TRUE(sameTime(dir.mtime("KEEP.JSW"), timespec{981173106, 123456789}));
    EXPECT_EQ(row->time, 0x1234);
    EXPECT_EQ(row->date, 0x2345);
    EXPECT_STREQ(row->title, "new");
}

// Only the owner may set a file's time: with DATE 0, a document of another
// user that all may write gets its title, the time of the write (row and
// disk agree), and row 24 says the date could not be kept.
TEST_F(Titles, WithDate0AnothersFileTakesTheTimeOfTheWriteAndItIsSaid)
{
    dir.write("SHARED.JSW", documentBytes(200, "old"));
    dir.setMtime("SHARED.JSW", 981173106, 0);
    chmod(dir.path("SHARED.JSW").c_str(), 0666);
    chmod(dir.path("").c_str(), 0777);
    FileEntry* row = rowFor(ctx, "SHARED.JSW", KindIchitaro);
    row->date = 0x2345;
    pushKey(0x1D, 0, "a", 1);
    time_t before = time(nullptr);
    ASSERT_EQ(seteuid(65534), 0);
    writeTitle(ctx, 0, field("new", 60).c_str());
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(biosKeyWaiting(), 0) << "a message took the key";
    EXPECT_STREQ(row->title, "new");
    timespec written = dir.mtime("SHARED.JSW");
    EXPECT_GE(written.tv_sec, before);
    struct tm local;
    localtime_r(&written.tv_sec, &local);
    EXPECT_EQ(row->date, ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    EXPECT_EQ(titleOfFile(ctx, "SHARED.JSW"), "new");
}

TEST_F(Titles, WithDate1TheFileAndTheRowGetTheTimeOfTheWrite)
{
    ctx.settings.DATE = 1;
    dir.write("NOW.JSW", documentBytes(200, "old"));
    dir.setMtime("NOW.JSW", 981173106, 0);
    FileEntry* row = rowFor(ctx, "NOW.JSW", KindIchitaro);
    time_t before = time(nullptr);
    writeTitle(ctx, 0, field("new", 60).c_str());

    timespec written = dir.mtime("NOW.JSW");
    EXPECT_GE(written.tv_sec, before);
    struct tm local;
    localtime_r(&written.tv_sec, &local);
    EXPECT_EQ(row->date, ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    EXPECT_EQ(row->time, (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

TEST_F(Titles, DocumentThatCannotBeOpenedIsReportedAndLeftAlone)
{
    const std::string original = documentBytes(200, "old");
    dir.write("RO.JSW", original);
    chmod(dir.path("RO.JSW").c_str(), 0444);
    timespec mtime = dir.mtime("RO.JSW");
    for (const char* name : {"RO.JSW", "GONE.JSW"}) {
        FileEntry* row = rowFor(ctx, name, KindIchitaro);
        pushKey(0x1D, 0, "a", 1);
        writeTitle(ctx, 0, field("new", 60).c_str());
        EXPECT_EQ(biosKeyWaiting(), 0) << name << ": the message took the key";
        EXPECT_STREQ(row->title, "old title") << name;
    }
    EXPECT_EQ(dir.read("RO.JSW"), original);
    EXPECT_TRUE(sameTime(dir.mtime("RO.JSW"), mtime));
    EXPECT_FALSE(dir.exists("GONE.JSW"));
}

TEST_F(Titles, AUsersFileNamedLikeTheProbeIsNeverTouched)
{
    dir.write("ZAMTST.$$$", "my own notes");
    dir.setMtime("ZAMTST.$$$", 981173106, 5);
    dir.write("DOC.JSW", documentBytes(200, "old"));
    FileEntry* row = rowFor(ctx, "DOC.JSW", KindIchitaro);
    writeTitle(ctx, 0, field("new", 60).c_str());
    EXPECT_EQ(dir.read("ZAMTST.$$$"), "my own notes");
    EXPECT_TRUE(sameTime(dir.mtime("ZAMTST.$$$"), timespec{981173106, 5}));
    EXPECT_STREQ(row->title, "new");
}

// Faults are counted from the start of a process: each case runs in a child.
struct WriteFault {
    const char* what;
    const char* faults;
    const char* keys;     // typed before the write: one byte a key
    bool written;         // the new title reached the file
};

void PrintTo(const WriteFault& f, std::ostream* os)
{
    *os << f.what;
}

class WriteTitleFaults : public ::testing::TestWithParam<WriteFault> {};

TEST_P(WriteTitleFaults, LeaveTheFileAsItWasOrWriteIt)
{
    const WriteFault& f = GetParam();
    expectChildExit(f.faults, [&] {
        ProgramContext ctx;
        dosSetCriticalHandler(onCriticalError, &ctx.screen);
        TempDir d;
        const std::string original = documentBytes(200, std::string(60, 'o'));
        d.write("DOC.JSW", original);
        d.setMtime("DOC.JSW", 981173106, 777);
        FileEntry* row = rowFor(ctx, "DOC.JSW", KindIchitaro);
        for (const char* k = f.keys; *k; ++k)
            pushKey(*k == '\x1B' ? 0x00 : 0x1D, 0, k, 1);
        writeTitle(ctx, 0, field(std::string(60, 'n').c_str(), 60).c_str());

        std::string want = original;
        if (f.written)
            want.replace(64, 60, std::string(60, 'n'));
        bool ok = d.read("DOC.JSW") == want;
        ok = ok && sameTime(d.mtime("DOC.JSW"), timespec{981173106, 777});
        ok = ok && std::string(row->title) == (f.written ? std::string(60, 'n') : "old title");
        ok = ok && !d.exists("ZAMTST.$$$") && biosKeyWaiting() == 0;
        std::exit(ok ? 0 : 1);
    }, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteTitleFaults,
    ::testing::Values(
        // half the field written: old bytes and time put back, then the message (one key)
        WriteFault{"short write", "write:DOC.JSW@1=short", "a", false},
        WriteFault{"write fails", "write:DOC.JSW@1=fail", "a", false},
        WriteFault{"seek fails", "seek:DOC.JSW@1=fail", "a", false},
        // write-protected during the probe: ESC abandons without a message
        WriteFault{"probe abandoned", "create:ZAMTST.$$$@1=crit0", "\x1B", false},
        // another key retries; the second probe works and the title is written
        WriteFault{"probe retried", "create:ZAMTST.$$$@1=crit0", "a", true},
        // no critical error: the probe failing otherwise does not stop the write
        WriteFault{"probe fails quietly", "create:ZAMTST.$$$@1=fail", "", true}),
    [](const ::testing::TestParamInfo<WriteFault>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += *p == ' ' ? '_' : *p;
        return name;
    });

TEST(FillTitleField, CutsAtACharacterBoundaryAndZeroFills)
{
    const std::string a58(58, 'a');
    const std::string a59(59, 'a');
    struct Case {
        std::string text;
        int length;
        std::string kept;
    };
    const Case cases[] = {
        {"ABC", 60, "ABC"},
        {"", 60, ""},
        {std::string(100, 'x'), 60, std::string(60, 'x')},
        {a58 + "漢", 60, a58 + "漢"},
        {a59 + "漢", 60, a59},           // the character would end at byte 60
        {a59 + "漢", 64, a59 + "漢"},
        {"abc\x8A", 60, "abc"},          // a lone lead byte is no character
        {"ｶﾅ漢", 4, "ｶﾅ漢"},
    };
    for (const Case& c : cases) {
        char buffer[80];
        std::memset(buffer, 0x55, sizeof buffer);
        fillTitleField(buffer, c.text.c_str(), c.length);
        std::string want = c.kept;
        want.resize(80, '\0');
        EXPECT_EQ(std::string(buffer, 80), want) << c.text << " / " << c.length;
    }
    // A broken lead byte before another byte stays, one byte; before the
    // NUL or at the end of the field it is left out.
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        for (int length : {3, 4, 60}) {
            std::string text = withBrokenLead(c, "AB", "CD");
            std::string want = endsCString(c) || length == 3 ? "AB" : text.substr(0, size_t(length));
            want.resize(80, '\0');
            EXPECT_EQ(field(text.c_str(), length), want) << c.what << " / " << length;
        }
    }
}

}  // namespace
