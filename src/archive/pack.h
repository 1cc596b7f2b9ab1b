// SPDX-License-Identifier: GPL-3.0-or-later
// Pack and extract through the external archiver.
#pragma once
#include <cstdint>
#include "docs/catalogue.h"
#include "docs/program.h"
#include "platform/dos/dos.h"

constexpr int ArchiverBatch = 5;        // names per command line
constexpr int CommandLineSize = 256;

// Both 0 when the archiver ran (the directory must be read again), else 1.
int packFiles(ProgramContext& ctx, int16_t* cursor, int16_t* row);
int extractMembers(ProgramContext& ctx, int16_t* cursor, int16_t* row);
// What a run of the archiver leaves to say once the caller's screen is
// back: the first line that did not succeed, and the notes (what the
// archiver wrote on its standard error, the rows left out).
struct ArchiverOutcome {
    int failed = 0;                          // comRunNoting's status of that line
    char failedLine[CommandLineSize] = "";
    DosFile* notes = nullptr;
};
// Runs MELTOOL (extract 1) or PAKTOOL (extract 0) over the rows marked 2,
// five names to a command line: "<tool> <archive>  <name> <name> ...",
// on the archiver's screen, which the program's screen then replaces.
// 0 when at least one line was run, else 1.
int runArchiver(ProgramContext& ctx, FileEntry** entries, int count, const char* archiveName, int extract,
                ArchiverOutcome* outcome);
// Shows what runArchiver left in outcome: the notes in a box over the
// screen, a page at a time until a key, then the failed line on row 24;
// closes the notes.
void reportArchiver(ScreenState& screen, ArchiverOutcome* outcome, int extract);
// Builds the command line for the rows from *next on: "<tool> <archive> "
// and " <word>" for each row marked 2 until five are in it; *next ends after
// the last row looked at. The word is the row's name, or when extracting
// its stored member path; one with blanks is put in double quotes. A row
// whose word cannot stand on the line (isUnfitMemberWord, a file whose host
// name isUnfitPackName, or no room) ends the line with *leftOut set to its
// index. Returns the number of words put in.
int nextArchiverLine(const SettingsRecord& settings, char line[CommandLineSize], FileEntry** entries, int count,
                     int* next, const char* archiveName, int extract, int* leftOut);
// 1 when a stored member path may not stand as one word naming just that
// member: empty, or holding a control byte, a double quote (the command
// line has no way to pass one) or a backslash (a Unix member's, which the
// archiver would read as a separator) among its single-byte characters. A
// path that starts with "-" is written as ".\\path"; "*" and "?" are passed
// as they are (the bundled archiver takes a member's exact name as that
// name).
int isUnfitMemberWord(const char* path);
// The longest file name a member header of the archiver holds (Shift-JIS bytes).
constexpr size_t PackNameBytes = 230;
// 1 when Pack refuses a file of this host name, whose member would not give
// the same name back through Melt: not UTF-8, holding a control character,
// a double quote or a backslash (a folder separator in an archive), with no
// Shift-JIS form, or one longer than PackNameBytes. "*", "?" and a leading "-" are fine: the bundled
// archiver takes an existing file's name as that name.
int isUnfitPackName(const char* host);
// 0 when name may stand as one word of an archiver command line: not empty,
// no byte DOS refuses in a name (dosForbiddenNameByte) among its
// single-byte characters (second bytes of double-byte characters are not
// looked at), and not starting with "-", which archivers take as a switch.
// 1 when it may not.
int isUnfitArchiverWord(const char* name);
