// SPDX-License-Identifier: GPL-3.0-or-later
// Accuracy of the built-in input method on each engine, measured through
// the input method's own object: a reading is typed as romaji key by key,
// SPACE converts, and the line the method draws (what RETURN would commit)
// is compared with the expected text; SPACE pressed again gives the next
// candidates (top-10). Nothing is committed, so no engine learns during the
// run and the order of the items changes nothing. Each engine also converts
// the same readings through its own interface: the method must give the
// same first conversion (characters that are not kana aside, which the
// method keeps as typed). Also timed: SPACE to the line drawn, for every
// item and for a reading of 30 kana; and the resident memory with the
// engine loaded (Mozc's helper and server counted apart).
//
//   fep_accuracy_bench [DATA.tsv]   (default bench/data/mozc_oss_conversion.tsv)
//   ZAMORAX_BENCH_ENGINES="kkc anthy" limits the engines;
//   ZAMORAX_BENCH_MISSES=1 lists each first conversion that is not the expected text.
// Mozc's server does not run as root: as root, its run is made by the user
// zamorax-test (scripts/setup.sh makes it).
#include <grp.h>
#include <signal.h>
#include <pwd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt/overlay.h"
#include "platform/input/engine.h"
#include "platform/input/fep_builtin.h"
#include "platform/input/kanaconv.h"
#include "platform/terminal/cellview.h"
#include "platform/terminal/keydecode.h"
#include "lib/mozc_processes.h"

namespace {

struct Item {
    std::u32string reading;
    std::u32string expected;
    int rank;
};

std::u32string utf32(const std::string& s) { return engineUtf32(s.c_str()); }
std::string utf8(const std::u32string& s) { return engineUtf8(s); }

std::vector<Item> load(const char* path)
{
    std::vector<Item> items;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream fields(line);
        std::string reading, expected, rank;
        std::getline(fields, reading, '\t');
        std::getline(fields, expected, '\t');
        std::getline(fields, rank, '\t');
        items.push_back(Item{utf32(reading), utf32(expected), std::atoi(rank.c_str())});
    }
    return items;
}

// The romaji keys of a reading, one kana at a time (small kana by x-), or ""
// when it holds what cannot be typed into one reading (a letter: Shift and
// a letter would type the rest as letters too).
std::string romajiOf(const std::u32string& reading)
{
    static const char* const Rows[][5] = {
        {"a", "i", "u", "e", "o"},      {"ka", "ki", "ku", "ke", "ko"}, {"sa", "si", "su", "se", "so"},
        {"ta", "ti", "tu", "te", "to"}, {"na", "ni", "nu", "ne", "no"}, {"ha", "hi", "hu", "he", "ho"},
        {"ma", "mi", "mu", "me", "mo"}, {"ya", "", "yu", "", "yo"},     {"ra", "ri", "ru", "re", "ro"},
        {"wa", "", "", "", "wo"},       {"ga", "gi", "gu", "ge", "go"}, {"za", "zi", "zu", "ze", "zo"},
        {"da", "di", "du", "de", "do"}, {"ba", "bi", "bu", "be", "bo"}, {"pa", "pi", "pu", "pe", "po"},
    };
    static const char32_t* const Kana[] = {
        U"あいうえお", U"かきくけこ", U"さしすせそ", U"たちつてと", U"なにぬねの",
        U"はひふへほ", U"まみむめも", U"や\0ゆ\0よ", U"らりるれろ", U"わ\0\0\0を",
        U"がぎぐげご", U"ざじずぜぞ", U"だぢづでど", U"ばびぶべぼ", U"ぱぴぷぺぽ",
    };
    std::string keys;
    for (char32_t ch : reading) {
        bool found = false;
        for (size_t r = 0; r < sizeof Rows / sizeof Rows[0] && !found; ++r)
            for (int v = 0; v < 5 && !found; ++v)
                if (Kana[r][v] == ch && ch != 0) {
                    keys += Rows[r][v];
                    found = true;
                }
        if (found)
            continue;
        const char* small = nullptr;
        switch (ch) {
        case U'ぁ': small = "xa"; break;
        case U'ぃ': small = "xi"; break;
        case U'ぅ': small = "xu"; break;
        case U'ぇ': small = "xe"; break;
        case U'ぉ': small = "xo"; break;
        case U'ゃ': small = "xya"; break;
        case U'ゅ': small = "xyu"; break;
        case U'ょ': small = "xyo"; break;
        case U'っ': small = "xtu"; break;
        case U'ゎ': small = "xwa"; break;
        case U'ん': small = "nn"; break;
        case U'ー': small = "-"; break;
        case U'、': small = ","; break;
        case U'。': small = "."; break;
        case U'「': small = "["; break;
        case U'」': small = "]"; break;
        default: break;
        }
        if (small != nullptr)
            keys += small;
        else if (ch >= U'0' && ch <= U'9')
            keys += static_cast<char>(ch);
        else if (ch >= U'０' && ch <= U'９')
            keys += static_cast<char>(ch - U'０' + U'0');
        else
            return "";
    }
    return keys;
}

