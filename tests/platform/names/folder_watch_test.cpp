// SPDX-License-Identifier: GPL-3.0-or-later
// Watches of folders: every entry made, removed or renamed is reported for
// the folder's watch alone, until the watch is stopped.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/dos/dos_testing.h"
#include "platform/names/folder_watch.h"

namespace {

// Checks that a watched folder reports changes to its entries, and only until the watch is
// stopped. Each case builds a fresh tree, watches two folders, makes one change and looks for the
// watch's number in the list from dosChangedFolders. A second test turns watching off and on
// again.
bool reported(int watch)
{
    std::vector<int> changed = dosChangedFolders();
    return std::find(changed.begin(), changed.end(), watch) != changed.end();
}

TEST(FolderWatch, EveryChangeOfAFoldersEntriesIsReportedForItsWatch)
{
    struct Change {
        const char* what;
        void (*make)(const TempTree& t);
    };
    // The last case changes no entry inside d: the folder itself gets a new name, and its own
    // watch must still tell.
    const std::vector<Change> changes = {
        {"a file made", [](const TempTree& t) { t.file("d/new"); }},
        {"a folder made", [](const TempTree& t) { t.dir("d/sub"); }},
        {"a name renamed", [](const TempTree& t) { rename(t.path("d/old").c_str(), t.path("d/renamed").c_str()); }},
        {"a name moved out", [](const TempTree& t) { rename(t.path("d/old").c_str(), t.path("other/old").c_str()); }},
        {"a name moved in", [](const TempTree& t) { rename(t.path("other/in").c_str(), t.path("d/in").c_str()); }},
        {"a name removed", [](const TempTree& t) { unlink(t.path("d/old").c_str()); }},
        {"the folder itself renamed", [](const TempTree& t) { rename(t.path("d").c_str(), t.path("moved").c_str()); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, since a change may rename or remove d/old, or d itself.
        TempTree tree;
        tree.dir("d");
        tree.dir("other");
        tree.file("d/old");
        tree.file("other/in");
        int watch = dosWatchFolder(tree.path("d"));
        int otherWatch = dosWatchFolder(tree.path("other"));
        ASSERT_GE(watch, 0);  // /tmp lies on a local file system
        EXPECT_FALSE(reported(watch));
        tree.file("d/old", "written");  // what a file holds is no change of the folder's
        EXPECT_FALSE(reported(watch));
        c.make(tree);
        std::vector<int> changed = dosChangedFolders();
        EXPECT_NE(std::find(changed.begin(), changed.end(), watch), changed.end());
        dosUnwatchFolder(watch);
        dosUnwatchFolder(otherWatch);
        // Takes whatever is still reported from before the stop, so the check below looks only at
        // the file made after it.
        dosChangedFolders();
        tree.file("other/after");
        EXPECT_FALSE(reported(otherWatch));  // stopped
    }
}

TEST(FolderWatch, NothingIsWatchedWhenWatchesAreNotAllowed)
{
    TempTree tree;
    // This setting outlives the test, so it is turned on again below; while it is off, the answer
    // is -1 in place of a watch number.
    dosWatchFolders(false);
    EXPECT_EQ(dosWatchFolder(tree.root), -1);
    dosWatchFolders(true);
    int watch = dosWatchFolder(tree.root);
    EXPECT_GE(watch, 0);
    dosUnwatchFolder(watch);
}

}  // namespace
