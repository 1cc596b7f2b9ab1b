// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS names one folder's host names get, unique in the folder: each its
// own 8.3 name where it fits and no other claims it first, else an alias,
// the one it had before while that is free. The alias of a name depends
// only on the names of its folder (and the aliases given before), so it
// stays the same while the folder is unchanged.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "platform/names/names_internal.h"

namespace {

// Aliases given out, by host directory and host name (kept for the run).
std::map<std::string, std::map<std::string, std::string>> givenAliases;
constexpr size_t GivenAliasDirs = 1024;

// The first 8 bytes of a name, big-endian: names whose keys differ are
// ordered as their keys are (no name holds a NUL byte).
uint64_t prefixKey(const std::string& s)
{
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return key;
}

// A host name of ASCII bytes alone is its own Shift-JIS form: its
// upper-cased form goes into upper and whether that fits 8.3 into fits, in
// one walk over its bytes. False (upper left partly written) for any other name.
bool asciiUpper(const std::string& host, std::string& upper, bool& fits)
{
    upper.resize(host.size());
    size_t dot = std::string::npos;
    bool form = true;
    for (size_t i = 0; i < host.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(host[i]);
        if (b >= 0x80)
            return false;
        upper[i] = static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
        if (b == '.') {
            form = form && dot == std::string::npos;
            dot = i;
        } else if (forbiddenNameByte(b)) {
            form = false;
        }
    }
    size_t baseLength = dot == std::string::npos ? host.size() : dot;
    size_t extLength = dot == std::string::npos ? 0 : host.size() - dot - 1;
    fits = form && baseLength >= 1 && baseLength <= 8 && extLength <= 3 && host.back() != '.';
    return true;
}

}  // namespace

// Assigns DOS names to the host names of one directory and sorts the
// entries by them. Of the names wanting the same DOS name, one that is its
// own DOS name byte for byte wins, then one that only needed converting,
// then one that needed upper-casing (the first in host-name order); every
// other name, and every name that does not fit, gets an alias: the one it
// had in an earlier listing of this directory when that is still free, so an
// alias (and a DOS path through it) stays put while names come and go beside
// it; else the lowest free number, in host-name order. A listing of some
// classes only leaves the aliases of the others as they were given.
void assignNames(const std::string& hostDir, std::vector<DosDirEntry>& entries, const ClassScope& scope)
{
    // Each entry's upper-cased name goes in its dos field until it is
    // given one; the entries stay in place and their candidates (which
    // carry what the order asks first) are sorted.
    struct Candidate {
        uint64_t key;    // prefixKey of the upper-cased name
        int rank;        // 0 exact bytes, 1 converted, 2 upper-cased, 3 alias
        uint32_t index;  // of the entry
    };
    std::vector<Candidate> cands(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        DosDirEntry& e = entries[i];
        int rank = 3;
        bool fits = false;
        if (asciiUpper(e.host, e.dos, fits)) {
            if (fits && e.host[0] != '.')
                rank = e.host == e.dos ? 0 : 2;
        } else {
            bool lossy = false;
            std::string sjis = dosHostBytesToSjis(e.host, lossy);
            e.dos = dosUpperAscii(sjis);
            if (!lossy && e.host[0] != '.' && fits83(e.dos))
                rank = e.host == e.dos ? 0 : sjis == e.dos ? 1 : 2;
        }
        cands[i] = {prefixKey(e.dos), rank, static_cast<uint32_t>(i)};
    }
    std::sort(cands.begin(), cands.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (int c = entries[a.index].dos.compare(entries[b.index].dos))
            return c < 0;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return entries[a.index].host < entries[b.index].host;
    });
    std::vector<uint32_t> plain;  // in DOS-name order
    std::vector<uint32_t> needAlias;
    for (const Candidate& c : cands) {
        uint32_t i = c.index;
        if (c.rank < 3 && (plain.empty() || entries[plain.back()].dos != entries[i].dos))
            plain.push_back(i);
        else
            needAlias.push_back(i);
    }
    auto byDos = [&](uint32_t a, uint32_t b) { return entries[a].dos < entries[b].dos; };
    if (needAlias.empty() && givenAliases.count(hostDir) == 0) {
        // No alias given now or before: the names in DOS-name order.
        std::vector<DosDirEntry> sorted;
        sorted.reserve(plain.size());
        for (uint32_t i : plain)
            sorted.push_back(std::move(entries[i]));
        entries = std::move(sorted);
        return;
    }
    auto taken = [&](const std::string& name, const std::set<std::string>& aliases) {
        auto it = std::lower_bound(plain.begin(), plain.end(), name,
                                   [&](uint32_t e, const std::string& n) { return entries[e].dos < n; });
        return (it != plain.end() && entries[*it].dos == name) || aliases.count(name) > 0;
    };
    std::sort(needAlias.begin(), needAlias.end(),
              [&](uint32_t a, uint32_t b) { return entries[a].host < entries[b].host; });
    std::set<std::string> aliasNames;
    if (givenAliases.size() >= GivenAliasDirs && !givenAliases.count(hostDir))
        givenAliases.clear();
    std::map<std::string, std::string>& given = givenAliases[hostDir];
    std::map<std::string, std::string> keep;  // this listing's aliases, for the next one
    std::vector<uint32_t> aliased;
    std::vector<uint32_t> fresh;
    for (uint32_t i : needAlias) {
        DosDirEntry& e = entries[i];
        auto old = given.find(e.host);
        if (old != given.end() && !taken(old->second, aliasNames)) {
            aliasNames.insert(old->second);
            keep[e.host] = old->second;
            e.dos = old->second;
            aliased.push_back(i);
        } else {
            fresh.push_back(i);
        }
    }
    // By the stem's first 6 bytes (all a numbered alias shows of it): every
    // lower number is taken.
    std::map<std::string, int> nextNumber;
    for (uint32_t i : fresh) {
        DosDirEntry& e = entries[i];
        std::string base, ext;
        dosAliasStem(e.host, base, ext);
        int& n = nextNumber[cutSjis(base, 6) + '\0' + ext];
        for (n = n ? n : 1;; ++n) {
            std::string name = withTail(base, ext, n);
            if (!taken(name, aliasNames)) {
                aliasNames.insert(name);
                keep[e.host] = name;
                e.dos = std::move(name);
                aliased.push_back(i);
                ++n;
                break;
            }
        }
    }
    if (scope.keep != nullptr) {
        std::string ext;
        for (auto& [host, alias] : given)
            if (!scope.holds(classOfFitting(alias, ext)))
                keep.emplace(host, alias);
    }
    given = std::move(keep);
    std::sort(aliased.begin(), aliased.end(), byDos);
    std::vector<uint32_t> merged;
    merged.reserve(plain.size() + aliased.size());
    std::merge(plain.begin(), plain.end(), aliased.begin(), aliased.end(), std::back_inserter(merged), byDos);
    std::vector<DosDirEntry> sorted;
    sorted.reserve(merged.size());
    for (uint32_t i : merged)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

void forgetAliases(const std::string& hostDir)
{
    givenAliases.erase(hostDir);
}
