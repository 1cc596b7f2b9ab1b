// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up question about a start directory's ZAM.CFG that sets its own
// commands: they are used only once the user agreed to that exact file.
#pragma once
#include "docs/program.h"

// from and digest as readSettings gave them. Settings read along PATH or in
// the settings folders are kept as they are; a start directory's file with
// tool commands other than the defaults keeps them only when its digest was
// agreed to (asked now when never answered), else the defaults come back.
void trustStartSettings(ProgramContext& ctx, int from, const char* digest);
