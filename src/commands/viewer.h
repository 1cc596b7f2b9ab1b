// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "docs/program.h"

void viewDocument(ProgramContext& ctx, int index);
void expandLine(char* slot, const char* text);
