// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

#include "docs/catalogue.h"
#include "docs/program.h"

// The title list command; 1 when it wrote the list and left the note
// saying where on row 24 (for the caller to take away at the next key).
int writeTitleList(ProgramContext& ctx);

// A part of a title list: the folder its heading names and the rows whose
// documents it lists.
struct TitleSection {
    const char* directory;
    FileEntry* const* entries;
    int count;
};
// The title list of other rows than the directory's (a search's), a
// section for each folder, as writeTitleList.
int writeTitleList(ProgramContext& ctx, const std::vector<TitleSection>& sections);
