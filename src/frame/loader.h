// Directory loading in three passes.
#pragma once
#include "platform/dos/dos.h"

void loadDirectory();
// Makes row `count` of the directory catalogue from find data; 0, or -1
// when memory ran out (the caller reports it).
int addRow(const DosFindData* found);
