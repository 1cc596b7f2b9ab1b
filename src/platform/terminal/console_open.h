// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the console: the terminal (ncursesw presenter and key decoder) or
// the scripted console used by tests. main() opens it before the system runs;
// from then on the machine reaches it through platform/crt/console.h.
//
// Scripted console, chosen when ZAMORAX_SCRIPT names a key file:
//   ZAMORAX_SCRIPT   key file, one item a line: key names (ESC RETURN BS TAB
//                    SPACE UP DOWN LEFT RIGHT ROLLUP ROLLDOWN INS DEL HOME
//                    HELP XFER NFER F1..F10), modifier prefixes S- C- G- K-
//                    (SHIFT CTRL GRPH KANA, combinable: S-F1, C-U, C-XFER),
//                    a single character (q, Q, 1, /) as that key,
//                    "text:..." UTF-8 typed key by key (non-ASCII characters
//                    as one input-method entry each), "ime:..." one
//                    input-method entry with all the CP932 bytes (what
//                    CP932 cannot hold, here and in the others, comes as
//                    the terminal's decoder gives it: one entry naming it,
//                    after the text of the same line),
//                    "shift:down" / "shift:up" the held SHIFT with no key,
//                    blank lines and "#" comments ignored.
//   ZAMORAX_SCREENS  file the screen is appended to each time a scripted key
//                    is taken, and once more when the program ends.
//   A script that runs out of keys ends the program: message on stderr,
//   exit code ScriptExhaustedExit.
// Any console:
//   ZAMORAX_CLOCK    "YYYY-MM-DD HH:MM:SS" pins the calendar clock.
//   ZAMORAX_FAULTS   injected faults (platform/dos/faults.h).
//   ZAMORAX_FEP      fcitx5 | ibus | builtin | none: force an input-method driver.
#pragma once

constexpr int ScriptExhaustedExit = 99;

// Opens the console and installs it as the machine's. 0 when ready;
// otherwise a message is on stderr and the result is the exit status to end
// with (nothing on the terminal changed).
int consoleOpen();
