// SPDX-License-Identifier: GPL-3.0-or-later
// The switches of the MS-DOS LHA 2.x command line: one letter each, several
// joined in one argument (-mx), each with an optional value: '+' or '-'
// (on, off) or a digit (0 off, 1 on, 2 and up the letter's further forms).
#pragma once
#include <string>

#include "commands.h"

namespace lha {

// Bad: a switch of this archiver given wrongly (-w without its folder).
enum class SwitchResult { Ok, NotSupported, Unknown, Bad };
// Applies one argument's switches (without its '-' or '/') to sw; on a
// switch that is refused, sw is left as it was and message says why.
SwitchResult applySwitches(const std::string& text, Switches& sw, std::string& message);

}  // namespace lha
