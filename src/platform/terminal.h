// The terminal console: the presenter (planes to ncursesw) and the raw key
// input with its decoder, the hand-over to child programs and the signals.
#pragma once

// 0 when the terminal is ready; else a message is on stderr and the result
// is the exit status (stdin or stdout not a terminal, no terminal type).
int terminalOpen();
void terminalClose();
void terminalPresent();
// Reads input into the key queue; wait: present first and wait up to ~50 ms.
bool terminalPump(bool wait);
void terminalRelease();
void terminalReclaim();
void terminalClearReleased();
void terminalShowReleased();
