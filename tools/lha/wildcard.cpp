// SPDX-License-Identifier: GPL-3.0-or-later
#include "wildcard.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "sjis.h"

namespace lha {
namespace {

size_t charLength(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return i + n <= s.size() ? n : s.size() - i;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool wildMatch(const std::string& p, size_t pi, const std::string& s, size_t si) {
    while (pi < p.size()) {
        if (p[pi] == '*') {
            while (pi < p.size() && p[pi] == '*') ++pi;
            if (pi == p.size()) return s.find('/', si) == std::string::npos;
            // '*' and '?' stay within one component of a path.
            for (size_t k = si; k <= s.size(); k += (k < s.size() ? charLength(s, k) : 1)) {
                if (wildMatch(p, pi, s, k)) return true;
                if (k < s.size() && s[k] == '/') break;
            }
            return false;
        }
        if (si >= s.size()) return false;
        if (p[pi] == '?' && s[si] != '/') {
            si += charLength(s, si);
            pi += charLength(p, pi);
            continue;
        }
        if (fold(p[pi]) != fold(s[si])) return false;
        ++pi;
        ++si;
    }
    return si == s.size();
}

std::string normalized(const std::string& pattern) {
    std::string p = pattern;
    if (!isValidUtf8(p))
        if (auto u = sjisToUtf8(p)) p = *u;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// The files of dir (a host path, "" for the current directory) whose names
// match pattern, and with recursion those of its subdirectories.
void matchIn(const std::string& dir, const std::string& pattern, const Switches& sw, std::vector<std::string>& out) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    std::string prefix = dir.empty() ? "" : dir + (dir.back() == '/' ? "" : "/");
    for (const auto& n : names) {
        std::string path = prefix + n;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (sw.recursive && (sw.allFiles || n[0] != '.')) matchIn(path, pattern, sw, out);
            continue;
        }
        if ((sw.allFiles || n[0] != '.') && wildcardMatches(pattern, n)) out.push_back(path);
    }
}

}  // namespace

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool wildcardMatches(const std::string& pattern, const std::string& name) {
    std::string p = normalized(pattern);
    if (p == "*.*") p = "*";
    // Either spelling of the seven characters is one name, as in Shift-JIS.
    return wildMatch(cp932Spelled(p), 0, cp932Spelled(name), 0);
}

std::vector<std::string> expandFileName(const std::string& given, const Switches& sw) {
    std::string g = given;
    for (char& c : g)
        if (c == '\\') c = '/';
    size_t slash = g.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : g.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? g : g.substr(slash + 1);
    struct stat st;
    bool exists = stat(given.c_str(), &st) == 0;
    // A name that names a file is that file, "*" or "?" in it or not: a
    // name of this system may hold them (the file manager passes such
    // names as they are), one of MS-DOS never does.
    if (hasWildcard(base) && exists && !S_ISDIR(st.st_mode)) return {given};
    // A plain name is the file of that name, or without case the one there is
    // (MS-DOS names have no case); with -r also the files of that name below.
    if (!hasWildcard(base) && ((exists && (!sw.recursive || S_ISDIR(st.st_mode))) || base.empty())) return {given};
    std::vector<std::string> out;
    if (hasWildcard(base) || sw.recursive) {
        matchIn(dir, base, sw, out);
    } else {
        Switches flat = sw;
        flat.allFiles = true;
        matchIn(dir, base, flat, out);
        if (out.size() > 1) return {given};  // several differing in case only: none is taken for it
    }
    if (!hasWildcard(base) && out.empty()) return {given};  // said missing by the caller
    return out;
}

MemberPatterns::MemberPatterns(const std::vector<std::string>& patterns, bool fullPaths)
    : given_(patterns), matched_(patterns.size(), false), fullPaths_(fullPaths) {
    for (const auto& p : patterns) {
        std::string n = normalized(p);
        // ".\NAME" is NAME (a name that begins with "-" is written so).
        while (n.size() > 2 && n.compare(0, 2, "./") == 0) n.erase(0, 2);
        patterns_.push_back(n);
    }
}

bool MemberPatterns::select(const std::string& path, const std::string& fileName) {
    if (patterns_.empty()) return true;
    bool want = false;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const std::string& p = patterns_[i];
        bool full = fullPaths_ || p.find('/') != std::string::npos;
        const std::string& target = full ? path : fileName;
        // A pattern that is some member's name exactly is that name: "*"
        // and "?" in it are no wildcards, and no other case of it matches.
        bool literal = exact_ && p != target && exact_(p, full);
        if (literal || !wildcardMatches(p, target)) continue;
        want = matched_[i] = true;
    }
    return want;
}

bool MemberPatterns::reportUnmatched() const {
    bool any = false;
    for (size_t i = 0; i < given_.size(); ++i)
        if (!matched_[i]) {
            complain(given_[i], "not in the archive");
            any = true;
        }
    return any;
}

}  // namespace lha
