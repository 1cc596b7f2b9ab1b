// SPDX-License-Identifier: GPL-3.0-or-later
// A module's side of the boundary: the program's text conversions, as it
// lent them.
#include "platform/input/engine_module.h"

namespace {

const EngineHost* lent = nullptr;

}  // namespace

bool engineModuleHost(const EngineHost* host)
{
    lent = host;
    return host != nullptr;
}

std::string engineUtf8(const std::u32string& text) { return lent->utf8(text); }
std::u32string engineUtf32(const char* text) { return lent->utf32(text); }
std::u32string engineHiragana(const std::u32string& text) { return lent->hiragana(text); }
std::u32string engineKatakana(const std::u32string& text) { return lent->katakana(text); }
