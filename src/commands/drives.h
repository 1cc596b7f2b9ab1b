#pragma once
#include <cstdint>

#include "docs/program.h"

// The drive and directory the program started in (restored at the end)
// and the number of drives DOS reports.
extern char startDir[260];
extern int16_t driveCount;

// 0 when name is now the current directory; 1 when it could not be
// entered (said on row 24) or in the archive view: nothing changed.
int changeDirectory(ProgramContext& ctx, const char* name);
int changeDrive(ProgramContext& ctx);
void runDosShell(ProgramContext& ctx);
// 1 when the application ran (the folder may have changed), else 0.
int launchApplication(ProgramContext& ctx, int index);
