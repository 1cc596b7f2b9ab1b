// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "docs/program.h"

void copyTitles(ProgramContext& ctx, int16_t* cursor, int16_t* row);
void clearTitles(ProgramContext& ctx, int16_t* cursor, int16_t* row);
