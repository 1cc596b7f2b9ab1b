// SPDX-License-Identifier: GPL-3.0-or-later
// --list: walks host paths, reads each document's title field (the offset
// and length of the title rule), and each archive's document members (the
// header walk and the decoder of the archive view), and writes one line per
// document. A folder goes in the order the directory list shows it: its
// subfolders (with -r), then its documents, then (with -r) its archives'
// members, each group in DOS-name order (the machine's names and aliases);
// archive members in archive order. With -j the files are read by a pool
// of threads up to 4096 files ahead of the lines written; -j 1 reads a
// folder's documents through the machine's batched reads where it has
// them (one submission for 64 documents). Memory holds the names of the
// folders on the way down and what is read ahead, never the listing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/hosttext.h"
#include "batch/listline.h"
#include "batch/workers.h"
#include "docs/kinds.h"
#include "index/titleread.h"
#include "platform/dos/dos_host.h"
#include "platform/sys/unique_fd.h"

namespace {

constexpr size_t OutputChunk = 65536;

// What one file gives: its lines of the listing, formatted where it was
// read, and its stderr lines, written after them.
struct PathResult {
    std::string lines;
    std::string errors;
};

// A file to read: its name in the folder (opened at the folder's
// descriptor) and what it is.
struct FileJob {
    const std::string* name;
    PathKind kind;
};

// "zamorax: PATH[: MEMBER]: reason", PATH being folderText and name.
void addError(std::string& errors, const std::string& folderText, const std::string& name, const char* member,
              const char* reason)
{
    errors += "zamorax: ";
    errors += folderText;
    errors += hostText(name);
    if (member != nullptr) {
        errors += ": ";
        errors += hostText(member);
    }
    errors += ": ";
    errors += reason;
    errors += '\n';
}

// What one thread of the reads keeps from one file to the next (a slot of
// the pool's): the member decoder, the records of the file it reads and
// the minute of the last time it wrote.
struct ReadScratch {
    MemberDecoder decoder{};
    std::vector<TitleRecord> records;
    std::vector<ReadProblem> problems;
    IsoMinute minute;
};

// Reads one file and formats its lines where it is read (on a thread of
// the pool, or on the writing thread) with that thread's scratch; pathText
// is its path as written.
void readFile(int dirFd, const FileJob& job, const std::string& folderText, const std::string& pathText, bool json,
              ReadScratch& scratch, PathResult& result)
{
    std::vector<TitleRecord>& records = scratch.records;
    std::vector<ReadProblem>& problems = scratch.problems;
    records.clear();
    problems.clear();
    if (job.kind == PathArchive) {
        readArchive(dirFd, *job.name, scratch.decoder, records, problems);
    } else {
        readDocument(dirFd, *job.name, records, problems);
    }
    for (const TitleRecord& r : records)
        appendLine(result.lines, json, pathText, r, scratch.minute);
    for (const ReadProblem& p : problems)
        addError(result.errors, folderText, *job.name, p.member.empty() ? nullptr : p.member.c_str(),
                 p.reason.c_str());
}

// The files of a folder the pool reads: its descriptor (closed once its
// last part is written), its path as written, the names and the files.
struct FolderFiles {
    UniqueFd dir;
    std::string prefix;
    std::vector<std::string> names;
    std::vector<FileJob> files;
};

// A part of the listing while the pool reads its files: the lines said
// before them (stderr), then the lines of files [first, first + count) of
// a folder, written in turn with the parts before and after it.
struct PendingPart {
    std::string notes;
    std::shared_ptr<FolderFiles> folder;
    size_t first = 0, count = 0;
    std::vector<PathResult> results;
    WorkerPool::Ticket batch;  // null: notes alone
};

// At most this many files, and parts, are read ahead of the lines written;
// a folder's files go to the pool this many at a time, so that a folder of
// many archives holds the lines of a few thousand files, never of all.
constexpr size_t AheadFiles = 4096;
constexpr size_t AheadParts = 64;
constexpr size_t PartFiles = 1024;

// Scratch of the pool's slots, each made by the first read on its thread.
// A slot's is touched by its thread alone, and the table is never resized
// while the pool reads.
struct SlotScratch {
    std::vector<std::unique_ptr<ReadScratch>> slots;
    ReadScratch& of(size_t slot)
    {
        std::unique_ptr<ReadScratch>& s = slots[slot];
        if (s == nullptr)
            s = std::make_unique<ReadScratch>();
        return *s;
    }
};

// One run of --list.
struct Listing {
    bool json;
    bool recursive;
    WorkerPool* pool;
    SlotScratch scratch;  // one a slot of the pool's; slot 0 is this thread's
    int status = 0;
    std::string out;  // lines not yet written
    std::deque<std::unique_ptr<PendingPart>> pending;
    size_t pendingFiles = 0;
};

void flushOut(Listing& state)
{
    if (!state.out.empty())
        std::fwrite(state.out.data(), 1, state.out.size(), stdout);
    state.out.clear();
}

// Lines on stderr now, after the lines of stdout before them.
void sayNow(Listing& state, const std::string& lines)
{
    flushOut(state);
    std::fflush(stdout);
    std::fputs(lines.c_str(), stderr);
    state.status = 1;
}

// Lines on stderr in their place: after what the pool still reads.
void sayError(Listing& state, const std::string& lines)
{
    if (state.pending.empty()) {
        sayNow(state, lines);
        return;
    }
    if (state.pending.back()->batch != nullptr)
        state.pending.push_back(std::make_unique<PendingPart>());
    state.pending.back()->notes += lines;
}

void sayError(Listing& state, const std::string& pathText, const char* reason)
{
    sayError(state, "zamorax: " + pathText + ": " + reason + "\n");
}

void writeResult(Listing& state, const PathResult& result)
{
    state.out += result.lines;
    if (!result.errors.empty())
        sayNow(state, result.errors);
    else if (state.out.size() >= OutputChunk)
        flushOut(state);
}

void writePart(Listing& state, PendingPart& part)
{
    if (!part.notes.empty())
        sayNow(state, part.notes);
    if (part.batch == nullptr)
        return;
    state.pool->wait(part.batch);
    for (const PathResult& result : part.results)
        writeResult(state, result);
}

// Writes the parts whose files are read, in turn; with all, every part,
// waiting for each. Also waits while too much is read ahead.
void writeReady(Listing& state, bool all)
{
    while (!state.pending.empty()) {
        PendingPart& front = *state.pending.front();
        bool ahead = state.pendingFiles > AheadFiles || state.pending.size() > AheadParts;
        if (!all && !ahead && front.batch != nullptr && !state.pool->done(front.batch))
            return;
        writePart(state, front);
        state.pendingFiles -= front.count;
        state.pending.pop_front();
    }
}

// The files of one folder (d), read and written in their order: one after
// the other, or handed to the pool and written when their turn comes.
void readFiles(Listing& state, UniqueFd dir, std::string notes, const std::string& prefix,
               std::vector<std::string> names, std::vector<FileJob> files)
{
    const int dirFd = dir.get();
    if (!state.pool->hasThreads() || (state.pending.empty() && files.size() < 2)) {
        writeReady(state, true);
        if (!notes.empty())
            sayNow(state, notes);
        PathResult result;
        for (const FileJob& job : files) {
            result.lines.clear();
            result.errors.clear();
            readFile(dirFd, job, prefix, prefix + hostText(*job.name), state.json, state.scratch.of(0), result);
            writeResult(state, result);
        }
        return;
    }
    auto folder = std::make_shared<FolderFiles>();
    folder->dir = std::move(dir);
    folder->prefix = prefix;
    folder->names = std::move(names);
    folder->files = std::move(files);
    const size_t total = folder->files.size();
    bool json = state.json;
    SlotScratch* scratch = &state.scratch;
    for (size_t first = 0; first < total || first == 0; first += PartFiles) {
        auto part = std::make_unique<PendingPart>();
        if (first == 0)
            part->notes = std::move(notes);
        part->folder = folder;
        part->first = first;
        part->count = std::min(PartFiles, total - first);
        part->results.resize(part->count);
        PendingPart* p = part.get();
        FolderFiles* f = folder.get();
        part->batch = state.pool->submit(p->count, [p, f, json, scratch](size_t i, size_t slot) {
            const FileJob& job = f->files[p->first + i];
            readFile(f->dir.get(), job, f->prefix, f->prefix + hostText(*job.name), json, scratch->of(slot),
                     p->results[i]);
        });
        state.pendingFiles += p->count;
        state.pending.push_back(std::move(part));
        writeReady(state, false);
        if (total == 0)
            break;
    }
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + '/' + name;
}

// A name is read as a document everywhere, as an archive only with -r.
bool wantedFile(const Listing& state, PathKind kind)
{
    return kind == PathDocument || (kind == PathArchive && state.recursive);
}

// The names of the folder (dirFd) that the machine's listing leaves out
// for what they are, or lists as neither file nor folder, and that are
// named like a file the listing reads: each as a line said as for a file
// that cannot be read (a link that leads nowhere, a pipe, a device).
std::string notFiles(const Listing& state, int dirFd, const std::string& prefix,
                     const std::vector<std::string>& names)
{
    std::vector<std::string> said;
    for (const std::string& name : names) {
        if (!wantedFile(state, kindOfPath(name, false)))
            continue;
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, 0) == 0) {
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
                said.push_back(hostText(name) + ": not a regular file");
            continue;
        }
        int err = errno;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            said.push_back(hostText(name) + ": a symbolic link that leads nowhere: " + std::strerror(err));
    }
    std::sort(said.begin(), said.end());
    std::string lines;
    for (const std::string& b : said)
        lines += "zamorax: " + prefix + b + "\n";
    return lines;
}

