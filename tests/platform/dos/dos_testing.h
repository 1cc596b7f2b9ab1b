// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the DOS service tests: a temporary tree, a fixture that
// maps drives onto it and starts there, and a recording critical handler.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/helpers.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/faults.h"

// A directory tree of the test's own, removed afterwards.
struct TempTree {
    std::string root;
    TempTree()
    {
        char tmpl[] = "/tmp/zamdos-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~TempTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string path(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }
    void dir(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }
    void file(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const
    {
        std::ofstream(path(rel), std::ios::binary) << content;
        chmod(path(rel).c_str(), mode);
    }
    std::string read(const std::string& rel) const
    {
        std::ifstream in(path(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& rel) const
    {
        struct stat st;
        return lstat(path(rel).c_str(), &st) == 0;
    }
};

// Host seconds of a local date and time.
inline time_t localSeconds(int year, int month, int day, int hour, int minute, int second)
{
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// Puts environment variables back as they were when it was made.
struct EnvGuard {
    std::map<std::string, std::string> saved;
    std::vector<std::string> names;
    explicit EnvGuard(std::vector<std::string> keep) : names(std::move(keep))
    {
        for (const std::string& n : names)
            if (const char* v = getenv(n.c_str()))
                saved[n] = v;
    }
    ~EnvGuard()
    {
        for (const std::string& n : names) {
            auto it = saved.find(n);
            if (it != saved.end())
                setenv(n.c_str(), it->second.c_str(), 1);
            else
                unsetenv(n.c_str());
        }
    }
};

// Records the critical errors the machine raises; answers `answer`
// (3 fail) or, for the first `retries` calls, 1 (retry).
struct CriticalLog {
    static inline std::vector<int> codes;
    static inline std::vector<uint16_t> devices;
    static inline int retries = 0;
    static int handler(uint16_t deviceInfo, uint16_t errorCode, void*)
    {
        codes.push_back(errorCode & 0xFF);
        devices.push_back(deviceInfo);
        if (retries > 0) {
            --retries;
            return 1;
        }
        return 3;
    }
    static void install()
    {
        codes.clear();
        devices.clear();
        retries = 0;
        dosSetCriticalHandler(handler);
    }
};

class DosTest : public ::testing::Test {
protected:
    TempTree tree;

    void SetUp() override
    {
        unsetenv("ZAMORAX_FAULTS");
        faultsReload();
        CriticalLog::install();
    }
    void TearDown() override
    {
        if (chdir("/") != 0)
            ADD_FAILURE() << "chdir /";
        unsetenv("ZAMORAX_DRIVES");
        unsetenv("ZAMORAX_FAULTS");
        faultsReload();
        dosResetDrives();
        dosSetCriticalHandler(nullptr);
    }
    // Maps the drives (mapping, "%" standing for the tree's root) and starts in rel.
    int start(const std::string& mapping, const std::string& rel = "")
    {
        std::string text = mapping;
        for (size_t i; (i = text.find('%')) != std::string::npos;)
            text.replace(i, 1, tree.root);
        setenv("ZAMORAX_DRIVES", text.c_str(), 1);
        if (chdir(tree.path(rel).c_str()) != 0)
            ADD_FAILURE() << "chdir " << rel;
        dosResetDrives();
        return dosStart();
    }
    void faults(const char* rules)
    {
        setenv("ZAMORAX_FAULTS", rules, 1);
        faultsReload();
    }
    static std::string cwd()
    {
        char buf[300];
        return dosGetCwd(buf, sizeof buf) == 0 ? buf : "<fail>";
    }
    // The DOS names a search returns, in order.
    static std::vector<std::string> names(const char* pattern, uint16_t mask)
    {
        std::vector<std::string> out;
        DosFindData f;
        for (int r = dosFindFirst(pattern, mask, &f); r == 0; r = dosFindNext(&f))
            out.push_back(f.name);
        return out;
    }
    static std::string readAll(int handle)
    {
        std::string out;
        char buf[256];
        for (int n; (n = dosRead(handle, buf, sizeof buf)) > 0;)
            out.append(buf, n);
        return out;
    }
    // Contents of a DOS file, "<fail>" when it does not open.
    static std::string dosFile(const char* path)
    {
        int h = dosOpen(path, OpenRead);
        if (h < 0)
            return "<fail>";
        std::string s = readAll(h);
        dosClose(h);
        return s;
    }
};
