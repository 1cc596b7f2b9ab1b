// SPDX-License-Identifier: GPL-3.0-or-later
// The console as the machine's lower rooms see it: whatever presents the
// planes and fills the key queue (the terminal, or the scripted console of
// the tests). The console that opens installs its driver here; with none
// installed (the bundled tools, a program before its console opens) every
// call does nothing and consolePump says no input will come.
#pragma once

// What a console provides. Every member may be nullptr (nothing to do).
struct ConsoleDriver {
    void (*close)();                          // restore the terminal (idempotent)
    void (*present)();                        // bring the terminal up to date from the planes
    bool (*pump)(bool wait);                  // consolePump; nullptr: no input ever comes
    void (*release)();                        // hand the terminal to a child program
    void (*reclaim)();                        // take it back after the child
    void (*echo)(const char* sjis, unsigned count);  // console output to the normal screen
    void (*showReleased)();                   // the planes on the handed-over screen
    void (*setMouse)(bool on);                // mouse reports wanted or not
    int (*rows)();                            // the terminal's rows now
};
// Installs driver (nullptr: none). The driver must outlive its use.
void consoleInstall(const ConsoleDriver* driver);

// Restores the terminal (idempotent). Called by dosExit.
void consoleClose();
// Brings the terminal up to date from the planes now.
void consolePresent();
// Hands the terminal to a child program and takes it back (used by the
// command interpreter): release gives the normal screen to the child;
// after reclaim the child's output stays there, the keys are read, and the
// first change of the planes other than console output re-reads the size
// and repaints everything from the planes.
void consoleRelease();
void consoleReclaim();
// Console output just written to the planes (Shift-JIS): after a child
// program, shown under its output on the normal screen too.
void consoleEcho(const char* sjis, unsigned count);
// While the terminal is handed over: clears the normal screen and writes the
// planes' rows down to the last one that is not blank, so what the program
// drew after a "cls" (the shell's hint) stands above the child's output, as
// it would on the one text screen of a PC-98.
void consoleShowReleased();
// Mouse presses reach the key queue (ScanMouse entries) or not; the console
// may also refuse them (ZAMORAX_MOUSE=0). Off while a child program runs.
void consoleSetMouse(bool on);
// The rows of the terminal the planes are shown on; 0 when no terminal
// (the scripted console) or none is known: the screen keeps 25 rows.
int consoleRows();
