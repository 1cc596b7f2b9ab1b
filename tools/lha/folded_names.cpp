// SPDX-License-Identifier: GPL-3.0-or-later
#include "folded_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/unique_fd.h"
#include "platform/text/sjis.h"

namespace lha {

namespace {

// Calls f(name) for each entry of dirFd but "." and ".." until it returns true.
template <typename F>
void eachEntry(int dirFd, F f) {
    UniqueFd fd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return;
    DIR* d = fdopendir(fd.get());
    if (d == nullptr) return;
    fd.release();  // closedir closes it
    while (const dirent* de = readdir(d)) {
        std::string n = de->d_name;
        if (n == "." || n == "..") continue;
        if (f(n)) break;
    }
    closedir(d);
}

}  // namespace

std::string foldName(const std::string& name) {
    std::string out = cp932Spelled(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string findFoldedEntry(int dirFd, const std::string& name) {
    const std::string want = foldName(name);
    std::string found;
    eachEntry(dirFd, [&](const std::string& n) {
        if (foldName(n) != want) return false;
        found = n;
        return true;
    });
    return found;
}

std::string findFoldedPath(const std::string& given) {
    struct stat st;
    if (stat(given.c_str(), &st) == 0) return given;
    size_t slash = given.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : given.substr(0, slash);
    std::string base = slash == std::string::npos ? given : given.substr(slash + 1);
    if (base.empty()) return "";
    UniqueFd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return "";
    std::string found = findFoldedEntry(dirFd.get(), base);
    if (found.empty()) return "";
    return slash == std::string::npos ? found : given.substr(0, slash + 1) + found;
}

std::string FoldedNames::find(int dirFd, const std::string& key, const std::string& name) {
    auto it = dirs_.find(key);
    if (it == dirs_.end()) {
        it = dirs_.emplace(key, std::unordered_map<std::string, std::string>{}).first;
        auto& names = it->second;
        eachEntry(dirFd, [&](const std::string& n) {
            names.emplace(foldName(n), n);
            return false;
        });
    }
    auto hit = it->second.find(foldName(name));
    if (hit == it->second.end() || written_.count(key + '\0' + hit->second)) return std::string();
    return hit->second;
}

void FoldedNames::added(const std::string& key, const std::string& name) { written_.insert(key + '\0' + name); }

}  // namespace lha
