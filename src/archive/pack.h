#pragma once
#include <cstdint>
#include "docs/catalogue.h"

void packFiles(int16_t* cursor, int16_t* row);
void extractMembers(int16_t* cursor, int16_t* row);
void runArchiver(FileEntry** entries, int count, const char* archiveName, int extract);
