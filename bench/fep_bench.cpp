// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in converter with the real dictionary: a conversion of 12-kana
// readings, each key while typing a reading (romaji to kana and the line
// drawn), and the bytes the presenter sends to a terminal (a pty,
// xterm-256color, 80 x 25) per key typed, against the terminal cells that
// key changes. Times are reported as medians ("median_ms") over every call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "pty_drain.h"
#include "platform/terminal/cellview.h"
#include "platform/crt/crt.h"
#include "platform/input/fep_builtin.h"
#include "platform/input/kanaconv.h"
#include "platform/terminal/keydecode.h"
#include "platform/crt/overlay.h"
#include "platform/terminal/presenter.h"

namespace {

// Readings of twelve kana from ordinary office writing.
const char32_t* const Readings[] = {
    U"かいぎしつのよやくをする",
    U"きょうはいいてんきですね",
    U"らいげつのしゅっちょうび",
    U"みつもりしょをおくります",
};
// Romaji of whole readings, typed key by key.
const char* const Typing[] = {"kaigishitsunoyoyakuwosuru", "raigetsunoshutchoubi",
                              "mitsumorishowookurimasu", "kyouhaiitenkidesune"};

// The engine keeps what it learns under $HOME: the benchmark gives it one
// of its own, removed at exit.
void engineHome()
{
    static std::string home;
    if (!home.empty())
        return;
    char tmpl[] = "/tmp/zambench-XXXXXX";
    home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    });
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds on the monotonic clock.
double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_Convert12Kana(benchmark::State& state)
{
    engineHome();
    if (kanaconvOpen() != 0) {
        state.SkipWithError("no engine or dictionary");
        return;
    }
    std::vector<double> times;
    std::vector<Segment> segs;
    size_t i = 0;
    for (auto _ : state) {
        double t = nowMs();
        bool ok = kanaconvConvert(Readings[i++ % 4], segs);
        times.push_back(nowMs() - t);
        if (!ok)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(segs.data());
    }
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(BM_Convert12Kana)->Iterations(200)->Unit(benchmark::kMillisecond);

KeyEntry keyOf(char c)
{
    KeyEntry e;
    asciiKeyEntry(c, e);
    return e;
}

const KeyEntry Esc{0x00, 0, "\x1b"};

void BM_KeyWhileTyping(benchmark::State& state)
{
    engineHome();
    if (!builtinStart()) {
        state.SkipWithError("no engine or dictionary");
        return;
    }
    builtinSetOn(true);
    std::vector<double> times;
    std::vector<KeyEntry> out;
    for (auto _ : state) {
        for (const char* word : Typing) {
            for (const char* k = word; *k; ++k) {
                KeyEntry e = keyOf(*k);
                double t = nowMs();
                builtinKey(e, out);
                times.push_back(nowMs() - t);
            }
            builtinKey(Esc, out);
        }
    }
    if (!out.empty())
        state.SkipWithError("a typed key reached the program");
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["keys"] = static_cast<double>(times.size());
    builtinEnd();
}
BENCHMARK(BM_KeyWhileTyping)->Iterations(20)->Unit(benchmark::kMillisecond);

// ---- Bytes per key on a terminal ------------------------------------------

int master = -1;
int slave = -1;

long drain() { return drainPty(master); }

// What the bottom twelve lines of the 25-row terminal show: the planes with
// the overlay over them, laid out as the terminal draws them.
std::vector<TermCell> shownBottom()
{
    static uint16_t codes[TextCellCount], attrs[TextCellCount];
    vramSaveChars(codes);
    vramSaveAttrs(attrs);
    std::vector<TermCell> all;
    for (int line = 0; line < OverlayLines; ++line) {
        int row = TextRows - 1 - line;
        const OverlayLine& l = overlayNow().rows[line];
        static uint16_t mc[TextCellCount], ma[TextCellCount];
        for (int c = 0; c < TextColumns; ++c) {
            bool in = l.count > 0 && c >= l.first && c < l.first + l.count;
            mc[c] = in ? l.codes[c] : codes[row * TextColumns + c];
            ma[c] = in ? l.attrs[c] : attrs[row * TextColumns + c];
        }
        TermCell cells[TextColumns];
        layoutRow(mc, ma, 0, false, cells);
        all.insert(all.end(), cells, cells + TextColumns);
    }
    return all;
}

long changedCells(const std::vector<TermCell>& a, const std::vector<TermCell>& b)
{
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].attr != b[i].attr || a[i].kind != b[i].kind)
            ++n;
    return n;
}

void BM_BytesPerKeyTyped(benchmark::State& state)
{
    engineHome();
    std::setlocale(LC_ALL, "C.UTF-8");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (master < 0 && openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        state.SkipWithError("no pty");
        return;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    // A list-like screen under the line: text everywhere, labels on row 24.
    crtClearText(' ', 0xE1);
    for (int i = 0; i < TextCellCount; ++i)
        vramPutChar(i, static_cast<uint16_t>('a' + i % 26));
    if (!builtinStart() || presenterOpen(slave, slave, "xterm-256color") != 0) {
        state.SkipWithError("no engine or terminal");
        return;
    }
    builtinSetOn(true);
    presenterDraw();
    drain();
    long bytes = 0, cells = 0, keys = 0;
    std::vector<KeyEntry> out;
    for (auto _ : state) {
        for (const char* word : Typing) {
            for (const char* k = word; *k; ++k) {
                std::vector<TermCell> before = shownBottom();
                builtinKey(keyOf(*k), out);
                presenterDraw();
                bytes += drain();
                cells += changedCells(before, shownBottom());
                ++keys;
            }
            builtinKey(Esc, out);
            presenterDraw();
            drain();
        }
    }
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(keys);
    state.counters["cells_per_key"] = static_cast<double>(cells) / static_cast<double>(keys);
    state.counters["ratio"] = cells > 0 ? static_cast<double>(bytes) / static_cast<double>(cells) : 0;
    presenterClose();
    builtinEnd();
}
BENCHMARK(BM_BytesPerKeyTyped)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
