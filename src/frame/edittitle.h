// SPDX-License-Identifier: GPL-3.0-or-later
// The edit-title command.
#pragma once
#include "docs/program.h"

void editTitle(ProgramContext& ctx, int index);
