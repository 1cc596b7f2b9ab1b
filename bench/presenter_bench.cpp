// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes the presenter sends to a terminal (a pty at 80 x 25) for the list
// screen, under each terminal type the tests and users run it in: a full
// repaint, a cursor step within the page and a page change. Each is set
// against the bytes of the cells it brings (the UTF-8 text of the rows that
// change, every column of them): "ratio" is bytes / those. The first screen
// is measured on the program itself, as it starts (first_screen_bench.py).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "docs/catalogue.h"
#include "docs/listing.h"
#include "screen/keys.h"
#include "frame/startup.h"
#include "pty_drain.h"
#include "platform/terminal/cellview.h"
#include "platform/crt/crt.h"
#include "platform/dos/memory.h"
#include "platform/terminal/presenter.h"
#include "screen/text.h"

namespace {

constexpr int Documents = 40;
const char* const TermTypes[] = {"xterm-256color", "screen", "screen-256color", "tmux-256color", "linux"};

int master = -1;
int slave = -1;
ProgramContext program;  // what the list screen is drawn from

long drain() { return drainPty(master); }

bool openPty()
{
    if (master >= 0)
        return true;
    std::setlocale(LC_ALL, "C.UTF-8");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
        return false;
    fcntl(master, F_SETFL, O_NONBLOCK);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    return true;
}

void fillCatalogue()
{
    if (program.list.dir.count > 0)
        return;
    static const char* const Titles[] = {
        "平成十年度　第三四半期　営業報告書（関東地区）",
        "定例会議　議事録",
        "Budget 1998 draft",
        "",
        "見積書（山田商店様）",
    };
    for (int i = 0; i < Documents; ++i) {
        char name[13];
        std::snprintf(name, sizeof name, "REPORT%02d.JSW", i);
        auto* row = static_cast<FileEntry*>(sysAlloc(sizeof(FileEntry)));
        *row = FileEntry{static_cast<uint16_t>(0), KindIchitaro, sysStrdup(name), 0x20, 0x2465, 0x4800, 4096,
                         sysStrdup(Titles[i % 5]), nullptr};
        program.list.dir.entries[program.list.dir.count++] = row;
    }
}

// The list screen as the program draws it: frame, path, information line,
// page, labels, clock; the cursor line reversed.
void drawListScreen(int top, int cursor)
{
    fillCatalogue();
    paintFrame();
    putText(9, 1, "A:\\HOME\\ALICE\\DOCS", AttrWhite);
    drawPage(program.list.dir.entries, top, program.list.dir.count);
    showInfo(program, program.list.dir.entries, cursor, program.list.dir.count);
    drawListLine(program.list.dir.entries, cursor, 1, AttrWhite, 7 + cursor - top);
    drawKeyLabels(program.screen.labels, 0, 0, 1);
    drawClock();
}

// The UTF-8 bytes of the cells of the rows in mask, every column.
long cellBytes(uint32_t mask)
{
    static uint16_t codes[TextCellCount], attrs[TextCellCount];
    vramSaveChars(codes);
    vramSaveAttrs(attrs);
    long total = 0;
    for (int row = 0; row < TextRows; ++row) {
        if (mask & (1u << row)) {
            TermCell cells[TextColumns];
            layoutRow(codes, attrs, row, false, cells);
            total += static_cast<long>(rowText(cells).size());
        }
    }
    return total;
}

void report(benchmark::State& state, long bytes, long reference)
{
    double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes) / n;
    state.counters["cell_bytes"] = static_cast<double>(reference) / n;
    state.counters["ratio"] = reference > 0 ? static_cast<double>(bytes) / static_cast<double>(reference) : 0;
}

bool start(benchmark::State& state, const char* type)
{
    if (!openPty()) {
        state.SkipWithError("no pty");
        return false;
    }
    presenterClose();
    drain();
    crtClearText(' ', 0xE1);
    drawListScreen(0, 0);
    if (presenterOpen(slave, slave, type) != 0) {
        state.SkipWithError("terminal type unknown");
        return false;
    }
    state.SetLabel(type);
    return true;
}

void BM_FullRepaint(benchmark::State& state)
{
    const char* type = TermTypes[state.range(0)];
    if (!start(state, type))
        return;
    presenterDraw();
    drain();
    long bytes = 0, reference = 0;
    for (auto _ : state) {
        presenterRepaint();
        reference += cellBytes((1u << TextRows) - 1);
        presenterDraw();
        bytes += drain();
    }
    report(state, bytes, reference);
}
BENCHMARK(BM_FullRepaint)->DenseRange(0, 4)->Iterations(50);

// One Down within the page, as the list does it: the old line normal, the
// information line, the new line reversed.
void BM_CursorStep(benchmark::State& state)
{
    const char* type = TermTypes[state.range(0)];
    if (!start(state, type))
        return;
    presenterDraw();
    drain();
    int16_t cursor = 0, row = 0;
    long bytes = 0, reference = 0;
    for (auto _ : state) {
        drawListLine(program.list.dir.entries, cursor, 0, AttrWhite, 7 + row);
        if (row == pageRows() - 1) {
            cursor = 0;
            row = 0;
        } else {
            ++cursor;
            ++row;
        }
        showInfo(program, program.list.dir.entries, cursor, program.list.dir.count);
        drawListLine(program.list.dir.entries, cursor, 1, AttrWhite, 7 + row);
        reference += cellBytes(crtPeekDirtyRows());
        presenterDraw();
        bytes += drain();
    }
    report(state, bytes, reference);
}
BENCHMARK(BM_CursorStep)->DenseRange(0, 4)->Iterations(200);

// ROLL DOWN and ROLL UP in turn: the whole page, the information line and
// the page indicator.
void BM_PageChange(benchmark::State& state)
{
    const char* type = TermTypes[state.range(0)];
    if (!start(state, type))
        return;
    presenterDraw();
    drain();
    int top = 0;
    long bytes = 0, reference = 0;
    for (auto _ : state) {
        top = top == 0 ? pageRows() : 0;
        drawPage(program.list.dir.entries, top, program.list.dir.count);
        showInfo(program, program.list.dir.entries, top, program.list.dir.count);
        drawListLine(program.list.dir.entries, top, 1, AttrWhite, 7);
        reference += cellBytes(crtPeekDirtyRows());
        presenterDraw();
        bytes += drain();
    }
    report(state, bytes, reference);
}
BENCHMARK(BM_PageChange)->DenseRange(0, 4)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    presenterClose();
    benchmark::Shutdown();
    return 0;
}
