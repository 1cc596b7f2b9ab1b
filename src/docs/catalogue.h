// SPDX-License-Identifier: GPL-3.0-or-later
// Rows and the two catalogues (the kinds of their names: kinds.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "docs/kinds.h"
#include "platform/crt/crt.h"

struct ProgramContext;

constexpr int DirCapacity = 1024;
constexpr int ArchiveCapacity = 512;
// Rows of a page: 16 on the 25-row screen, more on a taller one (the list
// runs from row 7 to the third row from the bottom).
inline int pageRows() { return crtRows() - 9; }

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
    uint8_t unread = 0;  // 1: a document whose title this user may not read
                         // (shown empty; never written over unseen)
};

struct Catalogue {
    FileEntry** entries;
    int16_t count;
    int16_t top;
    int16_t pageNo;
    int16_t capacity;
};

// What a command asks of the next look at the folder (reloadRequested).
// ReloadFromTop: read it again, cursor on the first row (the archiver ran);
// ReloadKeepingCursor: read it again, cursor on the same name where it
// still exists (a program had the terminal, or the user asked).
constexpr int16_t ReloadFromTop = 1;
constexpr int16_t ReloadKeepingCursor = 2;

constexpr int ArchivePathSize = 13;   // an 8.3 name of the current directory and a NUL
constexpr int CurrentPathSize = 260;

// The list's state: the two catalogues and which one is on screen, where
// the page stands, what the next load is to do, and the drive, directory
// and archive being shown. One object, made by the frame when the program
// starts and handed by reference (as part of ProgramContext) to what reads
// or changes it. It holds its rows' tables, so it is never copied, and
// releases the rows still in them when it ends.
struct ListState {
    ListState();
    ~ListState();
    ListState(const ListState&) = delete;
    ListState& operator=(const ListState&) = delete;

    Catalogue dir;                // the directory's rows: directories, documents, archives
    Catalogue archive;            // the archive view's rows
    int16_t archiveMode = 0;      // 1 while the archive view runs
    int16_t* currentTop;          // the top of the page shown: dir.top, or archive.top in the view
    int16_t dirCount = 0;         // directory rows, first in dir
    int16_t docEnd = 0;           // rows before the archives' (directories and documents)
    // Set when ".." was entered: the load puts the page and the cursor on
    // the row of returnName (the directory left), found at savedCursor on
    // the page from savedTop.
    int16_t returnToParent = 0;
    char returnName[13] = "";
    int16_t savedTop = 0;
    int16_t savedCursor = 0;
    int16_t reloadRequested = 0;  // 0, ReloadFromTop or ReloadKeepingCursor
    char currentDrive = 0;        // the drive letter of the list
    int16_t driveCount = 0;       // the number of drives DOS reports
    // The current directory as last shown on the path line.
    char currentPath[CurrentPathSize] = "";
    // The archive being browsed, a name relative to the current directory.
    char archivePath[ArchivePathSize] = "";
    // Set by a jump from a title search: the next list of the directory
    // puts its cursor on the row of seekName and, when seekMember names a
    // member (its file name), opens that archive with the cursor on it.
    char seekName[13] = "";
    char seekMember[256] = "";

private:
    FileEntry* dirRows[DirCapacity] = {};
    FileEntry* archiveRows[ArchiveCapacity] = {};
};

// Appends " NAME" to a command line of size bytes, or " .\\NAME" (a path in
// the current directory) when the name begins with '-', so that no program
// reads a file name as a switch. The line is cut to size.
void appendNameWord(char* line, size_t size, const char* name);
// Sets archiveMode and the key labels that go with it.
void setArchiveMode(ProgramContext& ctx, int16_t mode);
// Releases every row (name, title, row) and sets count to 0.
void releaseCatalogue(Catalogue* cat);
// The pageNo of the catalogue on screen (directory while archiveMode is 0).
int16_t* currentPageNo(ListState& list);
