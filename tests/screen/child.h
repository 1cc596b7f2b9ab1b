// SPDX-License-Identifier: GPL-3.0-or-later
// Running a piece of a test in a fresh child process of the test program:
// injected faults and the scripted console count from the start of a process.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// Runs body in a child (with ZAMORAX_FAULTS set to faults, unless nullptr)
// and expects the child to exit with exitCode; body ends with std::exit.
inline void expectChildExit(const char* faults, const std::function<void()>& body, int exitCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (faults != nullptr)
        setenv("ZAMORAX_FAULTS", faults, 1);
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(exitCode), "");
    unsetenv("ZAMORAX_FAULTS");
}
