// SPDX-License-Identifier: GPL-3.0-or-later
// Names in a directory as MS-DOS sees them: one name, whatever the case of
// its ASCII letters and the spelling of the seven characters that have two
// (U+301C 〜 and U+FF5E ～ ...: one Shift-JIS code). An exact match always
// wins over a folded one.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace lha {

// name with its ASCII letters in upper case and the seven characters in
// their CP932 spelling (the one a member's name is read in).
std::string foldName(const std::string& name);
// The entry of the directory dirFd whose name equals name but for the case
// of ASCII letters (the first found in directory order); "" when none.
std::string findFoldedEntry(int dirFd, const std::string& name);
// The path of an existing file that given names with ASCII case folded in
// its last component: given itself when it exists, "" when nothing matches.
std::string findFoldedPath(const std::string& given);

// Folded lookups over the directories one extraction writes into: each
// directory is read once. A file this extraction wrote is never found for
// another name: two members differing only in case are two files.
class FoldedNames {
public:
    // As findFoldedEntry, for the directory dirFd known as key, among the
    // files not written by this extraction.
    std::string find(int dirFd, const std::string& key, const std::string& name);
    void added(const std::string& key, const std::string& name);

private:
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> dirs_;
    std::unordered_set<std::string> written_;  // key, NUL, name
};

}  // namespace lha
