// SPDX-License-Identifier: GPL-3.0-or-later
// The main list screen and its command loop.
#pragma once
#include <cstdint>
#include "docs/catalogue.h"
#include "docs/program.h"
#include "frame/frame.h"

void runListScreen(FrameState& frame, FileEntry** entries, int16_t* countRef);
