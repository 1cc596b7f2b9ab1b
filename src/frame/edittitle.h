// The edit-title command.
#pragma once

void editTitle(int index);
