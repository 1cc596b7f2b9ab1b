// The main list screen and its command loop.
#pragma once
#include <cstdint>
#include "docs/catalogue.h"
#include "docs/program.h"

void runList(ProgramContext& ctx, FileEntry** entries, int16_t* countRef);
