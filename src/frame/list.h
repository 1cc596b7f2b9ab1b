// The main list screen and its command loop.
#pragma once
#include <cstdint>
#include "docs/catalogue.h"
#include "docs/program.h"

// 1: read the folder again, cursor on the first row (the archiver ran);
// 2: read it again, cursor on the same name where it still exists (a
// program had the terminal, or the user asked).
extern int16_t reloadRequested;
constexpr int16_t ReloadFromTop = 1;
constexpr int16_t ReloadKeepingCursor = 2;

void runList(ProgramContext& ctx, FileEntry** entries, int16_t* countRef);
