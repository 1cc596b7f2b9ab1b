// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the machine tests (built with the system's charset:
// narrow literals are CP932, u8 literals UTF-8).
#pragma once
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/log.h"

inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The conversion engine keeps what it learns under $HOME: each test gives it
// a new home of its own (set before the engine opens; removed at exit), so
// nothing learnt in one test changes another.
#include <cstdlib>
#include <filesystem>
#include <vector>

inline std::string freshEngineHome()
{
    static std::vector<std::string> homes;
    if (homes.empty())
        std::atexit([] {
            for (const std::string& h : homes) {
                std::error_code ec;
                std::filesystem::remove_all(h, ec);
            }
        });
    char tmpl[] = "/tmp/zamhome-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    homes.push_back(dir);
    setenv("HOME", dir.c_str(), 1);
    return dir;
}

// The log written to a new temporary file for the length of a test.

class TestLog {
public:
    explicit TestLog(const char* program = "zamorax")
    {
        char tmpl[] = "/tmp/zamlog-XXXXXX";
        close(mkstemp(tmpl));
        path_ = tmpl;
        logOpen(program, path_.c_str());
    }
    ~TestLog()
    {
        logOpen(nullptr, nullptr);
        unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    // The whole lines written so far.
    std::vector<std::string> lines() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Each line without its time, process id and program: "CATEGORY DETAILS".
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines()) {
            size_t at = 0;
            for (int field = 0; field < 3 && at != std::string::npos; ++field) {
                at = line.find(' ', at);
                if (at != std::string::npos)
                    ++at;
            }
            out.push_back(at == std::string::npos ? line : line.substr(at));
        }
        return out;
    }

private:
    std::string path_;
};
