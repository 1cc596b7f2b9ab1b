// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue rows for tests, made the way the loader makes them.
#pragma once
#include <cstdio>
#include <cstring>
#include <new>

#include "docs/catalogue.h"
#include "platform/dos/memory.h"

inline FileEntry* makeRow(int16_t kind, const char* name, const char* title, uint8_t attrib = 0x20)
{
    auto* row = static_cast<FileEntry*>(sysAlloc(sizeof(FileEntry)));
    *row = FileEntry{0, kind, sysStrdup(name), attrib, 0, 0, 0, sysStrdup(title), nullptr};
    return row;
}

inline void appendRow(Catalogue* cat, FileEntry* row)
{
    cat->entries[cat->count++] = row;
}

// count document rows F000.JSW ... with titles "<prefix>000" ...
inline void fillCatalogue(Catalogue* cat, int count, const char* prefix)
{
    releaseCatalogue(cat);
    for (int i = 0; i < count; ++i) {
        char name[16];
        char title[24];
        std::snprintf(name, sizeof name, "F%03d.JSW", i);
        std::snprintf(title, sizeof title, "%s%03d", prefix, i);
        appendRow(cat, makeRow(KindIchitaro, name, title));
    }
}

inline void replaceTitle(FileEntry* row, const char* title)
{
    sysFree(row->title);
    row->title = sysStrdup(title);
}
