// SPDX-License-Identifier: GPL-3.0-or-later
// A descriptor stays open while one owner holds it and is closed once, when
// the last owner lets it go: at its end, on a reset or an assignment; never
// by an owner it was moved out of or released from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/sys/unique_fd.h"

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }
int openNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItOwnsWhenItGoes)
{
    int fd = openNull();
    {
        UniqueFd owner(fd);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), fd);
        EXPECT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd));
}

TEST(UniqueFd, AMovedDescriptorIsClosedByItsLastOwnerOnly)
{
    int fd = openNull();
    UniqueFd last;
    {
        UniqueFd first(fd);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), fd);
        last = std::move(second);
        EXPECT_EQ(second.get(), -1);
    }
    EXPECT_TRUE(isOpen(fd));
    EXPECT_EQ(last.get(), fd);
    // An owner given another descriptor closes the one it had.
    int other = openNull();
    last = UniqueFd(other);
    EXPECT_FALSE(isOpen(fd));
    EXPECT_TRUE(isOpen(other));
    last.reset(last.get());
    EXPECT_TRUE(isOpen(other));
    last.reset();
    EXPECT_FALSE(isOpen(other));
}

TEST(UniqueFd, AReleasedDescriptorStaysOpen)
{
    int fd = openNull();
    {
        UniqueFd owner(fd);
        EXPECT_EQ(owner.release(), fd);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(isOpen(fd));
    close(fd);
}

TEST(UniqueFd, CloseReportsWhatCloseSaysAndTheEndKeepsErrno)
{
    UniqueFd owner(openNull());
    int fd = owner.get();
    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(isOpen(fd));
    EXPECT_FALSE(owner.close());
    EXPECT_EQ(errno, EBADF);
    // A close that fails at the owner's end (here: the descriptor closed
    // behind its back) leaves the error a caller is about to report.
    {
        UniqueFd gone(openNull());
        close(gone.get());
        errno = ENOSPC;
    }
    EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
