// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's state: what the mode loop and the list screen keep beside
// the program context they hand to the commands.
#pragma once
#include <cstdint>

#include "docs/program.h"

constexpr int16_t ModeFrame = 1;
constexpr int16_t ModePath = 2;
constexpr int16_t ModeLoad = 3;
constexpr int16_t ModeList = 4;
constexpr int16_t ModeEnd = -1;

// What the loader's progress line on row 12 drew last, kept from one
// load to the next: where the line began and how wide it was, and the
// count as drawn at countColumn.
struct LoadProgress {
    int lastColumn = 0;
    int lastWidth = 0;
    int countColumn = 0;
    char shown[16] = "";
};

// Made by zamoraxMain for the whole run and handed by reference to the
// mode loop's steps and the list screen; the commands get only program.
struct FrameState {
    FrameState() = default;
    FrameState(const FrameState&) = delete;
    FrameState& operator=(const FrameState&) = delete;

    ProgramContext program;
    int16_t appMode = ModeFrame;  // the mode loop's next step, ModeEnd to end
    // The drive and directory the program started in (put back at the end).
    char startDir[CurrentPathSize] = "";
    LoadProgress progress;
};
