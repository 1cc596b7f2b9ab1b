// SPDX-License-Identifier: GPL-3.0-or-later
// What a GoogleTest case needs from the machine: a program on PATH, or a file
// that scripts/setup.sh installs or ../shared/fixtures provides. A missing one
// skips the case; under CI (CI=true) it fails it, since the setup provides
// everything there. tests/lib/needs.py holds the same rule for Python tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

namespace needs {

inline bool underCi() {
    const char* v = std::getenv("CI");
    std::string s = v ? v : "";
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s == "true" || s == "1" || s == "yes";
}

// True when an executable file of that name is in a folder of PATH.
inline bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access(((dir.empty() ? std::string(".") : dir) + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace needs

// Ends the running case (in a test body or SetUp) unless `present` holds.
#define ZAM_NEED(present, what)                                                                    \
    do {                                                                                           \
        if (!(present)) {                                                                          \
            if (needs::underCi())                                                                  \
                GTEST_FAIL() << (what) << " (CI=true: the setup provides it, so its absence fails the run)"; \
            else                                                                                   \
                GTEST_SKIP() << (what);                                                            \
        }                                                                                          \
    } while (0)
