// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the mode loop, the frame and the path line.
#pragma once
#include <cstdint>

#include "docs/program.h"
#include "frame/frame.h"

// The program's entry point (no arguments); returns the exit code.
int zamoraxMain();
void drawFrame(FrameState& frame);  // paintFrame, then appMode := ModePath
void showPath(FrameState& frame);   // paintPath, then appMode := ModeLoad
void paintFrame();
// The screen's rows for the terminal's window (25 with WINDOW = 0 or on a
// terminal of 25 rows or fewer); true when they changed.
bool fitScreenToWindow(const SettingsRecord& settings);
// The current directory on the path line (read again from DOS).
void paintPath(ProgramContext& ctx);
// Puts back the input method, the start drive and directory, clears the
// screen ("cls") and shows the cursor: the common way out.
void restoreStartState(FrameState& frame);
