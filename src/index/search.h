// SPDX-License-Identifier: GPL-3.0-or-later
// Searching the title index. A query is words between blanks, each of which
// a title must hold (folded, fold.h), of any length from one character; or,
// fixed, the query's own Shift-JIS bytes. The titles that may match come
// from the posting lists (a word's character, or its pairs of characters),
// and each is then matched itself. Before a result is given, its file is
// looked at: one that changed since it was read is read again (and the
// index brought up to date), one that is gone is dropped; a title is never
// given as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/fold.h"
#include "index/store.h"

struct TitleQuery {
    bool fixed = false;
    std::vector<Folded> words;  // folded; with fixed, the bytes' own words (for the lists)
    std::string bytes;          // fixed: the Shift-JIS bytes to hold
    bool impossible = false;    // a character no title holds: nothing matches
};
// The query of UTF-8 text; false when it holds no character but blanks.
bool parseTitleQuery(const std::string& utf8, bool fixed, TitleQuery& out);
bool titleMatches(const TitleQuery& query, const TitleRecord& record);

struct SearchHit {
    const std::string& folder;  // host path of the folder
    const std::string& name;    // the file's host name in it
    const TitleRecord& record;
};

struct SearchProblem {
    std::string path;
    std::string member;
    std::string reason;
};

struct SearchOutcome {
    std::vector<SearchProblem> problems; // files that could not be looked at or read
    int64_t dropped = 0;                 // files gone since they were indexed
    int64_t readAgain = 0;               // files changed since, read again
};

// Gives take each title that matches query, by folder path, then file
// name, then archive order, until take returns false. within: absolute
// host paths (folders, or files) the results must lie in or below; none:
// everywhere. False on an error of the index (its error()). The index is
// brought up to date with what the look at the files found where it can
// be written; a failure of that write is not an error.
bool searchTitles(TitleIndex& index, const TitleQuery& query, const std::vector<std::string>& within,
                  const std::function<bool(const SearchHit&)>& take, SearchOutcome& out);

// Whether the absolute path lies in or below one of within (or within is empty).
bool pathWithin(const std::string& path, const std::vector<std::string>& within);
