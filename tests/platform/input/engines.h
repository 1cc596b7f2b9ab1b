// SPDX-License-Identifier: GPL-3.0-or-later
// Each conversion engine in a process of its own: the engine forced by
// ZAMORAX_FEP_ENGINE, a new home, and for Mozc (whose server does not run as
// root) the unprivileged test user scripts/setup.sh makes when the tests run
// as root. The checks run in the child; its exit status says how they went.
#pragma once
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "lib/mozc_processes.h"
#include "lib/needs.h"
#include "platform/helpers.h"
#include "platform/input/kanaconv.h"

namespace engines {

constexpr char TestUser[] = "zamorax-test";
constexpr int Missing = 90;  // the engine is not there (or no user to run it as)

inline const char* const All[] = {"mozc", "kkc", "anthy"};

// Ends Mozc's servers started for home.
inline void stopServersOf(const std::string& home)
{
    for (pid_t pid : mozcprocs::of(home, "mozc_server"))
        kill(pid, SIGTERM);
}

// Runs body in a child with engine forced (body runs gtest checks; a
// failure in it fails the test). The engine missing skips the test, or
// under CI fails it.
inline void run(const char* engine, const std::function<void()>& body)
{
    std::string home = freshEngineHome();
    passwd* user = getpwnam(TestUser);
    bool asUser = std::strcmp(engine, "mozc") == 0 && geteuid() == 0;
    if (asUser && user != nullptr && chown(home.c_str(), user->pw_uid, user->pw_gid) != 0)
        user = nullptr;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (asUser && (user == nullptr || setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 ||
                       setuid(user->pw_uid) != 0))
            _exit(Missing);
        setenv("ZAMORAX_FEP_ENGINE", engine, 1);
        kanaconvClose();
        if (kanaconvOpen() != 0 || std::strcmp(kanaconvEngine(), engine) != 0)
            _exit(Missing);
        body();
        kanaconvClose();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    stopServersOf(home);
    if (WIFEXITED(status) && WEXITSTATUS(status) == Missing) {
        std::string why = std::string("the ") + engine + " engine does not answer here" +
                          (asUser ? std::string(" (run as ") + TestUser + ", which scripts/setup.sh makes)" : "");
        if (needs::underCi())
            FAIL() << why << " (CI=true: the setup provides it)";
        GTEST_SKIP() << why;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << engine << ": status " << status;
}

}  // namespace engines
