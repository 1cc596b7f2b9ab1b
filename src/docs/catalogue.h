// Document kinds, rows and the two catalogues.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int16_t KindDirectory = 0;
constexpr int16_t KindIchitaro = 1;
constexpr int16_t KindHanako = 2;
constexpr int16_t KindSanshiro = 3;
constexpr int16_t KindArchive = 4;
constexpr int16_t KindOther = -1;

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

int16_t kindOfName(const char* name);
int16_t documentTypeIndex(const char* name);
// Appends " NAME" to a command line of size bytes, or " .\\NAME" (a path in
// the current directory) when the name begins with '-', so that no program
// reads a file name as a switch. The line is cut to size.
void appendNameWord(char* line, size_t size, const char* name);
// Where a document's title field lies: titleOffset bytes from the start of
// the file, titleLength bytes long. {0, 0} for a name whose kind carries no
// title (directories, archives, other files).
struct TitleField {
    int16_t titleOffset;
    int16_t titleLength;
};
TitleField titleFieldOf(const char* name);
// The bytes that hold every kind's title field.
constexpr TitleField AnyTitleField = {64, 64};
// Sets archiveMode and the key labels that go with it.
void setArchiveMode(int16_t mode);
// Releases every row (name, title, row) and sets count to 0.
void releaseCatalogue(Catalogue* cat);
// The pageNo of the catalogue on screen (directory while archiveMode is 0).
int16_t* currentPageNo();
