// Start-up, the mode loop, the frame and the path line.
#pragma once
#include <cstdint>

#include "docs/program.h"

constexpr int16_t ModeFrame = 1;
constexpr int16_t ModePath = 2;
constexpr int16_t ModeLoad = 3;
constexpr int16_t ModeList = 4;
constexpr int16_t ModeEnd = -1;

extern int16_t AppMode;

// The program's entry point (no arguments); returns the exit code.
int zamoraxMain();
void drawFrame();  // paintFrame, then AppMode := ModePath
void showPath(ProgramContext& ctx);  // paintPath, then AppMode := ModeLoad
void paintFrame();
// The current directory on the path line (read again from DOS).
void paintPath(ProgramContext& ctx);
// Puts back the input method, the start drive and directory, clears the
// screen ("cls") and shows the cursor: the common way out.
void restoreStartState();
