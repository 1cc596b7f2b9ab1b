// SPDX-License-Identifier: GPL-3.0-or-later
// The header walk and the decoder held against lhasa: every archive of the
// shared fixtures, and archives that jlha makes here from our own files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "archive_support.h"
#include "lib/needs.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Listed {
    std::string os;       // permissions or "[MS-DOS]", "[Mac OS]", ...
    std::string name;     // as lhasa shows it
    uint32_t size;
    std::string method;
    std::string stamp;    // "Mon DD  YYYY" or "Mon DD HH:MM"
};

// The member lines of `lhasa v`.
std::vector<Listed> lhasaList(const std::string& archive) {
    static const std::regex line(R"(^(.{10}) .{11} +\d+ +(\d+) +\S+ (-...-) [0-9a-f]{4} (... .. .....) (.*)$)");
    std::vector<Listed> out;
    std::istringstream in(run("lhasa v " + quote(archive) + " 2>/dev/null"));
    std::string l;
    std::smatch m;
    while (std::getline(in, l))
        if (std::regex_match(l, m, line)) out.push_back({m[1], m[5], uint32_t(std::stoul(m[2])), m[3], m[4]});
    return out;
}

// What our walk should give for a name lhasa shows: symlinks are stored
// as "name|target"; the file name part after the last "/"; control
// characters (which lhasa prints as "?") as "?"; cut to 19 bytes.
std::string expectedName(std::string shown) {
    size_t arrow = shown.find(" -> ");
    if (arrow != std::string::npos) shown.replace(arrow, 4, "|");
    size_t slash = shown.rfind('/');
    if (slash != std::string::npos) shown = shown.substr(slash + 1);
    return shown.substr(0, 19);
}

std::string shownName(const char* name) {
    std::string s;
    for (const char* p = name; *p; p++) s += (uint8_t(*p) < 0x20 || *p == 0x7F) ? '?' : *p;
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

// The stamp lhasa would show for a DOS date and time: the time of day for
// stamps of the last six months, else the year.
bool stampMatches(const std::string& stamp, uint16_t date, uint16_t time) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = (date >> 5) & 15, day = date & 31, year = (date >> 9) + 1980;
    if (month < 1 || month > 12) return false;
    char withYear[32], withTime[32];
    snprintf(withYear, sizeof withYear, "%s %2d  %04d", months[month - 1], day, year);
    snprintf(withTime, sizeof withTime, "%s %2d %02d:%02d", months[month - 1], day, time >> 11, (time >> 5) & 63);
    return stamp == withYear || stamp == withTime;
}

struct Walked {
    std::string name;
    MemberHeader fields;
    uint64_t dataPos;
    bool decodes;  // a method the view reads the start of
    Bytes decoded;
};

// Every member the walk gives from where it stands, with the decoded start
// of each member of a method the view reads.
std::vector<Walked> walkAndDecode(ArchiveWalk& walk) {
    std::vector<Walked> out;
    char name[MemberNameSize];
    while (out.size() < 5000 && readMemberHeader(walk, name)) {
        Walked w{name, walk.member, walk.member.dataStart, false, {}};
        if (startMemberDecode(testDecoder, walk) == 0) {
            w.decodes = true;
            w.decoded = drain();
        }
        out.push_back(w);
    }
    return out;
}

std::vector<Walked> walkAndDecode(const std::string& host) {
    std::vector<Walked> out;
    if (!openArchive(host)) return out;
    out = walkAndDecode(testWalk);
    closeArchive();
    return out;
}

// Compares our walk of `host` with lhasa's view of the same file.
void compareWithLhasa(const std::string& host, const std::string& label) {
    SCOPED_TRACE(label);
    std::vector<Listed> listed = lhasaList(host);
    std::vector<Walked> walked = walkAndDecode(host);
    ASSERT_EQ(walked.size(), listed.size());
    for (size_t i = 0; i < listed.size(); i++) {
        const Listed& l = listed[i];
        const Walked& w = walked[i];
        SCOPED_TRACE("member " + l.name);
        EXPECT_EQ(lower(shownName(w.name.c_str())), lower(expectedName(l.name)));
        EXPECT_EQ(w.fields.size, l.size);
        EXPECT_TRUE(stampMatches(l.stamp, w.fields.date, w.fields.time)) << l.stamp;
        static const std::set<std::string> Read = {"-lh0-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-",
                                                   "-lzs-", "-lz4-", "-lz5-", "-pm0-", "-pm1-", "-pm2-", "-lhx-"};
        EXPECT_EQ(w.decodes, Read.count(l.method) == 1) << l.method;
        if (!w.decodes) continue;

        std::string full = run("lhasa pq " + quote(host) + " " + quote(l.name) + " 2>/dev/null");
        size_t valid = std::min<size_t>(w.decoded.size(), l.size);
        if (l.size >= 144) {
            EXPECT_GE(w.decoded.size(), 144u);
            EXPECT_LE(w.decoded.size(), std::min<size_t>(399, l.size));
        }
        // lhasa prints only the data fork of a Mac member stored in MacBinary
        // form: the 128-byte MacBinary header comes first in the member.
        size_t skip = 0;
        if (l.os.rfind("[Mac OS]", 0) == 0 && w.decoded.size() > 128 && w.decoded[0] == 0 && w.decoded[1] > 0 &&
            w.decoded[1] < 64 && full.size() < l.size)
            skip = 128;
        // After the data fork MacBinary pads to a multiple of 128 bytes.
        if (skip) valid = std::min(valid, full.size() + skip);
        ASSERT_GE(full.size() + skip, valid);
        EXPECT_EQ(std::string(w.decoded.begin() + long(skip), w.decoded.begin() + long(valid)), full.substr(0, valid - skip));
    }
}

