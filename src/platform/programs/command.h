// SPDX-License-Identifier: GPL-3.0-or-later
// The command interpreter: runs command lines without a shell. "cls" is
// built in; any other line is split at blanks (blanks inside double quotes
// stay in their word, the quotes dropped), the first word names the
// program (a path, a bundled tool in libexec/zamorax/, or a name on the host
// PATH), each further word that names a file of the current DOS directory
// is passed as its host path, every other word converted to UTF-8. The
// terminal is handed to the program while it runs.
#pragma once
#include <string>

#include "platform/dos/dos.h"

// A program that could not be found or started (no message is shown: the
// caller tells the user).
constexpr int ComNotFound = -1;

// Runs a command line and waits. Result: the program's exit status (128 +
// the signal that ended it), or ComNotFound. What the program wrote stays
// on the normal screen until the program's screen changes (console.h).
int comRun(const char* commandLine);
// Runs a command line with its standard output captured into a temporary
// file (mkstemp in the host temp directory); returns that file open for
// reading in text mode, or nullptr when the program could not run. The
// terminal stays the program's: the child gets no key and its standard
// error goes nowhere. The capture file is gone once the stream is closed;
// comLastStatus tells how the program ended.
DosFile* comRunCaptured(const char* commandLine);
// A capture of what programs say on their standard error: an empty
// temporary file made as comRunCaptured's, open for reading and writing in
// text mode (dosFputs may add to it); nullptr when it cannot be made.
DosFile* comOpenNotes();
// Runs a command line as comRun does; what the program writes on its
// standard error still reaches the terminal and is also appended to notes
// (from comOpenNotes; nullptr: comRun), in Shift-JIS, lines ending in LF,
// a character code page 932 lacks as "?", control characters dropped.
int comRunNoting(const char* commandLine, DosFile* notes);
// Runs the DOS shell (the program COMSPEC names) interactively and waits.
int comRunShell();
// The result of the last comRun, comRunCaptured or comRunShell.
int comLastStatus();
// 1 when the first word of the line names a program that can be run ("cls"
// included), else 0 (a "not found" run line of the log); nothing is run.
int comFindProgram(const char* commandLine);
// The host folder of the bundled tools (and the engines' modules):
// ZAMORAX_LIBEXEC when set, else libexec/zamorax beside the binary as
// installed or as built; "" when there is none.
std::string comBundledDir();
