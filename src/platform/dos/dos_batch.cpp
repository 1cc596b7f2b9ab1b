// SPDX-License-Identifier: GPL-3.0-or-later
// Batched reads: the state of some files of one directory and a few bytes
// of each. Per file a statx of its name (links not followed), and for a
// plain file a linked open (read-only, non-blocking, never through a link)
// into a direct slot, read and close, the reads of a batch in one io_uring
// submission. The kernel runs io_uring's statx on its worker threads only,
// so a search's next batch is statted there ahead, while the caller goes
// through this one; a batch whose stats were not asked ahead makes its
// statx as system calls.
// Used only where the per-call path would do the same and count nothing:
// with fault injection or its log active, or ZAMORAX_NO_URING set, or
// without io_uring (old kernel, a filter refusing it), there is none.
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_internal.h"

namespace {

constexpr unsigned OpsPerFile = 3;  // open, read, close

enum class RingState { Unknown, Ready, Unavailable };
RingState ringState = RingState::Unknown;
io_uring ring;

// The ring is used by the thread that set it up alone, and the work the
// kernel owes it (the reads after the opens, the statx done ahead) is run
// when that thread waits: fewer interruptions. Kernels before 6.1 lack
// that mode and get a plain ring.
bool ringReady()
{
    if (ringState == RingState::Unknown) {
        ringState = RingState::Unavailable;
        constexpr unsigned Entries = DosBatchFiles * (OpsPerFile + 1);
        if (io_uring_queue_init(Entries, &ring, IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN) == 0 ||
            io_uring_queue_init(Entries, &ring, 0) == 0) {
            if (io_uring_register_files_sparse(&ring, DosBatchFiles) == 0)
                ringState = RingState::Ready;
            else
                io_uring_queue_exit(&ring);
        }
    }
    return ringState == RingState::Ready;
}

// user_data of a completion: the file's index times OpsPerFile plus the step.
enum Step : unsigned { StepOpen, StepRead, StepClose };

constexpr unsigned StatxNeeded = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE;

// linkFlag: IOSQE_IO_LINK (the next runs only after this succeeded),
// IOSQE_IO_HARDLINK (after this whatever its result), or 0.
void tag(io_uring_sqe* sqe, unsigned index, Step step, unsigned linkFlag)
{
    sqe->user_data = static_cast<uint64_t>(index) * OpsPerFile + step;
    sqe->flags |= static_cast<uint8_t>(linkFlag);
}

// The stats of the batch a search asks for next, asked ahead of the
// kernel's worker threads while the caller goes through the batch before.
struct StatsAhead {
    uint64_t owner = 0;  // the search's token; 0: none
    int dirFd = -1;
    unsigned count = 0;
    std::string names[DosBatchFiles];  // as asked; empty: none
    int result[DosBatchFiles];
    unsigned pending = 0;  // completions not yet taken
};
StatsAhead ahead;
struct statx aheadStats[DosBatchFiles];  // the kernel writes these until each is taken
constexpr uint64_t AheadTag = uint64_t{1} << 32;

// A failed ring is torn down (which waits for what runs) and not used again.
void giveUp()
{
    io_uring_queue_exit(&ring);
    ringState = RingState::Unavailable;
    ahead.pending = 0;
    ahead.owner = 0;
}

// Takes completions until chains of the batch's own are in (their reads'
// results into readResult) and, with allAhead, every statx asked ahead:
// all there are at each look, then one wait for as many as are missing; a
// signal only interrupts the wait. False when the ring failed.
bool take(unsigned chains, bool allAhead, int* readResult, unsigned count)
{
    for (;;) {
        io_uring_cqe* cqe;
        unsigned head;
        unsigned seen = 0;
        io_uring_for_each_cqe(&ring, head, cqe)
        {
            uint64_t data = cqe->user_data;
            if (data & AheadTag) {
                unsigned i = static_cast<unsigned>(data & 0xFFFF);
                if (i < DosBatchFiles)
                    ahead.result[i] = cqe->res;
                ahead.pending -= ahead.pending > 0;
            } else {
                unsigned index = static_cast<unsigned>(data / OpsPerFile);
                if (index < count && data % OpsPerFile == StepRead)
                    readResult[index] = cqe->res;
                chains -= chains > 0;
            }
            ++seen;
        }
        io_uring_cq_advance(&ring, seen);
        unsigned missing = chains + (allAhead ? ahead.pending : 0);
        if (missing == 0)
            return true;
        int r = io_uring_wait_cqe_nr(&ring, &cqe, missing);
        if (r != 0 && r != -EINTR && r != -EAGAIN) {
            giveUp();
            return false;
        }
    }
}

// Whether the stats asked ahead are those of this batch.
bool askedAhead(uint64_t owner, int dirFd, const DosBatchFile* files, unsigned count)
{
    if (owner == 0 || ahead.owner != owner || ahead.dirFd != dirFd || ahead.count != count)
        return false;
    for (unsigned i = 0; i < count; ++i)
        if (files[i].name == nullptr ? !ahead.names[i].empty() : ahead.names[i] != files[i].name)
            return false;
    return true;
}

// Files asked for while the ring was not set up (the per-call path took them).
unsigned filesBeforeRing = 0;

}  // namespace

