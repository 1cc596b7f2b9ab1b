// SPDX-License-Identifier: GPL-3.0-or-later
// The maintainer's log. When ZAMORAX_LOG names a file, the events that tell
// why a load, a pack or a key went the way it did are appended to it, one
// line each:
//   2027-01-04T05:10:02.123 4242 zamorax dos open A:\\X\\REPORT.JSW error 5 (access denied) errno EACCES (Permission denied)
// the local time to the millisecond, the process id, the program (zamorax,
// lha, jstxt), a category word, then the details, in UTF-8. Without the
// variable nothing is opened and nothing is written.
//
// The file is opened once (O_APPEND, O_CLOEXEC: the programs the process
// runs open it for themselves) and each line is one write(2), so the lines
// of the program and of the archiver it runs never run into each other. A
// line that cannot be written is lost and nothing else changes. Nothing
// here is async-signal-safe: no signal handler logs.
#pragma once
#include <string>

// Opens the file ZAMORAX_LOG names for the lines of program (nothing when
// the variable is unset or empty). A file that cannot be opened is said
// once on stderr, so main calls this before the terminal is taken; then
// nothing is logged.
void logStart(const char* program);
// Opens path as the log of program in place of any before (tests); nullptr
// closes it. false when it cannot be opened (errno set).
bool logOpen(const char* program, const char* path);
// Whether lines are written: a caller builds its details only then.
bool logOn();

// Appends one line of category (a lower-case word: dos, run, key, input,
// index, error, notice). details: UTF-8 text whose parts from outside (names,
// words, bytes) went through logWord or logSjisWord; a control byte left in
// it is written as "\xNN" all the same, so a line is always one line.
void logLine(const char* category, const std::string& details);

// A word of a line: UTF-8 kept, a byte that is no UTF-8 and control bytes as
// "\xNN", a backslash as "\\"; in double quotes (a quote inside as \") when
// it is empty or holds a blank or a quote.
std::string logWord(const std::string& utf8);
// The same for Shift-JIS text (a DOS name), converted to UTF-8.
std::string logSjisWord(const std::string& sjis);
// A host error: its symbolic name and description ("EACCES (Permission
// denied)"), "errno N" for a number the C library does not know.
std::string logErrno(int err);

// An update of the title index: the folder (a host path) and what was done
// in it, as one "index" line.
void logIndexUpdate(const std::string& folder, const std::string& what);
