// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of a tree against the title index.
#include "index/update.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "index/titleread.h"
#include "platform/text/sjis.h"

namespace {

// A folder of no more files to read is read by the call that looks at it
// (folders go side by side); a larger one by calls of FilesPerCall each.
constexpr size_t FilesReadAlong = 256;
constexpr size_t FilesPerCall = 64;
// A transaction ends after this long (a crash loses no more work, and
// another process waits no longer to write); a segment of posting lists
// ends in it once its pairs fill the room made for them.
constexpr auto TransactionTime = std::chrono::seconds(2);

struct FileRead {
    std::string name;
    PathKind kind;
    bool done = false;  // read (a runner may leave calls out)
    bool ok = false;    // opened and read; the records are what it holds
    struct stat st {};
    std::vector<ReadProblem> problems;
    EncodedTitles encoded;
};

struct Problem {
    std::string name;  // in the folder; empty: the folder itself
    std::string member;
    std::string reason;
};

// One folder of the walk.
struct FolderTask {
    std::string path;
    int64_t id = 0;                   // 0: not in the index yet
    std::vector<StoredFile> stored;   // what the index keeps of it, by name
    int dirFd = -1;
    int error = 0;                    // the folder itself could not be read
    std::vector<std::string> folders;
    std::vector<std::string> seen;    // documents and archives as the index keeps them
    std::vector<FileRead> reads;      // new and changed ones
    std::vector<Problem> problems;
    int64_t files = 0;
    int64_t archives = 0;
    UpdateRunner::Ticket scan;
    UpdateRunner::Ticket reading;
    std::atomic<bool> looked{false};  // set by the call that looked at it
    bool scanned = false;             // its looking taken in by the walk
    bool foldersOnly = false;         // held already, and only its folders are looked for
    ~FolderTask()
    {
        if (dirFd >= 0)
            ::close(dirFd);
    }
};

const StoredFile* storedNamed(const FolderTask& t, const std::string& name)
{
    auto it = std::lower_bound(t.stored.begin(), t.stored.end(), name,
                               [](const StoredFile& f, const std::string& n) { return f.name < n; });
    return it != t.stored.end() && it->name == name ? &*it : nullptr;
}

// A name of the folder that is no folder: a document or an archive to look
// at, or a problem when it is named like one and is no plain file.
void lookAtFile(FolderTask& t, const std::string& name, unsigned char type)
{
    PathKind kind = kindOfPath(name, false);
    if (kind == PathOther)
        return;
    const StoredFile* kept = storedNamed(t, name);
    // A plain file the index does not hold is read at once: the read takes
    // its state from the file opened.
    if (kept == nullptr && type == DT_REG) {
        ++t.files;
        t.archives += kind == PathArchive;
        t.reads.emplace_back();
        t.reads.back().name = name;
        t.reads.back().kind = kind;
        return;
    }
    struct stat st;
    if (fstatat(t.dirFd, name.c_str(), &st, 0) != 0) {
        int err = errno;
        struct stat link;
        if (type == DT_LNK || (fstatat(t.dirFd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)))
            t.problems.push_back({name, "", std::string("a symbolic link that leads nowhere: ") + std::strerror(err)});
        else
            t.problems.push_back({name, "", std::strerror(err)});
        return;
    }
    if (S_ISDIR(st.st_mode))
        return;  // a link to a folder: not entered
    if (!S_ISREG(st.st_mode)) {
        t.problems.push_back({name, "", "not a regular file"});
        return;
    }
    ++t.files;
    if (kind == PathArchive)
        ++t.archives;
    if (kept != nullptr && kept->state == fileStateOf(st)) {
        t.seen.push_back(name);
        return;
    }
    t.reads.emplace_back();
    t.reads.back().name = name;
    t.reads.back().kind = kind;
}

// The folder's entries: its folders, and the state of its documents and archives.
void scanFolder(FolderTask& t)
{
    t.dirFd = open(t.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int listFd = t.dirFd < 0 ? -1 : dup(t.dirFd);
    DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
    if (dir == nullptr) {
        t.error = errno;
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    errno = 0;
    while (struct dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(t.dirFd, n, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_DIR)
            t.folders.push_back(n);
        else if (!t.foldersOnly)
            lookAtFile(t, n, type);
        errno = 0;
    }
    if (errno != 0)
        t.error = errno;
    closedir(dir);
    // In name order, the order the index keeps a folder's files in: its
    // writes then go to the end of what it holds.
    std::sort(t.reads.begin(), t.reads.end(), [](const FileRead& a, const FileRead& b) { return a.name < b.name; });
}

void readOne(FileRead& r, int dirFd, MemberDecoder& decoder)
{
    std::vector<TitleRecord> records;
    r.ok = readTitlesOf(dirFd, r.name, r.kind, decoder, records, r.problems, r.st);
    if (r.ok)
        encodeTitles(records, r.encoded);
    r.done = true;
}

class Walk {
public:
    Walk(TitleIndex& index, UpdateRunner& runner, UpdateListener& listener, UpdateCounts& counts,
         bool newFoldersOnly)
        : index_(index), runner_(runner), listener_(listener), counts_(counts), newFoldersOnly_(newFoldersOnly)
    {
    }

    bool run(const std::string& root)
    {
        std::vector<std::pair<std::string, int64_t>> known;
        if (!index_.foldersUnder(root, known))
            return false;
        for (auto& [path, id] : known)
            folders_.emplace(path, Known{id, false});
        todo_.push_back(root);
        bool stopped = false;
        while (!stopped && (!todo_.empty() || !ahead_.empty())) {
            if (!startMore())
                return fail();
            if (ahead_.empty())
                break;
            for (auto& t : ahead_)
                if (!t->scanned && t->looked.load(std::memory_order_acquire))
                    afterScan(*t);
            FolderTask& front = *ahead_.front();
            if (!front.scanned) {
                runner_.wait(front.scan);
                afterScan(front);
                continue;
            }
            if (front.reading)
                runner_.wait(front.reading);
            if (!write(front))
                return fail();
            listener_.progress(counts_, front.path);
            // Its many small parts are freed by the runner, not on this thread.
            FolderTask* done = ahead_.front().release();
            ahead_.pop_front();
            freed_.push_back(runner_.start(1, [done](size_t) { delete done; }));
            stopped = listener_.stop();
        }
        // What the walk no longer found; not after a stop, which saw only part.
        if (!stopped)
            for (auto& [path, known] : folders_) {
                if (known.seen)
                    continue;
                std::vector<StoredFile> files;
                if (!begin() || !index_.filesOf(known.id, files) || !index_.dropFolder(known.id))
                    return fail();
                counts_.gone += int64_t(files.size());
            }
        if (index_.writing() && !index_.commitWrite())
            return fail();
        for (const UpdateRunner::Ticket& t : freed_)
            runner_.wait(t);
        freed_.clear();
        return index_.settle() && index_.useLog();
    }

private:
    struct Known {
        int64_t id;
        bool seen;
    };

    bool fail()
    {
        // Waits for what was handed over, which refers to the tasks.
        for (const UpdateRunner::Ticket& t : freed_)
            runner_.wait(t);
        for (auto& t : ahead_) {
            runner_.wait(t->scan);
            if (t->reading)
                runner_.wait(t->reading);
        }
        if (index_.writing())
            index_.rollbackWrite();
        return false;
    }

    bool begin()
    {
        if (index_.writing()) {
            if (std::chrono::steady_clock::now() - begun_ < TransactionTime)
                return index_.pendingPostings() < TitleIndex::PostingsHeld || index_.endSegment();
            if (!index_.commitWrite())
                return false;
        }
        begun_ = std::chrono::steady_clock::now();
        return index_.beginWrite();
    }

    bool startMore()
    {
        while (ahead_.size() < runner_.foldersAhead() && !todo_.empty()) {
            auto t = std::make_unique<FolderTask>();
            t->path = todo_.back();
            todo_.pop_back();
            auto known = folders_.find(t->path);
            if (known != folders_.end()) {
                known->second.seen = true;
                t->id = known->second.id;
                t->foldersOnly = newFoldersOnly_;
                if (!t->foldersOnly && !index_.filesOf(t->id, t->stored))
                    return false;
                std::sort(t->stored.begin(), t->stored.end(),
                          [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
            }
            FolderTask* task = t.get();
            t->scan = runner_.start(1, [task](size_t) {
                scanFolder(*task);
                if (task->reads.size() <= FilesReadAlong) {
                    MemberDecoder decoder{};
                    for (FileRead& r : task->reads)
                        readOne(r, task->dirFd, decoder);
                }
                task->looked.store(true, std::memory_order_release);
            });
            ahead_.push_back(std::move(t));
        }
        return true;
    }

    void afterScan(FolderTask& t)
    {
        t.scanned = true;
        if (t.error != 0 && t.error != ENOENT) {
            // Unreadable: what the index keeps of it and below it stays.
            std::string below = t.path == "/" ? t.path : t.path + "/";
            for (auto& [path, known] : folders_)
                if (path.compare(0, below.size(), below) == 0)
                    known.seen = true;
        }
        std::sort(t.folders.begin(), t.folders.end());
        for (size_t i = t.folders.size(); i-- > 0;)
            todo_.push_back(joinHostPath(t.path, t.folders[i]));
        if (t.reads.empty() || t.reads[0].done)
            return;
        size_t calls = (t.reads.size() + FilesPerCall - 1) / FilesPerCall;
        FolderTask* task = &t;
        t.reading = runner_.start(calls, [task](size_t call) {
            size_t end = std::min(task->reads.size(), (call + 1) * FilesPerCall);
            MemberDecoder decoder{};
            for (size_t i = call * FilesPerCall; i < end; ++i)
                readOne(task->reads[i], task->dirFd, decoder);
        });
    }

    void tell(const FolderTask& t, const std::string& name, const std::string& member, const std::string& reason)
    {
        listener_.problem(name.empty() ? t.path : joinHostPath(t.path, name), member, reason);
        ++counts_.problems;
    }

    bool write(FolderTask& t)
    {
        if (t.error != 0) {
            tell(t, "", "", std::strerror(t.error));
            if (t.error != ENOENT || t.id == 0)
                return true;
            // Gone while the walk went: dropped with the rest not seen.
            folders_[t.path].seen = false;
            return true;
        }
        if (t.foldersOnly)
            return true;
        counts_.files += t.files;
        counts_.archives += t.archives;
        counts_.unchanged += int64_t(t.seen.size());
        for (const Problem& p : t.problems)
            tell(t, p.name, p.member, p.reason);
        bool complete = true;
        std::vector<const std::string*> kept;
        for (const std::string& n : t.seen)
            kept.push_back(&n);
        for (FileRead& r : t.reads) {
            if (!r.done) {
                complete = false;
                continue;
            }
            for (const ReadProblem& p : r.problems)
                tell(t, r.name, p.member, p.reason);
            if (!begin() || !ensureFolder(t))
                return false;
            kept.push_back(&r.name);
            if (r.ok) {
                if (!index_.putFile(t.id, r.name, fileStateOf(r.st), r.encoded))
                    return false;
                ++counts_.read;
                counts_.titles += int64_t(r.encoded.count);
            } else if (storedNamed(t, r.name) != nullptr) {
                if (!index_.dropFile(t.id, r.name))
                    return false;
                ++counts_.gone;
            }
        }
        if (t.id == 0 && (!begin() || !ensureFolder(t)))
            return false;
        if (!complete)
            return true;
        // The files kept of the folder that are no longer there as
        // documents or archives (one read again and not readable is dropped
        // above).
        std::sort(kept.begin(), kept.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        for (const StoredFile& f : t.stored) {
            auto it = std::lower_bound(kept.begin(), kept.end(), &f.name,
                                       [](const std::string* a, const std::string* b) { return *a < *b; });
            if (it != kept.end() && **it == f.name)
                continue;
            if (!begin() || !index_.dropFile(t.id, f.name))
                return false;
            ++counts_.gone;
        }
        return true;
    }

    bool ensureFolder(FolderTask& t)
    {
        if (t.id != 0)
            return true;
        t.id = index_.folderId(t.path, true);
        folders_[t.path] = Known{t.id, true};
        return t.id > 0;
    }

    TitleIndex& index_;
    UpdateRunner& runner_;
    UpdateListener& listener_;
    UpdateCounts& counts_;
    bool newFoldersOnly_;
    std::unordered_map<std::string, Known> folders_;
    std::vector<std::string> todo_;
    std::deque<std::unique_ptr<FolderTask>> ahead_;
    std::vector<UpdateRunner::Ticket> freed_;
    std::chrono::steady_clock::time_point begun_;
};

}  // namespace

UpdateRunner::Ticket RunAtOnce::start(size_t count, std::function<void(size_t)> work)
{
    for (size_t i = 0; i < count; ++i)
        work(i);
    return nullptr;
}

bool updateTree(TitleIndex& index, const std::string& root, UpdateRunner& runner, UpdateListener& listener,
                UpdateCounts& counts, bool newFoldersOnly)
{
    // The Shift-JIS tables the titles are folded with are filled before any
    // runner's thread reads them (they are made at their first use).
    sjisCodeToUnicode(0x8140);
    Walk walk(index, runner, listener, counts, newFoldersOnly);
    return walk.run(root);
}

int forgetPath(TitleIndex& index, const std::string& path)
{
    std::vector<std::pair<std::string, int64_t>> folders;
    if (!index.beginWrite())
        return -1;
    bool dropped = false;
    if (!index.foldersUnder(path, folders)) {
        index.rollbackWrite();
        return -1;
    }
    for (auto& [folder, id] : folders) {
        if (!index.dropFolder(id)) {
            index.rollbackWrite();
            return -1;
        }
        dropped = true;
    }
    if (!dropped) {
        std::string folder, name;
        splitHostPath(path, folder, name);
        int64_t id = index.folderId(folder, false);
        std::vector<StoredFile> files;
        if (id < 0 || (id > 0 && !index.filesOf(id, files))) {
            index.rollbackWrite();
            return -1;
        }
        for (const StoredFile& f : files)
            dropped = dropped || f.name == name;
        if (dropped && !index.dropFile(id, name)) {
            index.rollbackWrite();
            return -1;
        }
    }
    if (!index.commitWrite() || !index.settle())
        return -1;
    return dropped ? 1 : 0;
}

int refreshFile(TitleIndex& index, const std::string& path)
{
    std::string folder, name;
    splitHostPath(path, folder, name);
    int64_t id = index.folderId(folder, false);
    if (id <= 0)
        return id < 0 ? -1 : 0;
    FileRead r;
    r.name = name;
    r.kind = kindOfPath(name, false);
    if (r.kind == PathOther)
        return 0;
    int dirFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        MemberDecoder decoder{};
        readOne(r, dirFd, decoder);
        ::close(dirFd);
    }
    if (!index.beginWrite())
        return -1;
    bool written = r.ok ? index.putFile(id, name, fileStateOf(r.st), r.encoded) : index.dropFile(id, name);
    if (!written || !index.commitWrite()) {
        index.rollbackWrite();
        return -1;
    }
    return 1;
}
