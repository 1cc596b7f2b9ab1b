// The two catalogues.
#include "docs/catalogue.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/memory.h"
#include "screen/keys.h"

namespace {

FileEntry* dirRows[DirCapacity];
FileEntry* archiveRows[ArchiveCapacity];

}  // namespace

Catalogue dirCatalogue = {dirRows, 0, 0, 1, DirCapacity};
Catalogue archiveCatalogue = {archiveRows, 0, 0, 1, ArchiveCapacity};

int16_t archiveMode = 0;
int16_t* currentTop = &dirCatalogue.top;
int16_t dirCount = 0;
int16_t docEnd = 0;
int16_t returnToParent = 0;
char returnName[13] = "";
int16_t savedTop = 0;
int16_t savedCursor = 0;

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

int16_t* currentPageNo()
{
    return archiveMode ? &archiveCatalogue.pageNo : &dirCatalogue.pageNo;
}

void setArchiveMode(int16_t mode)
{
    archiveMode = mode;
    setKeyLabelSet(mode);
}

void appendNameWord(char* line, size_t size, const char* name)
{
    size_t used = std::strlen(line);
    if (used >= size)
        return;
    std::snprintf(line + used, size - used, name[0] == '-' ? " .\\%s" : " %s", name);
}
