// Batched reads: the state of some files of one directory and a few bytes
// of each. Per file, a statx of its name (links not followed) as a system
// call, and for a plain file a linked open (read-only, non-blocking, never
// through a link) into a direct slot, read and close, all of them asked of
// the host in one io_uring submission. (io_uring would hand every statx to
// its worker threads, whose wake-ups cost more than the call itself.)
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

constexpr unsigned OpsPerFile = 3;  // open, read, close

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
enum Step : unsigned { StepOpen, StepRead, StepClose };

constexpr unsigned StatxNeeded = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE;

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

bool dosBatchReadsAvailable(unsigned files)
{
    if (std::getenv("ZAMORAX_NO_URING") != nullptr || faultsActive())
        return false;
    if (ringState == RingState::Unknown && files < DosBatchSetUpLeast)
        return false;
    return ringReady();
}

bool dosBatchRead(int dirFd, DosBatchFile* files, unsigned count, long offset, unsigned length)
{
    if (count > DosBatchFiles || length > DosBatchBytes || offset < 0 || !dosBatchReadsAvailable(count))
        return false;
    // -1: not read (not a plain file as the statx saw it, or not asked).
    int readResult[DosBatchFiles];
    unsigned queued = 0;
    for (unsigned i = 0; i < count; ++i) {
        DosBatchFile& f = files[i];
        f.ok = false;
        readResult[i] = -1;
        struct statx sx;
        if (f.name == nullptr ||
            statx(dirFd, f.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, StatxNeeded, &sx) != 0 ||
            (sx.stx_mask & StatxNeeded) != StatxNeeded || !S_ISREG(sx.stx_mode))
            continue;  // asked about the usual way
        f.mode = sx.stx_mode;
        f.mtime = sx.stx_mtime.tv_sec;
        f.size = static_cast<long long>(sx.stx_size);
        ++queued;
        io_uring_sqe* sqe = io_uring_get_sqe(&ring);
        io_uring_prep_openat_direct(sqe, dirFd, f.name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0, i);
        tag(sqe, i, StepOpen, IOSQE_IO_LINK);
        sqe = io_uring_get_sqe(&ring);
        io_uring_prep_read(sqe, static_cast<int>(i), f.bytes, length, static_cast<uint64_t>(offset));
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
        if (index < count && step == StepRead)
            readResult[index] = cqe->res;
        io_uring_cqe_seen(&ring, cqe);
    }
    for (unsigned i = 0; i < count; ++i) {
        if (readResult[i] >= 0) {
            files[i].ok = true;
            files[i].got = readResult[i];
        }
    }
    return true;
}
