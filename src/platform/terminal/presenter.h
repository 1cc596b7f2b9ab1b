// SPDX-License-Identifier: GPL-3.0-or-later
// The presenter: the planes drawn on a terminal. The terminal type's strings
// come from terminfo (all curses calls of the machine are here), the cells'
// bytes from termout. 80 x 25 and larger: the screen at the top left; 80 x 24:
// row 2 of the planes is left out (row 0 when row 2 holds text); smaller: a
// request to enlarge it.
#pragma once

// Takes the terminal at outFd / inFd (termType nullptr: $TERM),
// on the alternate screen, raw, without echo. 0, or -1 when the terminal
// type is unknown or cannot place the cursor (TERM=dumb; a message is on
// stderr then, and nothing was sent to the terminal).
int presenterOpen(int outFd, int inFd, const char* termType);
// Gives the terminal back for good (idempotent).
void presenterClose();
// The terminal draws East Asian Ambiguous characters two columns wide.
void presenterSetAmbiguousWide(bool wide);
// Brings the terminal up to date from the planes: only rows that changed are
// laid out, and only their changed cells are sent.
void presenterDraw();
// The next draw repaints every cell (after a resize, a child, a stop).
void presenterRepaint();
// Gives the terminal back for a child program, and takes it again (rows, cols: the
// terminal's size now; 0 to keep).
void presenterSuspend();
void presenterResume(int rows, int cols);
// While given back: the keyboard in the program's raw mode again, the
// screen left as the child left it (presenterResume takes it over).
void presenterInputOnly();
// While given back: the terminal's own modes, for a child program.
void presenterShellModes();
// The terminal's size changed (SIGWINCH): the next draw repaints.
void presenterResize(int rows, int cols);
// The terminal's rows as last known (0 before it is opened).
int presenterRows();
// The plane row shown at a terminal row; -1 for none (below the planes,
// the input method's line, a terminal too small to show the screen).
int presenterPlaneRow(int termRow);
// Escape strings for the signal path: leaving the alternate screen and
// showing the cursor, as the terminal type spells them (may be empty).
const char* presenterExitString();
