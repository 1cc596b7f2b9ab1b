// SPDX-License-Identifier: GPL-3.0-or-later
// The two catalogues.
#include "docs/catalogue.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/memory.h"
#include "docs/program.h"

ListState::ListState()
    : dir{dirRows, 0, 0, 1, DirCapacity}, archive{archiveRows, 0, 0, 1, ArchiveCapacity}, currentTop(&dir.top)
{
}

ListState::~ListState()
{
    releaseCatalogue(&dir);
    releaseCatalogue(&archive);
}

void releaseCatalogue(Catalogue* cat)
{
    for (int i = 0; i < cat->count; ++i) {
        FileEntry* row = cat->entries[i];
        sysFree(row->name);
        sysFree(row->title);
        sysFree(row->member);
        sysFree(row);
        cat->entries[i] = nullptr;
    }
    cat->count = 0;
}

int16_t* currentPageNo(ListState& list)
{
    return list.archiveMode ? &list.archive.pageNo : &list.dir.pageNo;
}

void setArchiveMode(ProgramContext& ctx, int16_t mode)
{
    ctx.list.archiveMode = mode;
    ctx.screen.labels.archiveFlag = mode;
}

void appendNameWord(char* line, size_t size, const char* name)
{
    size_t used = std::strlen(line);
    if (used >= size)
        return;
    std::snprintf(line + used, size - used, name[0] == '-' ? " .\\%s" : " %s", name);
}
