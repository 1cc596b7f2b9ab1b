// SPDX-License-Identifier: GPL-3.0-or-later
// Watches of folders, for kept listings whose folder changed so lately that
// its times cannot show the next change (it may fall in the same clock
// tick): a watch set before the folder is read reports every entry made,
// removed or renamed after, so the listing holds until one is reported.
// Only on file systems whose every change goes through this machine's
// kernel; a network share's changes made elsewhere are never reported.
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <set>

#include "platform/names/folder_watch.h"

namespace {

int inotifyFd = -2;  // -2 not set up yet, -1 not available
std::set<int> watches;  // set and not yet reported stopped
bool watchesAllowed = true;

constexpr uint32_t EntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR;

bool localFileSystem(const std::string& hostDir)
{
    struct statfs fs;
    if (statfs(hostDir.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

int dosWatchFolder(const std::string& hostDir)
{
    if (!watchesAllowed || !localFileSystem(hostDir))
        return -1;
    if (inotifyFd == -2)
        inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0)
        return -1;
    // (A folder watched already keeps its watch and number.)
    int watch = inotify_add_watch(inotifyFd, hostDir.c_str(), EntryChanges);
    if (watch >= 0)
        watches.insert(watch);
    return watch;
}

void dosUnwatchFolder(int watch)
{
    if (watch >= 0 && inotifyFd >= 0)
        inotify_rm_watch(inotifyFd, watch);  // reported as stopped, and forgotten then
}

std::vector<int> dosChangedFolders()
{
    std::vector<int> changed;
    if (watches.empty())
        return changed;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(inotifyFd, buf, sizeof buf);
        if (n <= 0)
            break;  // EAGAIN: nothing more reported
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW)
                changed.push_back(-1);  // changes were lost: every watched folder
            else if (e->mask & IN_IGNORED)
                watches.erase(e->wd);  // stopped, or the folder is gone (reported before)
            else
                changed.push_back(e->wd);
        }
    }
    return changed;
}

void dosWatchFolders(bool allowed)
{
    watchesAllowed = allowed;
}
