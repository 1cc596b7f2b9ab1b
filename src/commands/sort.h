// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "docs/program.h"

int sortCatalogue(ProgramContext& ctx);
int chooseSortKey(ScreenState& screen, const char* const* labels);
int chooseSortOrder(ScreenState& screen, const char* const* labels);
int compareText(const char* a, const char* b);
