// SPDX-License-Identifier: GPL-3.0-or-later
// A host temp directory made the current DOS directory, and file helpers.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/dos/dos.h"

class TempDir {
public:
    // An 8-character name, its own DOS name once upper-cased (drive A: is "/").
    TempDir()
    {
        char pattern[] = "/tmp/zdXXXXXX";
        host_ = mkdtemp(pattern);
        // A child process ends with exit() and never runs the destructor.
        // The set is made first, so that it is destroyed after the handler ran.
        pending();
        static const int registered = std::atexit([] {
            for (const std::string& dir : pending())
                remove(dir);
        });
        (void)registered;
        pending().insert(host_);
        std::string dos = "A:\\TMP\\";
        for (char c : host_.substr(5))
            dos += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ok_ = dosChdir(dos.c_str()) == 0;
    }
    ~TempDir()
    {
        remove(host_);
        pending().erase(host_);
    }
    bool ok() const { return ok_; }
    std::string path(const std::string& name) const { return host_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const
    {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0;
    }
    struct timespec mtime(const std::string& name) const
    {
        struct stat st {};
        stat(path(name).c_str(), &st);
        return st.st_mtim;
    }
    void setMtime(const std::string& name, time_t seconds, long nanoseconds) const
    {
        struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }

private:
    static std::set<std::string>& pending()
    {
        static std::set<std::string> dirs;
        return dirs;
    }
    static void remove(const std::string& dir)
    {
        std::string command = "rm -rf '" + dir + "'";
        [[maybe_unused]] int status = std::system(command.c_str());
    }

    std::string host_;
    bool ok_ = false;
};

// A document of `size` bytes: a byte pattern with `field` placed at offset 64.
inline std::string documentBytes(size_t size, const std::string& field)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('0' + i % 64);
    for (size_t i = 0; i < field.size() && 64 + i < size; ++i)
        bytes[64 + i] = field[i];
    return bytes;
}
