// SPDX-License-Identifier: GPL-3.0-or-later
// DOS wildcards of the command line: '*' and '?' (whole characters of the
// name), "*.*" for every name, ASCII letters without case and the seven
// characters in either spelling (platform/text/sjis.h).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "commands.h"

namespace lha {

// Whether pattern (Shift-JIS or UTF-8, '\' or '/') matches name (UTF-8).
bool wildcardMatches(const std::string& pattern, const std::string& name);
bool hasWildcard(const std::string& text);

// The patterns that select members (none: every member). A pattern with a
// directory, or any pattern under -p, matches the stored path; others the
// file name. Marks in matched (sized to patterns) each pattern that matched.
class MemberPatterns {
public:
    MemberPatterns(const std::vector<std::string>& patterns, bool fullPaths);
    bool select(const std::string& path, const std::string& fileName);
    // Whether some member's stored path (full) or file name is exactly text;
    // asked when a pattern is not a member's name as it stands. A pattern
    // that is one then selects the exact one alone: of members a.jsw and
    // A.JSW, "a.jsw" is the first; of q?.jsw and qa.jsw, "q?.jsw".
    using ExactMember = std::function<bool(const std::string& text, bool full)>;
    void preferExact(ExactMember exact) { exact_ = std::move(exact); }
    // "lha: P: not in the archive" for each pattern that matched nothing;
    // whether there was one.
    bool reportUnmatched() const;

private:
    std::vector<std::string> given_, patterns_;
    std::vector<bool> matched_;
    bool fullPaths_;
    ExactMember exact_;
};

// Host files matching a name on the command line: a name without wildcards,
// or one that names a file as it stands, is itself; "dir/*.JSW" the files of dir that match (hidden ones only with
// -a), and with -r those below its subdirectories too. Sorted.
std::vector<std::string> expandFileName(const std::string& given, const Switches& sw);

}  // namespace lha
