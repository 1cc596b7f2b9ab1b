#pragma once
#include "docs/program.h"

void writeTitleList(ProgramContext& ctx);
