// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's state above the machine's planes: the stack of saved
// screens, the label line, the line editor, the answer of the last
// critical-error box and the way out of a fatal error. One object, owned by
// whoever owns the screen (the frame, inside ProgramContext) and handed by
// reference to what draws on it, reads keys or asks a question.
#pragma once
#include <string>

#include "screen/editor.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

struct ScreenState {
    ScreenState() = default;
    ScreenState(const ScreenState&) = delete;
    ScreenState& operator=(const ScreenState&) = delete;

    ScreenStack stack;
    LabelLine labels;
    LineEditor editor;
    MouseClick click;  // where the last KeyMouse was
    std::u32string refused;  // the characters of the last KeyRefused
    bool watchRows = false;  // readKey gives KeyResize when the terminal's rows change
    // Where the critical-error handler (onCriticalError, installed with
    // this object as its context) puts the box's answer.
    CriticalAnswer critical;
    FatalHook fatal;
};
