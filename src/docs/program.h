// SPDX-License-Identifier: GPL-3.0-or-later
// The program's state that the commands work on: the screen's, the
// settings and the list's. Made once by the frame when the program starts
// (it owns it, inside FrameState) and handed by reference to each command
// and to what it calls; no part of it lives in a global.
#pragma once
#include "docs/catalogue.h"
#include "docs/settings.h"
#include "screen/screen.h"

// Told after the program wrote the title of a document, renamed one or had
// the archiver write one (its DOS name in the current directory: a rename
// tells the old name and then the new, Pack the archive, Melt each member),
// so that what keeps titles elsewhere (the frame's title index) learns it
// at once; nothing is told where call is null.
struct TitleWrittenHook {
    void (*call)(void* owner, const char* dosName) = nullptr;
    void* owner = nullptr;
    void tell(const char* dosName) const
    {
        if (call != nullptr)
            call(owner, dosName);
    }
};

struct ProgramContext {
    ScreenState screen;
    SettingsRecord settings;  // as ZAM.CFG set them; F changes FPMODE
    ListState list;
    TitleWrittenHook titleWritten;
};
