// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "docs/program.h"

void renameEntry(ProgramContext& ctx, int index);
// 1 when text holds a single-byte character that DOS refuses in a file
// name: a control byte, the space, or one of " * + , / : ; < = > ? [ \ ] |,
// and the dot too unless allowDot. Second bytes of double-byte characters
// are stepped over, never looked at.
int hasForbiddenNameChar(const char* text, int allowDot);
