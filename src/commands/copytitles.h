#pragma once
#include <cstdint>

void copyTitles(int16_t* cursor, int16_t* row);
void clearTitles(int16_t* cursor, int16_t* row);