std::string fixtureRoot() {
    if (const char* shared = getenv("ZAMORAX_SHARED")) {
        std::string p = std::string(shared) + "/fixtures/lzh";
        if (fs::is_directory(p)) return p;
    }
    for (const char* p : {"../shared/fixtures/lzh", "../../shared/fixtures/lzh", "../../../shared/fixtures/lzh"})
        if (fs::is_directory(p)) return fs::canonical(p).string();
    return "";
}

class OracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZAM_NEED(needs::onPath("lhasa"), "lhasa is not installed");
    }
    void TearDown() override { closeArchive(); }
    TempDir dir;
};

TEST_F(OracleTest, EveryFixtureArchiveReadsAsLhasaReadsIt) {
    std::string root = fixtureRoot();
    ZAM_NEED(!root.empty(), "the shared fixtures (../shared/fixtures/lzh) are absent");
    int archives = 0, decodedMembers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string rel = fs::relative(entry.path(), root).string();
        std::string base = entry.path().filename().string();
        if (base == "README" || entry.path().extension() == ".md") continue;
        // A copy under an 8.3 name, reached as A:\TMP\ZA......\F.LZH.
        std::string host = dir.path() + "/F.LZH";
        fs::copy_file(entry.path(), host, fs::copy_options::overwrite_existing);
        archives++;
        compareWithLhasa(host, rel);
        for (const Walked& w : walkAndDecode(host)) decodedMembers += w.decodes;
    }
    EXPECT_GT(archives, 50);
    EXPECT_GT(decodedMembers, 20);
}

// The program reads archives through a DOS stream, the fuzz targets from
// memory: both must walk and decode every fixture alike.
TEST(ArchiveInputTest, MemoryAndDosStreamReadEveryFixtureAlike) {
    std::string root = fixtureRoot();
    ZAM_NEED(!root.empty(), "the shared fixtures (../shared/fixtures/lzh) are absent");
    int members = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream f(entry.path(), std::ios::binary);
        Bytes image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        MemoryArchiveInput input(image.data(), image.size());
        ArchiveWalk walk{};
        walk.archiveFile = &input;
        std::vector<Walked> fromMemory = walkAndDecode(walk);

        TempDir dir;
        std::vector<Walked> fromStream = walkAndDecode(dir.write("F.LZH", image));
        std::string rel = fs::relative(entry.path(), root).string();
        ASSERT_EQ(fromMemory.size(), fromStream.size()) << rel;
        for (size_t i = 0; i < fromMemory.size(); i++) {
            const Walked& m = fromMemory[i];
            const Walked& d = fromStream[i];
            SCOPED_TRACE(rel + ": " + d.name);
            EXPECT_EQ(m.name, d.name);
            EXPECT_EQ(m.fields.level, d.fields.level);
            EXPECT_EQ(m.fields.size, d.fields.size);
            EXPECT_EQ(m.fields.time, d.fields.time);
            EXPECT_EQ(m.fields.date, d.fields.date);
            EXPECT_EQ(m.fields.attrib, d.fields.attrib);
            EXPECT_EQ(m.dataPos, d.dataPos);
            EXPECT_EQ(m.decodes, d.decodes);
            EXPECT_EQ(m.decoded, d.decoded);
        }
        members += int(fromMemory.size());
    }
    EXPECT_GT(members, 100);
}

TEST_F(OracleTest, SelfExtractingArchivesAreFoundPastTheirStub) {
    std::string root = fixtureRoot();
    ZAM_NEED(!root.empty(), "the shared fixtures (../shared/fixtures/lzh) are absent");
    for (const char* sfx : {"lha213/sfx.exe", "lha255e/sfx.exe", "lh2_222/sfx.exe", "lharc113/sfx.com", "lha_x68k_213/sfx.x"}) {
        std::string host = dir.path() + "/SFX.EXE";
        fs::copy_file(root + "/" + sfx, host, fs::copy_options::overwrite_existing);
        std::vector<Walked> walked = walkAndDecode(host);
        ASSERT_EQ(walked.size(), 1u) << sfx;
        EXPECT_EQ(lower(walked[0].name).substr(0, 5), "gpl-2") << sfx;
    }
}

