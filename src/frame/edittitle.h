// The edit-title command.
#pragma once
#include "docs/program.h"

void editTitle(ProgramContext& ctx, int index);
