// Rows and the two catalogues (the kinds of their names: kinds.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "docs/kinds.h"

constexpr int DirCapacity = 1024;
constexpr int ArchiveCapacity = 512;
constexpr int PageRows = 16;

struct FileEntry {
    uint16_t mark;    // 0 none, 1 source, 2 target
    int16_t kind;
    char* name;       // owned, never null
    uint8_t attrib;
    uint16_t time;    // DOS packed
    uint16_t date;    // DOS packed
    uint32_t size;
    char* title;      // owned, never null
    char* member;     // archive rows: the stored path (owned); else null
};

struct Catalogue {
    FileEntry** entries;
    int16_t count;
    int16_t top;
    int16_t pageNo;
    int16_t capacity;
};

extern Catalogue dirCatalogue;
extern Catalogue archiveCatalogue;

extern int16_t archiveMode;
extern int16_t* currentTop;
extern int16_t dirCount;
extern int16_t docEnd;
extern int16_t returnToParent;
extern char returnName[13];
extern int16_t savedTop;
extern int16_t savedCursor;

// Appends " NAME" to a command line of size bytes, or " .\\NAME" (a path in
// the current directory) when the name begins with '-', so that no program
// reads a file name as a switch. The line is cut to size.
void appendNameWord(char* line, size_t size, const char* name);
// Sets archiveMode and the key labels that go with it.
void setArchiveMode(int16_t mode);
// Releases every row (name, title, row) and sets count to 0.
void releaseCatalogue(Catalogue* cat);
// The pageNo of the catalogue on screen (directory while archiveMode is 0).
int16_t* currentPageNo();
