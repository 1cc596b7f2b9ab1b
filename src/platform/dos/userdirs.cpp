// SPDX-License-Identifier: GPL-3.0-or-later
// XDG base directories (config, state and cache) with their defaults under
// $HOME, the system folder, the file of remembered answers and the cache files.
#include "platform/dos/userdirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/sys/fdio.h"

namespace {

// $variable when it is an absolute path, else $HOME/fallback; "" when neither.
std::string baseDir(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + fallback;
    return std::string();
}

std::string settingsFolder(int place)
{
    if (place == SettingsPlaceSystem) {
        const char* etc = std::getenv("ZAMORAX_ETC");
        return etc && *etc ? etc : "/etc/zamorax";
    }
    std::string base = baseDir("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base + "/zamorax";
}

std::string trustFile()
{
    return stateFilePath("trusted");
}

std::string cacheFile(const char* name)
{
    std::string base = baseDir("XDG_CACHE_HOME", ".cache");
    return base.empty() ? base : base + "/zamorax/" + name;
}

}  // namespace

bool makeParents(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string stateFilePath(const char* name)
{
    std::string base = baseDir("XDG_STATE_HOME", ".local/state");
    return base.empty() ? base : base + "/zamorax/" + name;
}

namespace {

// The lines of the trust file other than the one for digest.
std::vector<std::string> otherAnswers(const std::string& file, const std::string& digest, int* found)
{
    std::vector<std::string> kept;
    std::ifstream in(file);
    *found = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string answer, hash;
        words >> answer >> hash;
        if (hash == digest && (answer == "yes" || answer == "no"))
            *found = answer == "yes" ? 1 : 0;
        else if (!line.empty())
            kept.push_back(line);
    }
    return kept;
}

}  // namespace

DosFile* openSettingsIn(int place, const char* name)
{
    std::string folder = settingsFolder(place);
    if (folder.empty())
        return nullptr;
    std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int handle = dosAdoptHostFd(fd, dosCurrentDrive());
    if (handle < 0) {
        close(fd);
        return nullptr;
    }
    return dosStreamOfHandle(handle, true, true, false);
}

namespace {

// Puts text in file whole: written under a name of its own beside it (so
// two runs at once never mix their writes), then renamed over it.
bool replaceWhole(const std::string& file, const std::string& text)
{
    std::string temp = file + ".XXXXXX";
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = writeFully(fd, text.data(), text.size());
    written = close(fd) == 0 && written;
    if (!written || std::rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int trustAnswer(const char* digest)
{
    std::string file = trustFile();
    int found = -1;
    if (!file.empty())
        otherAnswers(file, digest, &found);
    return found;
}

int rememberTrust(const char* digest, int answer)
{
    std::string file = trustFile();
    if (file.empty() || !makeParents(file))
        return -1;
    int found;
    std::vector<std::string> lines = otherAnswers(file, digest, &found);
    lines.push_back(std::string(answer == 1 ? "yes " : "no ") + digest);
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return replaceWhole(file, text) ? 0 : -1;
}

bool readCacheFile(const char* name, std::string& text, size_t max)
{
    std::string file = cacheFile(name);
    if (file.empty())
        return false;
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Only the user's own regular file that nobody else may write.
    struct stat st;
    bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                  (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && static_cast<size_t>(st.st_size) <= max;
    text.clear();
    if (usable) {
        text.resize(static_cast<size_t>(st.st_size));
        usable = readFully(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    close(fd);
    return usable;
}

bool writeCacheFile(const char* name, const std::string& text)
{
    std::string file = cacheFile(name);
    return !file.empty() && makeParents(file) && replaceWhole(file, text);
}
