// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include "docs/catalogue.h"
#include "docs/program.h"

int selectRows(ProgramContext& ctx, FileEntry** entries, int16_t* cursor, int16_t* row, uint16_t markValue, int count);
void clearMarks(FileEntry** entries, uint16_t mask, int count);
