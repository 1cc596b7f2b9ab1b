// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sys/temp_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/sys/host_path.h"

namespace {

// The temporary files a signal removes. A place is free (-1), being filled
// (-2) or holds a file (its folder's descriptor); the handler reads only
// places that hold one.
struct PendingTemp {
    std::atomic<int> dir{-1};
    char name[64];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the places");
constexpr int PendingPlaces = 8;
PendingTemp pendingTemps[PendingPlaces];
std::atomic<bool> watchingSignals{false};
// Those that end the process by default, from a user (INT, TERM, HUP,
// QUIT), a reader gone (PIPE), a limit (XFSZ: the file size limit) or a
// fault (ABRT: an uncaught exception, BUS, SEGV).
constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGABRT, SIGBUS, SIGSEGV};

void removePendingTemps(int sig)
{
    for (PendingTemp& p : pendingTemps) {
        int dir = p.dir.load();
        if (dir >= 0)
            unlinkat(dir, p.name, 0);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// The place taken for name in dir, or -1 when none is free (or the name
// does not fit): that file is then removed only by its owner.
int addPending(int dir, const std::string& name)
{
    if (name.size() >= sizeof pendingTemps[0].name)
        return -1;
    for (int i = 0; i < PendingPlaces; ++i) {
        int expected = -1;
        if (pendingTemps[i].dir.compare_exchange_strong(expected, -2)) {
            std::memcpy(pendingTemps[i].name, name.c_str(), name.size() + 1);
            pendingTemps[i].dir.store(dir);
            return i;
        }
    }
    return -1;
}

void dropPending(int& place)
{
    if (place >= 0)
        pendingTemps[place].dir.store(-1);
    place = -1;
}

// prefix and six letters and digits, new at each call (on any thread).
std::string randomName(const char* prefix)
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint32_t> seed{static_cast<uint32_t>(getpid()) * 2654435761u ^
                                      static_cast<uint32_t>(time(nullptr))};
    std::string name;
    uint32_t from = seed.load();
    uint32_t next;
    do {
        name = prefix;
        next = from;
        for (int i = 0; i < 6; ++i) {
            next = next * 1103515245u + 12345u;
            name += chars[(next >> 16) % (sizeof chars - 1)];
        }
    } while (!seed.compare_exchange_weak(from, next));
    return name;
}

}  // namespace

TempFile::~TempFile()
{
    int saved = errno;
    fd_.reset();
    if (!temp_.empty())
        unlinkat(dir_, temp_.c_str(), 0);
    dropPending(pending_);
    errno = saved;
}

bool TempFile::createBeside(const std::string& path, const char* prefix)
{
    std::string folder;
    std::string name;
    splitHostPath(path, folder, name);
    folder_.reset(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_)
        return false;
    return createIn(folder_.get(), name, prefix);
}

bool TempFile::createIn(int dirFd, const std::string& name, const char* prefix)
{
    dir_ = dirFd;
    name_ = name;
    return makeNamed(prefix);
}

bool TempFile::createUnnamedIn(int dirFd, const std::string& name, mode_t mode, const char* prefix)
{
    // Linking an unnamed file goes through /proc (absent in some chroots).
    static const bool canLink = access("/proc/self/fd", X_OK) == 0;
    dir_ = dirFd;
    name_ = name;
    if (canLink) {
        fd_.reset(openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        unnamed_ = static_cast<bool>(fd_);
        if (unnamed_)
            return true;
    }
    return makeNamed(prefix);
}

bool TempFile::makeNamed(const char* prefix)
{
    // No signal between making the file and noting it, so that the handler
    // knows every file there is to remove.
    const bool watched = watchingSignals.load();
    sigset_t before;
    if (watched) {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : FatalSignals)
            sigaddset(&block, sig);
        pthread_sigmask(SIG_BLOCK, &block, &before);
    }
    for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
        std::string temp = randomName(prefix);
        fd_.reset(openat(dir_, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd_) {
            temp_ = std::move(temp);
            if (watched)
                pending_ = addPending(dir_, temp_);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (watched) {
        int err = errno;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = err;
    }
    return static_cast<bool>(fd_);
}

TempFile::Commit TempFile::commit(Sync sync)
{
    if (!fd_) {
        errno = EBADF;
        return Commit::NotPlaced;
    }
    if (sync == Sync::Durable && fsync(fd_.get()) != 0)
        return Commit::NotFlushed;
    if (unnamed_) {
        std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        if (linkat(AT_FDCWD, self.c_str(), dir_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return Commit::NotPlaced;
        if (!fd_.close()) {
            int err = errno;
            unlinkat(dir_, name_.c_str(), 0);
            errno = err;
            return Commit::NotPlaced;
        }
    } else {
        if (!fd_.close() || renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0)
            return Commit::NotPlaced;
        temp_.clear();
        dropPending(pending_);
    }
    if (sync == Sync::Durable)
        fsync(dir_);
    return Commit::Done;
}

void removeTempFilesOnSignals()
{
    struct sigaction sa {};
    sa.sa_handler = removePendingTemps;
    sigemptyset(&sa.sa_mask);
    // A signal ignored from the start (nohup's SIGHUP, a pipe's SIGPIPE
    // under a shell that ignores it) stays ignored.
    for (int sig : FatalSignals) {
        struct sigaction was {};
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
    watchingSignals.store(true);
}
