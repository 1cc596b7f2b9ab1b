// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "docs/program.h"

// The title list command; 1 when it wrote the list and left the note
// saying where on row 24 (for the caller to take away at the next key).
int writeTitleList(ProgramContext& ctx);
