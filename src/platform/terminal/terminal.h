// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal console: the presenter (planes to ncursesw) and the raw key
// input with its decoder, the hand-over to child programs and the signals.
#pragma once
#include <cstddef>

// 0 when the terminal is ready; else a message is on stderr and the result
// is the exit status (stdin or stdout not a terminal, no terminal type).
int terminalOpen();
void terminalClose();
void terminalPresent();
// Reads input into the key queue; wait: present first and wait up to ~50 ms.
bool terminalPump(bool wait);
void terminalRelease();
// The child ended: its output stays on the normal screen (keys are read)
// until the planes change by anything but console output.
void terminalReclaim();
// Console output (Shift-JIS) while a child's output stays on the normal
// screen: written there too, under it.
void terminalEcho(const char* sjis, size_t len);
void terminalShowReleased();
// Mouse reports (xterm's SGR form) on or off; never on with ZAMORAX_MOUSE=0.
void terminalSetMouse(bool on);
// The terminal's rows, a resize seen since the last look included.
int terminalRows();
