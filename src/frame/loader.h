// SPDX-License-Identifier: GPL-3.0-or-later
// Directory loading in three passes.
#pragma once
#include "docs/program.h"
#include "frame/frame.h"
#include "platform/dos/dos.h"

void loadDirectory(FrameState& frame);
// Makes row `count` of the directory catalogue from find data; 0, or -1
// when memory ran out (the caller reports it).
int addRow(ProgramContext& ctx, const DosFindData* found);
