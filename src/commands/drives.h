// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "docs/program.h"

// 0 when name is now the current directory; 1 when it could not be
// entered (said on row 24) or in the archive view: nothing changed.
int changeDirectory(ProgramContext& ctx, const char* name);
int changeDrive(ProgramContext& ctx);
void runDosShell(ProgramContext& ctx);
// 1 when the application ran (the folder may have changed), else 0.
int launchApplication(ProgramContext& ctx, int index);
