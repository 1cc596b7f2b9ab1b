// SPDX-License-Identifier: GPL-3.0-or-later
// Between the keyboard queue and the console that fills it (terminal or
// scripted). Machine-internal.
#pragma once

enum class Pump {
    Poll,  // take what input is there; never blocks, draws nothing
    Wait,  // the program waits for a key: present, then wait up to ~50 ms
};
// Moves input into the key queue. false when no console is open (nothing
// will ever arrive).
bool consolePump(Pump how);
