// SPDX-License-Identifier: GPL-3.0-or-later
// The FEP kit: the input method on the host, through fcitx5-remote, ibus,
// the machine's own converter (builtin), or none (a virtual on/off state).
// Helpers run without a shell and with a short time limit; a missing or
// hanging helper means driver none.
#pragma once

constexpr int FepNone = 0;
constexpr int FepFcitx5 = 1;
constexpr int FepIbus = 2;
constexpr int FepBuiltin = 3;

int fepStart();     // find the input method, remember its state, switch it off; returns the driver
void fepEnd();      // give it back its start state and let go
void fepOn();
void fepOff();
int fepQuery();     // 1 when on, else 0
void fepSuspend();  // off, the state remembered
void fepResume();   // the remembered state back
// Async-signal-safe: gives the input method its start state (the fatal
// signal path; nothing once fepEnd has run).
void fepGiveBackFromSignal();
