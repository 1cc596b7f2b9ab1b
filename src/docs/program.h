// The program's state that the commands work on: made once by the frame
// when the program starts, which owns it, and handed by reference to each
// command and to what it calls. Nothing above the machine keeps state of
// its own elsewhere.
#pragma once
#include "docs/catalogue.h"
#include "docs/settings.h"
#include "screen/screen.h"

struct ProgramContext {
    ScreenState screen;
    SettingsRecord settings;  // as ZAM.CFG set them; F changes FPMODE
    ListState list;
};
