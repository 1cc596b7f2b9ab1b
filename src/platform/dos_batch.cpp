// Batched reads: the state of some files of one directory and a few bytes
// of each, asked of the host in one io_uring submission. Per file, a statx
// of its name (links not followed) and a linked open (read-only,
// non-blocking, never through a link) into a direct slot, read and close.
// Used only where the per-call path would do the same and count nothing:
// with fault injection or its log active, or ZAMORAX_NO_URING set, or
// without io_uring (old kernel, a filter refusing it), there is none.
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_internal.h"

namespace {

constexpr unsigned OpsPerFile = 4;  // statx, open, read, close

enum class RingState { Unknown, Ready, Unavailable };
RingState ringState = RingState::Unknown;
io_uring ring;

bool ringReady()
{
    if (ringState == RingState::Unknown) {
        ringState = RingState::Unavailable;
        if (io_uring_queue_init(DosBatchFiles * OpsPerFile, &ring, 0) == 0) {
            if (io_uring_register_files_sparse(&ring, DosBatchFiles) == 0)
                ringState = RingState::Ready;
            else
                io_uring_queue_exit(&ring);
        }
    }
    return ringState == RingState::Ready;
}

// user_data of a completion: the file's index times OpsPerFile plus the step.
enum Step : unsigned { StepStat, StepOpen, StepRead, StepClose };

// The kernel writes these until the last completion is taken.
struct statx stats[DosBatchFiles];

// linkFlag: IOSQE_IO_LINK (the next runs only after this succeeded),
// IOSQE_IO_HARDLINK (after this whatever its result), or 0.
void tag(io_uring_sqe* sqe, unsigned index, Step step, unsigned linkFlag)
{
    sqe->user_data = static_cast<uint64_t>(index) * OpsPerFile + step;
    sqe->flags |= static_cast<uint8_t>(linkFlag);
}

// Every completion of the submission is taken before the buffers are used
// again; a signal only interrupts the wait.
bool takeCompletion(io_uring_cqe** cqe)
{
    for (;;) {
        int r = io_uring_wait_cqe(&ring, cqe);
        if (r == 0)
            return true;
        if (r != -EINTR && r != -EAGAIN)
            return false;
    }
}

}  // namespace

bool dosBatchReadsAvailable()
{
    if (std::getenv("ZAMORAX_NO_URING") != nullptr || faultsActive())
        return false;
    return ringReady();
}

bool dosBatchRead(int dirFd, DosBatchFile* files, unsigned count, long offset, unsigned length)
{
    if (count > DosBatchFiles || length > DosBatchBytes || offset < 0 || !dosBatchReadsAvailable())
        return false;
    int statResult[DosBatchFiles];
    int readResult[DosBatchFiles];
    unsigned queued = 0;
    for (unsigned i = 0; i < count; ++i) {
        files[i].ok = false;
        statResult[i] = readResult[i] = -1;
        if (files[i].name == nullptr)
            continue;
        ++queued;
        io_uring_sqe* sqe = io_uring_get_sqe(&ring);
        io_uring_prep_statx(sqe, dirFd, files[i].name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                            STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE, &stats[i]);
        tag(sqe, i, StepStat, 0);
        sqe = io_uring_get_sqe(&ring);
        io_uring_prep_openat_direct(sqe, dirFd, files[i].name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY,
                                    0, i);
        tag(sqe, i, StepOpen, IOSQE_IO_LINK);
        sqe = io_uring_get_sqe(&ring);
        io_uring_prep_read(sqe, static_cast<int>(i), files[i].bytes, length, static_cast<uint64_t>(offset));
        sqe->flags |= IOSQE_FIXED_FILE;
        tag(sqe, i, StepRead, IOSQE_IO_HARDLINK);  // the slot is closed even when the read fails
        sqe = io_uring_get_sqe(&ring);
        io_uring_prep_close_direct(sqe, i);
        tag(sqe, i, StepClose, 0);
    }
    unsigned expected = queued * OpsPerFile;
    if (expected == 0)
        return true;
    // Returns what the kernel took even when a signal cut the wait short.
    int submitted = io_uring_submit_and_wait(&ring, expected);
    // Requests the kernel did not take would go with the next submission:
    // a ring that failed so is torn down and not used again.
    if (submitted < 0 || static_cast<unsigned>(submitted) != expected) {
        io_uring_queue_exit(&ring);
        ringState = RingState::Unavailable;
        return false;
    }
    for (unsigned seen = 0; seen < expected; ++seen) {
        io_uring_cqe* cqe;
        if (!takeCompletion(&cqe)) {
            // Requests may still be running: the ring is torn down (which
            // waits for them) before anything of the batch is used again.
            io_uring_queue_exit(&ring);
            ringState = RingState::Unavailable;
            return false;
        }
        unsigned index = static_cast<unsigned>(cqe->user_data / OpsPerFile);
        unsigned step = static_cast<unsigned>(cqe->user_data % OpsPerFile);
        if (index < count && step == StepStat)
            statResult[index] = cqe->res;
        else if (index < count && step == StepRead)
            readResult[index] = cqe->res;
        io_uring_cqe_seen(&ring, cqe);
    }
    for (unsigned i = 0; i < count; ++i) {
        const struct statx& sx = stats[i];
        constexpr unsigned Needed = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE;
        if (statResult[i] != 0 || readResult[i] < 0 || (sx.stx_mask & Needed) != Needed || !S_ISREG(sx.stx_mode))
            continue;
        DosBatchFile& f = files[i];
        f.ok = true;
        f.mode = sx.stx_mode;
        f.mtime = sx.stx_mtime.tv_sec;
        f.size = static_cast<long long>(sx.stx_size);
        f.got = readResult[i];
    }
    return true;
}
