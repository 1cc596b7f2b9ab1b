// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing one full page of the list: 16 lines of a 12-cell name and a
// 60-cell title, mostly double-width characters.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "docs/catalogue.h"
#include "docs/listing.h"
#include "platform/dos/memory.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace {

void fillPage(Catalogue& dir)
{
    releaseCatalogue(&dir);
    for (int i = 0; i < pageRows(); ++i) {
        char name[13];
        std::snprintf(name, sizeof name, "REPORT%02d.JSW", i % 100);
        auto* row = static_cast<FileEntry*>(sysAlloc(sizeof(FileEntry)));
        *row = FileEntry{static_cast<uint16_t>(i % 3), KindIchitaro, sysStrdup(name), 0x20, 0, 0, 4096,
                         sysStrdup("平成十年度　第三四半期　営業報告書（関東地区）改訂版ＡＢ"), nullptr};
        dir.entries[dir.count++] = row;
    }
}

void BM_DrawPage(benchmark::State& state)
{
    ListState list;
    fillPage(list.dir);
    clearScreen(' ', AttrWhite);
    for (auto _ : state) {
        int empty = drawPage(list.dir.entries, 0, list.dir.count);
        benchmark::DoNotOptimize(empty);
    }
    state.SetItemsProcessed(state.iterations() * pageRows());
    releaseCatalogue(&list.dir);
}
BENCHMARK(BM_DrawPage);

// Moving the cursor within a page: the old line and the new one.
void BM_CursorLine(benchmark::State& state)
{
    ListState list;
    fillPage(list.dir);
    drawPage(list.dir.entries, 0, list.dir.count);
    int16_t cursor = 0;
    int16_t row = 0;
    for (auto _ : state) {
        drawListLine(list.dir.entries, cursor, 1, AttrWhite, FirstListRow + row);
        moveCursor(list, list.dir.entries, &cursor, &row, row == pageRows() - 1 ? KeyHome : KeyDown,
                   list.dir.count);
    }
    releaseCatalogue(&list.dir);
}
BENCHMARK(BM_CursorLine);

}  // namespace

BENCHMARK_MAIN();
