// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the title field of documents.
#pragma once
#include "docs/program.h"
#include "platform/dos/dos.h"

extern const char DirectoryBanner[];
extern const char ArchiveBanner[];

// A new owned string (sysAlloc) for row rowIndex of the directory
// catalogue, whose kind is set; ends the program on read failures. nullptr
// only when memory ran out.
char* readTitle(ProgramContext& ctx, const DosFindData* found, int rowIndex);
void writeTitle(ProgramContext& ctx, int rowIndex, const char* titleBytes);
// A message about one document: what happened, " : ", its name.
struct TitleMessage {
    char text[128];
};

// The write of writeTitle for the document name (a DOS path), under the
// critical-error retry rule with critical, where the installed handler
// puts its answers: the field's
// length of titleBytes at its place, the old bytes put back when the write
// comes short, the date and time kept when keepDate is not 0. nullptr when
// written; "" when the user gave up in the critical-error box; else the
// text of why, the message that says why (the file is as it was; after a
// failed close, as it was or written: the close is the last step).
// dateKept: 0 when the date was to be kept but the file is another user's,
// whose time only its owner may set (the title is written, the file takes
// the time of the write).
const char* writeTitleField(CriticalAnswer& critical, const char* name, const char* titleBytes, int keepDate,
                            int* dateKept, TitleMessage* why);
// "the date could not be kept : NAME", the words of dateKept 0.
TitleMessage dateNotKeptText(const char* name);
// "the file could not be opened : NAME", the words for a document whose
// title this user may not read (FileEntry::unread): it is not written.
TitleMessage unreadText(const char* name);
// "the file could not be read : NAME", the words of a failed read of a document.
TitleMessage readFailureText(const char* name);
// Copies text into an 80-byte field buffer (zero-filled), cut at a
// character boundary so that at most `length` bytes are used.
void fillTitleField(char field[80], const char* text, int length);
