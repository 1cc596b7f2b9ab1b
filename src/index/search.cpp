// SPDX-License-Identifier: GPL-3.0-or-later
// The search: candidates from the posting lists, each title matched, each
// file looked at before it is given.
#include "index/search.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "index/update.h"
#include "platform/text/sjis.h"

namespace {

// The ids both a and b hold, into a.
void keepCommon(std::vector<int64_t>& a, const std::vector<int64_t>& b)
{
    size_t out = 0, j = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        while (j < b.size() && b[j] < a[i])
            ++j;
        if (j < b.size() && b[j] == a[i])
            a[out++] = a[i];
    }
    a.resize(out);
}

// The ids that may hold every term: the shortest list first.
bool candidates(TitleIndex& index, const TitleQuery& query, std::vector<int64_t>& out)
{
    std::vector<uint32_t> terms;
    for (const Folded& w : query.words)
        wordTerms(w, terms);
    std::sort(terms.begin(), terms.end());
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
    std::vector<std::vector<int64_t>> lists(terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
        if (!index.termIds(terms[i], lists[i]))
            return false;
        if (lists[i].empty()) {
            out.clear();
            return true;
        }
    }
    std::sort(lists.begin(), lists.end(),
              [](const std::vector<int64_t>& a, const std::vector<int64_t>& b) { return a.size() < b.size(); });
    out = lists.empty() ? std::vector<int64_t>() : std::move(lists[0]);
    for (size_t i = 1; i < lists.size() && !out.empty(); ++i)
        keepCommon(out, lists[i]);
    return true;
}

// Files looked at and found changed or gone that the index learns about
// after a search; more are left to the next update.
constexpr size_t MostLearned = 10000;
// Titles a search keeps from its first look at the files found to its second.
constexpr size_t MostKeptTitles = 4096;

void splitFolded(const Folded& text, std::vector<Folded>& words)
{
    Folded word;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u' ' && text[i] != u'\t') {
            word += text[i];
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }
}

}  // namespace

bool parseTitleQuery(const std::string& utf8, bool fixed, TitleQuery& out)
{
    out = TitleQuery();
    out.fixed = fixed;
    std::vector<std::string> words = queryWords(utf8);
    if (words.empty())
        return false;
    if (fixed) {
        if (!utf8ToSjis(utf8, out.bytes)) {
            out.impossible = true;
            return true;
        }
        Folded folded;
        foldTitle(out.bytes.data(), out.bytes.size(), folded);
        splitFolded(folded, out.words);
        return true;
    }
    for (const std::string& w : words) {
        Folded folded;
        if (!foldText(w, folded))
            out.impossible = true;
        else
            out.words.push_back(folded);
    }
    return true;
}

bool titleMatches(const TitleQuery& query, const TitleRecord& record)
{
    if (query.impossible)
        return false;
    if (query.fixed)
        return holdsBytes(record.title, record.titleLength, query.bytes);
    Folded folded;
    foldTitle(record.title, record.titleLength, folded);
    for (const Folded& w : query.words)
        if (!holdsWord(folded, w))
            return false;
    return true;
}

bool pathWithin(const std::string& path, const std::vector<std::string>& within)
{
    if (within.empty())
        return true;
    for (const std::string& w : within) {
        if (w == "/" || path == w)
            return true;
        if (path.size() > w.size() && path.compare(0, w.size(), w) == 0 && path[w.size()] == '/')
            return true;
    }
    return false;
}

// What the look at a file found, for the index to learn once the search
// is done: a file gone, or read again (its titles and state).
struct Learned {
    int64_t folder;
    std::string name;
    bool gone;
    FileState state;
    std::vector<TitleRecord> titles;
};

// The index learns what the search found, where it can be written; a
// failure of that write is not the search's.
void learn(TitleIndex& index, const std::vector<Learned>& learned)
{
    if (index.readOnly() || learned.empty() || !index.beginWrite()) {
        index.clearError();
        return;
    }
    bool written = true;
    for (const Learned& l : learned) {
        if (l.gone) {
            written = written && index.dropFile(l.folder, l.name);
            continue;
        }
        EncodedTitles encoded;
        encodeTitles(l.titles, encoded);
        written = written && index.putFile(l.folder, l.name, l.state, encoded);
    }
    if (!written || !index.commitWrite())
        index.rollbackWrite();
    index.clearError();
}