bool dosBatchReadsAvailable(unsigned files)
{
    if (std::getenv("ZAMORAX_NO_URING") != nullptr || faultsActive())
        return false;
    if (ringState == RingState::Unknown && filesBeforeRing + files < DosBatchSetUpLeast)
        return false;
    return ringReady();
}

bool dosBatchRead(int dirFd, DosBatchFile* files, unsigned count, long offset, unsigned length, uint64_t owner,
                  const char* const* next, unsigned nextCount)
{
    if (count > DosBatchFiles || length > DosBatchBytes || offset < 0 || nextCount > DosBatchFiles)
        return false;
    unsigned named = 0;
    for (unsigned i = 0; i < count; ++i)
        named += files[i].name != nullptr;
    if (!dosBatchReadsAvailable(named)) {
        if (ringState == RingState::Unknown)
            filesBeforeRing += named;
        for (unsigned i = 0; i < count; ++i)
            files[i].ok = false;
        return false;
    }
    bool mine = askedAhead(owner, dirFd, files, count);
    if (ahead.pending > 0 && !take(0, true, nullptr, 0))
        return false;
    ahead.owner = 0;
    // -1: not read (not a plain file as the statx saw it, or not asked).
    int readResult[DosBatchFiles];
    bool plain[DosBatchFiles];
    unsigned queued = 0;
    for (unsigned i = 0; i < count; ++i) {
        DosBatchFile& f = files[i];
        f.ok = false;
        readResult[i] = -1;
        struct statx own;
        const struct statx* sx = mine ? &aheadStats[i] : &own;
        plain[i] = f.name != nullptr &&
                   (mine ? ahead.result[i]
                         : statx(dirFd, f.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, StatxNeeded, &own)) == 0 &&
                   (sx->stx_mask & StatxNeeded) == StatxNeeded && S_ISREG(sx->stx_mode);
        if (!plain[i])
            continue;  // asked about the usual way
        f.mode = sx->stx_mode;
        f.mtime = sx->stx_mtime.tv_sec;
        f.size = static_cast<long long>(sx->stx_size);
        ++queued;
    }
    // The next batch's stats first, so that the workers start on them while
    // this batch's opens run.
    unsigned askedNow = 0;
    if (next != nullptr) {
        ahead.owner = owner;
        ahead.dirFd = dirFd;
        ahead.count = nextCount;
        for (unsigned i = 0; i < nextCount; ++i) {
            ahead.result[i] = -1;
            ahead.names[i] = next[i] != nullptr ? next[i] : "";
            if (next[i] == nullptr)
                continue;
            io_uring_sqe* sqe = io_uring_get_sqe(&ring);
            io_uring_prep_statx(sqe, dirFd, next[i], AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, StatxNeeded,
                                &aheadStats[i]);
            sqe->user_data = AheadTag | i;
            ++askedNow;
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!plain[i])
            continue;
        io_uring_sqe* sqe = io_uring_get_sqe(&ring);
        io_uring_prep_openat_direct(sqe, dirFd, files[i].name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0, i);
        tag(sqe, i, StepOpen, IOSQE_IO_LINK);
        sqe = io_uring_get_sqe(&ring);
        io_uring_prep_read(sqe, static_cast<int>(i), files[i].bytes, length, static_cast<uint64_t>(offset));
        sqe->flags |= IOSQE_FIXED_FILE;
        tag(sqe, i, StepRead, IOSQE_IO_HARDLINK);  // the slot is closed even when the read fails
        sqe = io_uring_get_sqe(&ring);
        io_uring_prep_close_direct(sqe, i);
        tag(sqe, i, StepClose, 0);
    }
    unsigned chains = queued * OpsPerFile;
    if (chains + askedNow == 0)
        return true;
    // Returns what the kernel took even when a signal cut the wait short.
    int submitted = io_uring_submit_and_wait(&ring, chains);
    // Requests the kernel did not take would go with the next submission:
    // a ring that failed so is torn down and not used again.
    if (submitted < 0 || static_cast<unsigned>(submitted) != chains + askedNow) {
        giveUp();
        return false;
    }
    ahead.pending = askedNow;
    if (!take(chains, false, readResult, count))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        if (readResult[i] >= 0) {
            files[i].ok = true;
            files[i].got = readResult[i];
        }
    }
    return true;
}
