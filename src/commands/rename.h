#pragma once

void renameEntry(int index);
