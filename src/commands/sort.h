#pragma once
#include "docs/program.h"

int sortCatalogue(ProgramContext& ctx);
int chooseSortKey(const char* const* labels);
int chooseSortOrder(const char* const* labels);
int compareText(const char* a, const char* b);
