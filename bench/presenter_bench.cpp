// Bytes the presenter sends to a terminal (a pty, xterm-256color, 80 x 25):
// for one changed grid line, for nothing changed, and for a full repaint.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "platform/crt.h"
#include "platform/presenter.h"

namespace {

int master = -1;

// Reads what the presenter wrote, until the pty stays quiet for 2 ms; the
// byte count.
long drain()
{
    long total = 0;
    char buf[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 2) <= 0)
            return total;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return total;
        total += n;
    }
}

// A screen like the list: frame of ruled lines, kanji titles, labels.
void drawScreen()
{
    crtClearText(' ', 0xE1);
    for (int col = 0; col < 80; col += 2) {
        vramPutChar(col, 0x240C);  // ━ (86A3h)
        vramPutChar(col + 1, 0x248C);
        vramPutAttr(col, 0xA1A1);
        vramPutAttr(col + 1, 0xA1A1);
    }
    for (int row = 7; row < 23; ++row) {
        for (int col = 17; col < 77; col += 2) {
            vramPutChar(row * 80 + col, 0x4114);  // 漢
            vramPutChar(row * 80 + col + 1, 0x4194);
        }
    }
    for (int col = 4; col < 76; ++col) {
        vramPutChar(24 * 80 + col, 'A' + col % 26);
        vramPutAttr(24 * 80 + col, 0xC5C5);
    }
}

bool openPresenter()
{
    if (master >= 0)
        return true;
    std::setlocale(LC_ALL, "C.UTF-8");
    int slave = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
        return false;
    fcntl(master, F_SETFL, O_NONBLOCK);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    if (presenterOpen(slave, slave, "xterm-256color") != 0)
        return false;
    drawScreen();
    presenterDraw();
    drain();
    return true;
}

void BM_PresentOneLineChanged(benchmark::State& state)
{
    if (!openPresenter()) {
        state.SkipWithError("no pty");
        return;
    }
    long bytes = 0;
    int flip = 0;
    for (auto _ : state) {
        // A list line gets new text: 60 cells of row 12.
        flip ^= 1;
        for (int col = 17; col < 77; col += 2) {
            vramPutChar(12 * 80 + col, flip ? 0x3B15 : 0x4114);  // 字 / 漢
            vramPutChar(12 * 80 + col + 1, flip ? 0x3B95 : 0x4194);
            vramPutAttr(12 * 80 + col, flip ? 0x8585 : 0xE1E1);
            vramPutAttr(12 * 80 + col + 1, flip ? 0x8585 : 0xE1E1);
        }
        presenterDraw();
        bytes += drain();
    }
    state.counters["bytes_per_present"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentOneLineChanged)->Iterations(200);

void BM_PresentNothingChanged(benchmark::State& state)
{
    if (!openPresenter()) {
        state.SkipWithError("no pty");
        return;
    }
    presenterDraw();
    drain();
    long bytes = 0;
    for (auto _ : state) {
        presenterDraw();
        bytes += drain();
    }
    state.counters["bytes_per_present"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentNothingChanged)->Iterations(200);

void BM_PresentFullRepaint(benchmark::State& state)
{
    if (!openPresenter()) {
        state.SkipWithError("no pty");
        return;
    }
    long bytes = 0;
    for (auto _ : state) {
        presenterRepaint();
        presenterDraw();
        bytes += drain();
    }
    state.counters["bytes_per_present"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentFullRepaint)->Iterations(50);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    presenterClose();
    benchmark::Shutdown();
    return 0;
}
