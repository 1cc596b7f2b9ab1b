// SPDX-License-Identifier: GPL-3.0-or-later
// The boundary between the program and an engine built as a module of its
// own (engine-NAME.so in the bundled tools folder), loaded at the engine's
// first use, so that a start maps none of the engine's libraries. The
// program lends the module its text conversions; the module gives the
// engine's two entry points. Both sides are built together: the version
// only keeps a stale module of another build from being used.
#pragma once
#include <memory>
#include <string>

#include "platform/input/engine.h"

constexpr unsigned EngineModuleVersion = 1;

struct EngineHost {
    std::string (*utf8)(const std::u32string& text);
    std::u32string (*utf32)(const char* text);
    std::u32string (*hiragana)(const std::u32string& text);
    std::u32string (*katakana)(const std::u32string& text);
};

struct EngineModule {
    std::unique_ptr<Engine> (*open)(std::string& why);
    bool (*installed)();
};

// The one symbol a module exports: its entry points (nullptr for another
// version), the host kept for the module's use.
extern "C" {
typedef const EngineModule* EngineModuleEntry(unsigned version, const EngineHost* host);
}
#define ZAMORAX_ENGINE_ENTRY "zamoraxEngineModule"

// In a module: the entry that gives open and installed.
#define ZAMORAX_ENGINE_MODULE(open, installed)                                                         \
    extern "C" __attribute__((visibility("default"))) const EngineModule* zamoraxEngineModule(         \
        unsigned version, const EngineHost* host)                                                      \
    {                                                                                                  \
        static const EngineModule module{open, installed};                                            \
        return version == EngineModuleVersion && engineModuleHost(host) ? &module : nullptr;           \
    }

// Module side (modules/engine_module.cpp): keeps the host; engineUtf8 and
// engineUtf32 of engine.h, and these, go through it.
bool engineModuleHost(const EngineHost* host);
std::u32string engineHiragana(const std::u32string& text);
std::u32string engineKatakana(const std::u32string& text);

// Program side: whether the named engine's module was looked for and could
// not be loaded (*why says how); an engine whose module is missing is said
// as one that is there but will not run.
bool engineModuleFailed(const char* name, std::string* why = nullptr);