// The text of the input method's line after its mark: what RETURN would commit.
std::u32string lineText()
{
    std::u32string s = utf32(overlayLineText(0));
    return s.size() > 2 ? s.substr(2) : std::u32string();
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::vector<KeyEntry> sink;

void press(const KeyEntry& k)
{
    sink.clear();
    builtinKey(k, sink);
}

void type(const std::string& keys)
{
    for (char c : keys) {
        KeyEntry e;
        asciiKeyEntry(c, e);
        press(e);
    }
}

const KeyEntry Space{0x34, 0, " "};
const KeyEntry Esc{0x00, 0, "\x1b"};

// Types reading, SPACE; the line after SPACE (and its time) and, with more
// presses, the lines of the next candidates. The conversion is dropped.
std::vector<std::u32string> conversions(const std::string& keys, int count, double& spaceMs)
{
    type(keys);
    double start = nowMs();
    press(Space);
    spaceMs = nowMs() - start;
    std::vector<std::u32string> out{lineText()};
    for (int i = 1; i < count; ++i) {
        press(Space);
        out.push_back(lineText());
    }
    press(Esc);
    press(Esc);
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

long rssKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Resident memory of Mozc's helper and server started for this home.
long mozcRssKib()
{
    long total = 0;
    for (const char* name : {"mozc_server", "mozc_emacs_helper"})
        for (pid_t pid : mozcprocs::of(getenv("HOME"), name))
            total += rssKib(pid);
    return total;
}

// The engine's own first conversion through its interface.
std::u32string engineFirst(Engine& engine, const std::u32string& reading)
{
    std::vector<EngineSegment> segs;
    std::u32string out;
    if (engine.convert(reading, {}, segs))
        for (const EngineSegment& s : segs)
            out += s.candidates[0];
    engine.cancel();
    return out;
}

std::unique_ptr<Engine> openEngine(const std::string& name)
{
    std::string why;
    if (name == "mozc")
        return openMozcEngine(why);
    if (name == "kkc")
        return openKkcEngine(why);
    return openAnthyEngine(why);
}

int measure(const std::string& name, const std::vector<Item>& items)
{
    setenv("ZAMORAX_FEP_ENGINE", name.c_str(), 1);
    if (!builtinStart() || kanaconvEngine() != name) {
        std::printf("%-6s does not answer here\n", name.c_str());
        return 1;
    }
    builtinSetOn(true);
    long rss = rssKib(getpid());
    long helperRss = name == "mozc" ? mozcRssKib() : 0;
    int typed = 0, top1 = 0, top10 = 0;
    std::vector<double> spaceMs;
    std::vector<std::u32string> firsts(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::string keys = romajiOf(items[i].reading);
        if (keys.empty())
            continue;
        ++typed;
        double ms = 0;
        std::vector<std::u32string> lines = conversions(keys, 10, ms);
        spaceMs.push_back(ms);
        firsts[i] = lines[0];
        top1 += lines[0] == items[i].expected;
        if (std::getenv("ZAMORAX_BENCH_MISSES") != nullptr && lines[0] != items[i].expected)
            std::printf("%-6s   missed: %s: %s, expected %s\n", name.c_str(), utf8(items[i].reading).c_str(),
                        utf8(lines[0]).c_str(), utf8(items[i].expected).c_str());
        top10 += std::find(lines.begin(), lines.end(), items[i].expected) != lines.end();
    }
    // SPACE to the line for a reading of 30 kana.
    std::vector<double> longMs;
    for (int i = 0; i < 30; ++i) {
        double ms = 0;
        conversions(romajiOf(U"きょうのかいぎでらいねんどのよさんについてはなしあう"), 1, ms);
        longMs.push_back(ms);
    }
    builtinEnd();
    // The engine on its own, on the readings the method typed.
    std::unique_ptr<Engine> engine = openEngine(name);
    int same = 0;
    std::vector<std::string> differ;
    for (size_t i = 0; i < items.size() && engine != nullptr; ++i) {
        if (romajiOf(items[i].reading).empty())
            continue;
        std::u32string own = engineFirst(*engine, items[i].reading);
        if (own == firsts[i])
            ++same;
        else if (differ.size() < 8)
            differ.push_back(utf8(items[i].reading) + ": " + utf8(firsts[i]) + " / " + utf8(own));
    }
    engine.reset();
    auto pct = [](int n, int of) { return of > 0 ? 100.0 * n / of : 0.0; };
    std::printf("%-6s items %d typed of %zu: top-1 %d (%.1f %%), top-10 %d (%.1f %%); same first conversion as "
                "the engine's own %d (%.1f %%)\n",
                name.c_str(), typed, items.size(), top1, pct(top1, typed), top10, pct(top10, typed), same,
                pct(same, typed));
    std::printf("%-6s SPACE to the line: median %.2f ms, 90th percentile %.2f ms; 30 kana: median %.2f ms; "
                "RSS with the engine %.1f MiB",
                name.c_str(), percentile(spaceMs, 0.5), percentile(spaceMs, 0.9), percentile(longMs, 0.5),
                static_cast<double>(rss) / 1024);
    if (name == "mozc")
        std::printf(" (+ helper and server %.1f MiB)", static_cast<double>(helperRss) / 1024);
    std::printf("\n");
    for (const std::string& d : differ)
        std::printf("%-6s   differs (method / engine): %s\n", name.c_str(), d.c_str());
    return 0;
}

// Runs one engine's measure in a child with a home of its own (Mozc's as
// the unprivileged user when root).
void inChild(const std::string& name, const std::vector<Item>& items)
{
    char tmpl[] = "/tmp/zamaccuracy-XXXXXX";
    std::string home = mkdtemp(tmpl);
    passwd* user = getpwnam("zamorax-test");
    bool asUser = name == "mozc" && geteuid() == 0;
    if (asUser && (user == nullptr || chown(home.c_str(), user->pw_uid, user->pw_gid) != 0)) {
        std::printf("%-6s needs the user zamorax-test to run as (scripts/setup.sh makes it)\n", name.c_str());
        return;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (asUser && (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0))
            _exit(2);
        setenv("HOME", home.c_str(), 1);
        int status = measure(name, items);
        std::fflush(stdout);
        _exit(status);
    }
    waitpid(pid, nullptr, 0);
    // Mozc's server outlives its helper: the one started for this home ends.
    for (pid_t server : mozcprocs::of(home, "mozc_server"))
        kill(server, SIGTERM);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "bench/data/mozc_oss_conversion.tsv";
    std::vector<Item> items = load(path);
    if (items.empty()) {
        std::fprintf(stderr, "fep_accuracy_bench: no items in %s\n", path);
        return 2;
    }
    std::vector<std::string> engines;
    const char* only = std::getenv("ZAMORAX_BENCH_ENGINES");
    std::stringstream wanted(only != nullptr ? only : "mozc kkc anthy");
    for (std::string e; wanted >> e;)
        engines.push_back(e);
    std::printf("%zu items of %s\n", items.size(), path);
    for (const std::string& e : engines)
        inChild(e, items);
    return 0;
}