// dir is listed as shown (its path as the listing writes it).
void listFolder(Listing& state, const std::string& dir, const std::string& shown)
{
    // The machine's listing holds the DOS names, in DOS order; it lasts
    // until the next listing, so this folder's groups are copied first.
    // It keeps what the directory list keeps (the names of the rest are not
    // kept; those kept have the DOS names the whole folder gives them);
    // without -r its folders and archives are then passed over.
    std::vector<std::string> unlisted;
    const std::vector<DosDirEntry>* list = dosReadDirectory(dir, isListedName, unlisted);
    if (list == nullptr) {
        sayError(state, shown, std::strerror(errno));
        return;
    }
    std::vector<std::string> folders;
    std::vector<FileJob> files;
    std::vector<std::string> names;
    std::vector<PathKind> kinds;
    names.reserve(list->size());
    for (const DosDirEntry& e : *list) {
        if (e.kind == DosEntryKind::Directory) {
            // A folder reached through a symbolic link is not descended into.
            if (state.recursive && !e.link)
                folders.push_back(e.host);
            continue;
        }
        PathKind kind = kindOfPath(e.host, false);
        if (!wantedFile(state, kind))
            continue;
        if (e.kind == DosEntryKind::Other) {
            unlisted.push_back(e.host);
            continue;
        }
        names.push_back(e.host);
        kinds.push_back(kind);
    }
    dosForgetDirectory(dir);
    std::string prefix = shown.empty() || shown.back() != '/' ? shown + '/' : shown;
    for (const std::string& f : folders)
        listFolder(state, joinPath(dir, f), prefix + hostText(f));

    UniqueFd dirFd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) {
        sayError(state, shown, std::strerror(errno));
        return;
    }
    std::string notes = notFiles(state, dirFd.get(), prefix, unlisted);
    // The documents, then the archives, each in DOS order. (The names stay
    // where they are when the vector moves.)
    files.reserve(names.size());
    for (PathKind group : {PathDocument, PathArchive})
        for (size_t i = 0; i < names.size(); ++i)
            if (kinds[i] == group)
                files.push_back({&names[i], group});
    readFiles(state, std::move(dirFd), std::move(notes), prefix, std::move(names), std::move(files));
}

}  // namespace

