// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing a tree up to date in the title index: every folder below it is
// walked (folders reached through a symbolic link are not entered, as
// --list -r does not), every document and archive is looked at (its state:
// device, inode, size, modification and change times) and only those whose
// state differs from what the index keeps are read; what vanished is
// dropped, a folder moved is a new folder read again. Folders are looked
// at and files read by the caller's runner (several at once with threads),
// the index written on the calling thread in transactions of many titles.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "index/store.h"
#include "platform/sys/host_path.h"  // splitHostPath, joinHostPath, used with these

// How an update runs its work: start hands over work(i) for every i below
// count (to other threads, or run at once or later); done tells whether
// all of them returned, wait returns once they have. A runner may leave
// calls out once the listener asks to stop.
class UpdateRunner {
public:
    using Ticket = std::shared_ptr<void>;
    virtual ~UpdateRunner() = default;
    virtual Ticket start(size_t count, std::function<void(size_t)> work) = 0;
    virtual bool done(const Ticket& ticket) = 0;
    virtual void wait(const Ticket& ticket) = 0;
    // Folders the walk may look at and read ahead of the one it writes.
    virtual size_t foldersAhead() const { return 64; }
};

// Runs each call in start, on the calling thread.
class RunAtOnce final : public UpdateRunner {
public:
    Ticket start(size_t count, std::function<void(size_t)> work) override;
    bool done(const Ticket&) override { return true; }
    void wait(const Ticket&) override {}
    // Each folder read as it is written: on one thread reading ahead gains
    // nothing, and the listener hears of every folder as soon as it is done.
    size_t foldersAhead() const override { return 1; }
};

struct UpdateCounts {
    int64_t files = 0;      // documents and archives looked at
    int64_t archives = 0;   // of them archives
    int64_t read = 0;       // read (new or changed)
    int64_t unchanged = 0;  // as the index kept them
    int64_t gone = 0;       // dropped: vanished, or no longer readable
    int64_t titles = 0;     // titles written
    int64_t problems = 0;   // files or folders that could not be read
};

// What an update tells as it goes, on the calling thread.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    // A file or folder (host path; member: of an archive, or empty) that
    // could not be read wholly, and why.
    virtual void problem(const std::string& path, const std::string& member, const std::string& reason) = 0;
    // After each folder: the counts so far and the folder done.
    virtual void progress(const UpdateCounts& counts, const std::string& folder) = 0;
    // True to end the update after the folder being written (what is
    // written stays; nothing of the rest is dropped).
    virtual bool stop() { return false; }
};

// Brings the tree at root (an absolute host path of a folder, without a
// trailing '/' unless it is "/") up to date; with newFoldersOnly, only the
// folders the index does not hold yet are read (in those it holds only the
// folders are looked for). False on an error of the index (index.error());
// files that cannot be read are told and counted.
bool updateTree(TitleIndex& index, const std::string& root, UpdateRunner& runner, UpdateListener& listener,
                UpdateCounts& counts, bool newFoldersOnly = false);

// Drops path (an absolute host path: a folder with all below it, or one
// file) from the index: 1 dropped, 0 it held nothing there, -1 an error.
int forgetPath(TitleIndex& index, const std::string& path);

// Reads the file at path (absolute) again and puts what it holds in the
// index, or drops it when it is gone or cannot be read, when its folder is
// indexed: 1 written, 0 its folder is not indexed, -1 an error.
int refreshFile(TitleIndex& index, const std::string& path);

