// SPDX-License-Identifier: GPL-3.0-or-later
// The engines that are libraries (libkkc, Anthy), each a module of its own
// in the bundled tools folder, loaded when the engine is first asked for
// and kept for the rest of the run. A module that cannot be loaded makes
// its engine one that does not answer, with the loader's reason.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/input/engine_module.h"
#include "platform/programs/command.h"
#include "platform/text/kanaforms.h"

namespace {

struct Loaded {
    explicit Loaded(const char* n) : name(n) {}
    const char* name;
    bool tried = false;
    const EngineModule* module = nullptr;
    std::string why;  // why it could not be loaded
};

Loaded modules[] = {Loaded("kkc"), Loaded("anthy")};

const EngineHost Host{engineUtf8, engineUtf32, toHiragana, toKatakana};

Loaded& find(const char* name)
{
    for (Loaded& m : modules)
        if (std::string(m.name) == name)
            return m;
    return modules[0];
}

const EngineModule* load(Loaded& m)
{
    if (m.tried)
        return m.module;
    m.tried = true;
    std::string file = std::string("engine-") + m.name + ".so";
    std::string path = comBundledDir() + "/" + file;
    // Its own libraries come in with it, bound at once; its names stay its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = handle == nullptr ? dlerror() : nullptr;
    auto* entry = handle != nullptr ? reinterpret_cast<EngineModuleEntry*>(dlsym(handle, ZAMORAX_ENGINE_ENTRY)) : nullptr;
    m.module = entry != nullptr ? entry(EngineModuleVersion, &Host) : nullptr;
    if (m.module == nullptr)
        m.why = access(path.c_str(), F_OK) != 0 ? file + " is missing"
                : error != nullptr               ? error
                                                 : file + " is of another build";
    return m.module;
}

std::unique_ptr<Engine> openFrom(const char* name, std::string& why)
{
    Loaded& m = find(name);
    if (load(m) == nullptr) {
        why = m.why;
        return nullptr;
    }
    return m.module->open(why);
}

bool installedIn(const char* name)
{
    const EngineModule* module = load(find(name));
    return module != nullptr && module->installed();
}

}  // namespace

std::unique_ptr<Engine> openKkcEngine(std::string& why) { return openFrom("kkc", why); }
std::unique_ptr<Engine> openAnthyEngine(std::string& why) { return openFrom("anthy", why); }
bool kkcInstalled() { return installedIn("kkc"); }
bool anthyInstalled() { return installedIn("anthy"); }

bool engineModuleFailed(const char* name, std::string* why)
{
    for (Loaded& m : modules)
        if (std::string(m.name) == name && m.tried && m.module == nullptr) {
            if (why != nullptr)
                *why = m.why;
            return true;
        }
    return false;
}