int runList(const CommandLine& cmd)
{
    if (checkFlags(cmd, FlagRecursive | FlagJson | FlagJobs) != 0)
        return ExitUsage;
    prepareListLines();
    Listing state;
    state.json = (cmd.flags & FlagJson) != 0;
    state.recursive = (cmd.flags & FlagRecursive) != 0;
    WorkerPool pool((cmd.flags & FlagJobs) != 0 ? cmd.jobs : defaultWorkerThreads());
    state.pool = &pool;
    state.scratch.slots.resize(pool.slots());
    state.out.reserve(OutputChunk + 4096);
    std::vector<const char*> operands = cmd.operands;
    if (operands.empty())
        operands.push_back(".");
    for (const char* operand : operands) {
        std::string path = operand;
        std::string pathText = hostPathText(path);
        struct stat st;
        if (stat(operand, &st) != 0) {
            sayError(state, pathText, std::strerror(errno));
            continue;
        }
        PathKind kind = kindOfPath(path, S_ISDIR(st.st_mode));
        if (kind == PathFolder) {
            listFolder(state, path, pathText);
        } else if (kind == PathOther) {
            sayError(state, pathText, "neither a document, an archive nor a folder");
        } else {
            writeReady(state, true);
            std::string name = path;
            FileJob job{&name, kind};
            PathResult result;
            readFile(AT_FDCWD, job, std::string(), pathText, state.json, state.scratch.of(0), result);
            writeResult(state, result);
        }
    }
    writeReady(state, true);
    flushOut(state);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zamorax: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return state.status;
}