bool searchTitles(TitleIndex& index, const TitleQuery& query, const std::vector<std::string>& within,
                  const std::function<bool(const SearchHit&)>& take, SearchOutcome& out)
{
    out = SearchOutcome();
    if (query.impossible)
        return true;
    if (!index.beginRead())
        return false;
    // First the files with a title found (their folder and name), then
    // in path order each file: its titles read again, the file looked at,
    // the titles given. Memory holds the places of the files found and the
    // folders' paths, never the titles given.
    std::vector<int64_t> ids;
    // (A few thousand files found keep their state and the titles that
    // matched; more are read from the index again when their turn comes.)
    struct Place {
        int64_t folder;
        std::string name;
        int64_t id;
    };
    struct Kept {
        FileState state;
        std::vector<TitleRecord> matched;
    };
    std::vector<Place> found;
    std::unordered_map<int64_t, Kept> kept;  // by file id
    bool ok = candidates(index, query, ids);
    std::vector<TitleRecord> titles;
    StoredFile file;
    size_t keptTitles = 0;
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        int got = index.fileById(ids[i], file, titles);
        ok = got >= 0;
        if (got != 1)
            continue;
        std::vector<TitleRecord> matched;
        for (TitleRecord& r : titles)
            if (titleMatches(query, r))
                matched.push_back(std::move(r));
        if (matched.empty())
            continue;
        if (keptTitles + matched.size() <= MostKeptTitles) {
            keptTitles += matched.size();
            kept.emplace(ids[i], Kept{file.state, std::move(matched)});
        }
        found.push_back({file.folder, std::move(file.name), ids[i]});
    }
    std::vector<int64_t>().swap(ids);
    std::unordered_map<int64_t, std::string> folders;
    for (size_t i = 0; ok && i < found.size(); ++i) {
        if (folders.count(found[i].folder) != 0)
            continue;
        std::string path;
        int got = index.folderPath(found[i].folder, path);
        ok = got >= 0;
        folders.emplace(found[i].folder, got == 1 ? path : std::string());
    }
    std::sort(found.begin(), found.end(), [&folders](const Place& a, const Place& b) {
        int byFolder = a.folder == b.folder ? 0 : folders[a.folder].compare(folders[b.folder]);
        return byFolder != 0 ? byFolder < 0 : a.name < b.name;
    });

    std::vector<Learned> learned;
    MemberDecoder decoder{};
    std::vector<TitleRecord> fresh;
    std::vector<ReadProblem> problems;
    bool going = true;
    for (size_t k = 0; ok && going && k < found.size(); ++k) {
        const std::string& folderPath = folders[found[k].folder];
        std::string path = joinHostPath(folderPath, found[k].name);
        if (folderPath.empty() || !pathWithin(path, within))
            continue;
        const Place& place = found[k];
        auto keptHere = kept.find(place.id);
        if (keptHere != kept.end()) {
            file.folder = place.folder;
            file.name = place.name;
            file.state = keptHere->second.state;
            titles = std::move(keptHere->second.matched);
        } else {
            int got = index.fileById(place.id, file, titles);
            ok = got >= 0;
            if (got != 1)
                continue;
        }
        struct stat st;
        int looked = stat(path.c_str(), &st);
        int err = errno;
        if (looked != 0 && err != ENOENT && err != ENOTDIR) {
            out.problems.push_back({path, "", std::strerror(err)});
            continue;
        }
        const std::vector<TitleRecord>* shown = &titles;
        if (looked != 0 || !S_ISREG(st.st_mode)) {
            // Gone, or something else than a file in its place.
            learned.push_back({file.folder, file.name, true, {}, {}});
            ++out.dropped;
            continue;
        }
        if (!(fileStateOf(st) == file.state)) {
            fresh.clear();
            problems.clear();
            int dirFd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            bool read = dirFd >= 0 && readTitlesOf(dirFd, file.name, kindOfPath(file.name, false), decoder,
                                                   fresh, problems, st);
            if (dirFd >= 0)
                close(dirFd);
            for (const ReadProblem& p : problems)
                out.problems.push_back({path, p.member, p.reason});
            if (learned.size() < MostLearned)  // more are left to the next update
                learned.push_back({file.folder, file.name, !read, fileStateOf(st), fresh});
            if (!read)
                continue;
            ++out.readAgain;
            shown = &fresh;
        }
        for (const TitleRecord& r : *shown)
            if (going && titleMatches(query, r))
                going = take({folderPath, file.name, r});
    }
    index.endRead();
    if (!ok)
        return false;
    learn(index, learned);
    return true;
}
