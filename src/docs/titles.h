// Reading and writing the title field of documents.
#pragma once
#include "platform/dos.h"

extern const char DirectoryBanner[];
extern const char ArchiveBanner[];

// A new owned string (sysAlloc) for row rowIndex of the directory
// catalogue, whose kind is set; ends the program on read failures. nullptr
// only when memory ran out.
char* readTitle(const DosFindData* found, int rowIndex);
void writeTitle(int rowIndex, const char* titleBytes);
// Copies text into an 80-byte field buffer (zero-filled), cut at a
// character boundary so that at most `length` bytes are used.
void fillTitleField(char field[80], const char* text, int length);
