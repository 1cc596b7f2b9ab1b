// SPDX-License-Identifier: GPL-3.0-or-later
// --index and --search: the title index from the shell. --index walks each
// tree with the listing's readers on a pool of threads (-j as --list);
// on a terminal it redraws one line of progress on stderr, and it ends with
// a one-line summary on stdout. --search writes the lines of --list.
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/hosttext.h"
#include "batch/listline.h"
#include "batch/workers.h"
#include "index/search.h"
#include "index/store.h"
#include "index/update.h"

namespace {

// The update's work on the pool: its threads take the calls while this
// thread writes the index.
class PoolRunner final : public UpdateRunner {
public:
    explicit PoolRunner(WorkerPool& pool) : pool_(pool) {}
    Ticket start(size_t count, std::function<void(size_t)> work) override
    {
        return pool_.submit(count, [work = std::move(work)](size_t i, size_t) { work(i); });
    }
    bool done(const Ticket& ticket) override { return ticket == nullptr || pool_.done(batchOf(ticket)); }
    void wait(const Ticket& ticket) override
    {
        if (ticket != nullptr)
            pool_.wait(batchOf(ticket));
    }

private:
    static WorkerPool::Ticket batchOf(const Ticket& t) { return std::static_pointer_cast<WorkerPool::Batch>(t); }
    WorkerPool& pool_;
};

// The index's trouble in words.
std::string indexTrouble(const TitleIndex& index)
{
    const std::string& detail = index.errorText();
    switch (index.error()) {
    case IndexError::Full:
        return "the disk is full (" + detail + "): the update is not complete; the index stays as it was written";
    case IndexError::ReadOnly:
        return "cannot be written (" + detail + "): the update is not complete; the index stays as it was";
    case IndexError::Busy:
        return "another process holds it (" + detail + ")";
    case IndexError::NotOurs:
        return "not a title index: " + detail;
    default:
        return detail;
    }
}

void sayIndex(const TitleIndex& index, const std::string& text)
{
    std::fprintf(stderr, "zamorax: the title index %s: %s\n", hostPathText(index.file()).c_str(), text.c_str());
}

// Opens the index; a damaged one is kept aside and made again (said), and
// with check the whole file is checked first. False when none could be
// opened (said).
bool openIndex(TitleIndex& index, bool create, bool check)
{
    std::string file = TitleIndex::defaultFile();
    bool opened = index.open(file, create);
    if (opened && check)
        opened = index.check();
    if (opened)
        return true;
    if (index.error() == IndexError::NoIndex) {
        std::fprintf(stderr, "zamorax: there is no title index %s yet (zamorax --index DIR makes one)\n",
                     hostPathText(file).c_str());
        return false;
    }
    if (index.error() != IndexError::Damaged) {
        sayIndex(index, indexTrouble(index));
        return false;
    }
    std::string why = index.errorText();
    std::string kept;
    if (!index.renew(kept)) {
        sayIndex(index, "damaged (" + why + ") and cannot be put aside: " + indexTrouble(index));
        return false;
    }
    sayIndex(index, "damaged (" + why + "); kept as " + hostPathText(kept) + " and made again");
    return true;
}

// A command-line path as an absolute host path with no "." or ".." or
// links; its own text when it does not exist (a tree to forget may be gone).
std::string absolutePath(const char* operand)
{
    char real[PATH_MAX];
    if (realpath(operand, real) != nullptr)
        return real;
    std::string path = operand;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            path = std::string(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/") + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

int terminalColumns()
{
    struct winsize ws;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

// Columns a UTF-8 text takes, counting every character past ASCII as two.
size_t columnsOf(const std::string& text)
{
    size_t columns = 0;
    for (unsigned char c : text)
        columns += c < 0x80 ? 1 : (c & 0xC0) == 0xC0 ? 2 : 0;
    return columns;
}

// The last `columns` columns of text, after "..." when cut.
std::string tailFitting(const std::string& text, size_t columns)
{
    if (columnsOf(text) <= columns)
        return text;
    size_t from = text.size();
    size_t used = 3;
    while (from > 0) {
        size_t start = from - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        size_t w = columnsOf(text.substr(start, from - start));
        if (used + w > columns)
            break;
        used += w;
        from = start;
    }
    return "..." + text.substr(from);
}

// Says what the update meets: problems (the paths as the command line
// gave the tree), and on a terminal a line of progress, redrawn at most ten
// times a second.
class ShellListener final : public UpdateListener {
public:
    ShellListener() : terminal_(isatty(STDERR_FILENO) == 1), started_(std::chrono::steady_clock::now()) {}

    void setTree(const std::string& root, const std::string& shown)
    {
        root_ = root;
        shown_ = shown;
    }

    void problem(const std::string& path, const std::string& member, const std::string& reason) override
    {
        clearLine();
        std::string text = "zamorax: " + shownPath(path);
        if (!member.empty())
            text += ": " + hostText(member);
        text += ": " + reason + "\n";
        std::fputs(text.c_str(), stderr);
    }

    void progress(const UpdateCounts& counts, const std::string& folder) override
    {
        if (!terminal_)
            return;
        auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100))
            return;
        lastDrawn_ = now;
        double seconds = std::chrono::duration<double>(now - started_).count();
        char head[160];
        std::snprintf(head, sizeof head, "%lld files, %lld archives, %.0f files/s: ", (long long)counts.files,
                      (long long)counts.archives, seconds > 0 ? double(counts.files) / seconds : 0.0);
        size_t columns = size_t(terminalColumns());
        size_t room = columns > columnsOf(head) + 4 ? columns - columnsOf(head) - 1 : 3;
        std::string line = std::string("\r") + head + tailFitting(shownPath(folder), room) + "\033[K";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    void clearLine()
    {
        if (drawn_)
            std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

private:
    std::string shownPath(const std::string& path) const
    {
        if (path.compare(0, root_.size(), root_) == 0)
            return hostPathText(shown_ + path.substr(root_.size()));
        return hostPathText(path);
    }

    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::string root_;
    std::string shown_;
};

// Makes the process's table of open files hold some 512 of them, while
// this is its only thread. An update holds a folder open for each folder it
// reads ahead and a file for each reader: more than the table a process
// starts with, and the kernel grows the table of a process of several
// threads only once each of them has passed a quiet point, every open of
// every thread waiting meanwhile (on 100,000 documents under load that cost
// a first index 30 ms of its 220).
void growFileTable()
{
    int highest = 511;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= rlim_t(highest))
        highest = int(limit.rlim_cur) - 1;
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (highest > fd && dup3(fd, highest, O_CLOEXEC) == highest)
        close(highest);
    close(fd);
}

int forgetTrees(const std::vector<const char*>& operands)
{
    TitleIndex index;
    if (!openIndex(index, false, false))
        return 1;
    int status = 0;
    for (const char* operand : operands) {
        int dropped = forgetPath(index, absolutePath(operand));
        if (dropped < 0) {
            sayIndex(index, indexTrouble(index));
            return 1;
        }
        if (dropped == 0) {
            std::fprintf(stderr, "zamorax: %s: not in the title index\n", hostPathText(operand).c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int runIndex(const CommandLine& cmd)
{
    if (checkFlags(cmd, FlagJobs | FlagForget) != 0)
        return ExitUsage;
    std::vector<const char*> operands = cmd.operands;
    if (operands.empty())
        operands.push_back(".");
    if ((cmd.flags & FlagForget) != 0)
        return forgetTrees(operands);
    // Blocks of 256 KiB and more (the lists being built, the buffers of
    // reads) are mapped for themselves and go back to the system once
    // freed: else each is kept by the heap of the thread that freed it, and
    // the threads' heaps together held 9 MB more of a million titles.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    growFileTable();
    TitleIndex index;
    if (!openIndex(index, true, true))
        return 1;
    // This thread writes the index while the pool's threads read. Without
    // -j they are one more than --list reads with: the writing slows the
    // reads. (Measured on 100,000 documents and 1,000 archives with 15
    // processors, under a load of 5 from other work: 4 threads took 1.20 to
    // 1.26 x the time of --list, 5 1.06 to 1.09 x, 6 1.01 to 1.10 x; a
    // million titles held 52 MB with 5.)
    WorkerPool pool((cmd.flags & FlagJobs) != 0 ? cmd.jobs : defaultWorkerThreads() + 1, true);
    PoolRunner runner(pool);
    ShellListener listener;
    UpdateCounts counts;
    int status = 0;
    for (const char* operand : operands) {
        std::string root = absolutePath(operand);
        struct stat st;
        if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            listener.clearLine();
            std::fprintf(stderr, "zamorax: %s: %s\n", hostPathText(operand).c_str(),
                         access(root.c_str(), F_OK) != 0 ? std::strerror(ENOENT) : "not a folder");
            status = 1;
            continue;
        }
        listener.setTree(root, operand);
        if (!updateTree(index, root, runner, listener, counts)) {
            listener.clearLine();
            sayIndex(index, indexTrouble(index));
            return 1;
        }
    }
    listener.clearLine();
    if (counts.problems != 0)
        status = 1;
    std::printf("%lld files looked at (%lld archives): %lld read, %lld unchanged, %lld dropped; "
                "%lld files in the index\n",
                (long long)counts.files, (long long)counts.archives, (long long)counts.read,
                (long long)counts.unchanged, (long long)counts.gone, (long long)index.fileCount());
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zamorax: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

int runSearch(const CommandLine& cmd)
{
    if (checkFlags(cmd, FlagJson | FlagFixed) != 0)
        return ExitUsage;
    TitleQuery query;
    if (!parseTitleQuery(cmd.runArgs[0], (cmd.flags & FlagFixed) != 0, query))
        return usageError(cmd, "--search needs a query with something besides blanks", "");
    std::vector<std::string> within;
    for (const char* operand : cmd.operands) {
        std::string path = absolutePath(operand);
        if (access(path.c_str(), F_OK) != 0) {
            std::fprintf(stderr, "zamorax: %s: %s\n", hostPathText(operand).c_str(), std::strerror(errno));
            return ExitUsage;
        }
        within.push_back(path);
    }
    TitleIndex index;
    if (!openIndex(index, false, false))
        return ExitUsage;
    prepareListLines();
    std::string out;
    IsoMinute minute;
    int64_t hits = 0;
    bool json = (cmd.flags & FlagJson) != 0;
    SearchOutcome result;
    bool searched = searchTitles(index, query, within, [&](const SearchHit& hit) {
        appendLine(out, json, hostPathText(joinHostPath(hit.folder, hit.name)), hit.record, minute);
        ++hits;
        if (out.size() >= 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        return true;
    }, result);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!searched) {
        if (index.error() == IndexError::Damaged) {
            std::string why = index.errorText();
            std::string kept;
            if (index.renew(kept))
                sayIndex(index, "damaged (" + why + "); kept as " + hostPathText(kept) +
                                    " and made again: index your folders again with zamorax --index");
            else
                sayIndex(index, "damaged (" + why + ")");
        } else {
            sayIndex(index, indexTrouble(index));
        }
        return ExitUsage;
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zamorax: standard output: %s\n", std::strerror(errno));
        return ExitUsage;
    }
    for (const SearchProblem& p : result.problems)
        std::fprintf(stderr, "zamorax: %s%s%s: %s\n", hostPathText(p.path).c_str(), p.member.empty() ? "" : ": ",
                     hostText(p.member).c_str(), p.reason.c_str());
    if (!result.problems.empty())
        return ExitUsage;
    return hits == 0 ? 1 : 0;
}