TEST_F(OracleTest, ATruncatedMemberDecodesItsStartWithoutFault) {
    std::string root = fixtureRoot();
    ZAM_NEED(!root.empty(), "the shared fixtures (../shared/fixtures/lzh) are absent");
    std::string host = dir.path() + "/T.LZH";
    fs::copy_file(root + "/regression/truncated.lzh", host);
    compareWithLhasa(host, "truncated.lzh");
    // Cut again inside the first block: the reader then sees FFh bytes.
    fs::resize_file(host, 60);
    std::vector<Walked> walked = walkAndDecode(host);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_LE(walked[0].decoded.size(), 399u);
}

void writeDoc(const std::string& path, const std::string& title, size_t size, unsigned seed, time_t mtime) {
    Bytes data(size);
    for (size_t i = 0; i < size; i++) data[i] = uint8_t("Lorem ipsum dolor sit amet "[(i * seed + i / 7) % 27]);
    for (size_t i = 0; i < 64 && 64 + i < size; i++) data[64 + i] = i < title.size() ? uint8_t(title[i]) : 0;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    struct utimbuf t = {mtime, mtime};
    utime(path.c_str(), &t);
}

TEST_F(OracleTest, ArchivesMadeByJlhaReadAsLhasaReadsThem) {
    ZAM_NEED(needs::onPath("jlha"), "jlha is not installed");
    time_t recent = time(nullptr) - 3 * 86400;   // lhasa shows the time of day for these
    struct tm old = {};
    old.tm_year = 98, old.tm_mon = 2, old.tm_mday = 5, old.tm_hour = 9, old.tm_min = 7, old.tm_sec = 6, old.tm_isdst = -1;
    writeDoc(dir.path() + "/REPORT.JSW", "Quarterly report", 3000, 3, recent);
    writeDoc(dir.path() + "/PLAN.JSH", "Floor plan", 150, 5, mktime(&old));
    writeDoc(dir.path() + "/TINY.JSW", "T", 100, 7, recent);
    writeDoc(dir.path() + "/LONG.JAC", "Sheet", 70000, 11, recent);
    const struct { const char* options; const char* archive; } makes[] = {
        {"c0", "L0.LZH"}, {"c1", "L1.LZH"}, {"c2", "L2.LZH"}, {"c1z", "S1.LZH"}, {"c2z", "S2.LZH"},
    };
    for (const auto& m : makes) {
        std::string cmd = "cd " + quote(dir.path()) + " && jlha " + m.options + "o5 " + m.archive +
                          " REPORT.JSW PLAN.JSH TINY.JSW LONG.JAC >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string host = dir.path() + "/" + m.archive;
        compareWithLhasa(host, m.archive);
        std::vector<Walked> walked = walkAndDecode(host);
        ASSERT_EQ(walked.size(), 4u);
        EXPECT_EQ(walked[0].name, "REPORT.JSW");
        EXPECT_EQ(walked[0].fields.attrib, 0x20);
    }
}

// jlha's library writes the older methods with an encoder of its own:
// LHarc's -lh1- and LArc's -lzs- and -lz5-.
TEST_F(OracleTest, OlderMethodArchivesMadeByJlhaReadAsLhasaReadsThem) {
    const char* jar = "/usr/share/java/jlha.jar";
    ZAM_NEED(needs::onPath("java") && fs::exists(jar), "java or jlha's library is not installed");
    time_t recent = time(nullptr) - 3 * 86400;
    writeDoc(dir.path() + "/REPORT.JSW", "Quarterly report", 3000, 3, recent);
    writeDoc(dir.path() + "/TINY.JSW", "T", 100, 7, recent);
    writeDoc(dir.path() + "/LONG.JAC", "Sheet", 20000, 11, recent);
    std::string maker = (fs::path(__FILE__).parent_path() / "JlhaMethods.java").string();
    for (const char* method : {"-lh1-", "-lzs-", "-lz5-"}) {
        std::string archive = std::string("M") + (method + 1)[0] + (method + 1)[2] + ".LZH";
        std::string cmd = "cd " + quote(dir.path()) + " && java -cp " + jar + " " + quote(maker) + " " + archive + " " +
                          method + " REPORT.JSW TINY.JSW LONG.JAC >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string host = dir.path() + "/" + archive;
        compareWithLhasa(host, archive);
        std::vector<Walked> walked = walkAndDecode(host);
        ASSERT_EQ(walked.size(), 3u) << method;
        for (const Walked& w : walked) EXPECT_TRUE(w.decodes) << method << " " << w.name;
        EXPECT_EQ(std::string(walked[0].decoded.begin() + 64, walked[0].decoded.begin() + 80), "Quarterly report");
    }
}

}  // namespace
