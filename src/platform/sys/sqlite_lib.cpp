// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sys/sqlite_lib.h"

#include <dlfcn.h>

namespace {

// The soname with its major version, so no development package is needed at run time; it also
// opens each message about a missing call or a version too old.
constexpr const char* LibraryFile = "libsqlite3.so.0";

// The one load attempt of the run and its result, which later calls of sqliteLoad repeat. ok
// becomes true only when every call is bound and the version is new enough.
struct Loaded {
    bool tried = false;
    bool ok = false;
    std::string why;
    SqliteLib calls{};
};

Loaded loaded;

// Binds in the order of the list and stops at the first missing name, so after false the calls are
// only partly filled.
bool bindAll(void* handle, SqliteLib& calls, std::string& why)
{
#define ZAMORAX_SQLITE_BIND(name)                                                     \
    calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(handle, "sqlite3_" #name)); \
    if (calls.name == nullptr) {                                                      \
        why = std::string(LibraryFile) + " has no sqlite3_" #name;                     \
        return false;                                                                 \
    }
    ZAMORAX_SQLITE_CALLS(ZAMORAX_SQLITE_BIND)
#undef ZAMORAX_SQLITE_BIND
    return true;
}

}  // namespace

bool sqliteLoad(std::string& why)
{
    if (!loaded.tried) {
        // Set before the attempt, so a failure is remembered too and never tried again.
        loaded.tried = true;
        // Bound at once, its names its own; kept for the rest of the run.
        void* handle = dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            loaded.why = error != nullptr ? error : std::string(LibraryFile) + " cannot be loaded";
        } else if (bindAll(handle, loaded.calls, loaded.why)) {
            // The number is major * 1000000 + minor * 1000 + patch: 3019003 gives 3 and 19, and is
            // refused as 3.19.
            int version = loaded.calls.libversion_number();
            loaded.ok = version >= SqliteVersionMin;
            if (!loaded.ok)
                loaded.why = std::string(LibraryFile) + " is SQLite " + std::to_string(version / 1000000) + "." +
                             std::to_string(version / 1000 % 1000) + ", older than 3.20";
        }
    }
    why = loaded.why;
    return loaded.ok;
}

const SqliteLib& sqlite()
{
    return loaded.calls;
}
