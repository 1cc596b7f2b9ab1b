// SPDX-License-Identifier: GPL-3.0-or-later
// A file made beside the file it is to become, written through fd() and put
// in that file's place by commit() once it is whole: until then, and when
// commit fails, a file already of that name stays as it was. Not committed
// (an error, an early return, an exception), it is removed when the object
// goes; with removeTempFilesOnSignals, also when the process is ended by a
// signal. C and POSIX only.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/sys/unique_fd.h"

class TempFile {
public:
    // How commit makes the file last. Durable: the data reaches the disk
    // before the file takes its name and the folder is flushed after it, so
    // that a crash leaves the old file or the new one, whole. Lazy: both are
    // left to the kernel.
    enum class Sync { Durable, Lazy };
    // What commit did: Done, or where it stopped (errno set): the data could
    // not be flushed to the disk (Durable only), or the file could not be
    // closed or take its name.
    enum class Commit { Done, NotFlushed, NotPlaced };

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Unless committed: the file closed and its temporary name removed
    // (errno kept).
    ~TempFile();

    // Each of these makes the file, on an object that holds none yet; false
    // with errno set when it cannot be made. A temporary name is prefix and
    // six random letters and digits, the file made new (never through a
    // link) with mode 0600, for the caller to set the mode it is to have.
    //
    // In the folder of path (opened here and held while this object lives),
    // to become path.
    bool createBeside(const std::string& path, const char* prefix);
    // In the folder dirFd (kept open by the caller while this object lives),
    // to become name there.
    bool createIn(int dirFd, const std::string& name, const char* prefix);
    // As createIn, for a name that does not exist: where the file system
    // has unnamed files and /proc is there to link one, the file has no name
    // at all until commit links it under name (it is made with mode, less
    // the umask), so that nothing of it is left even after a kill; elsewhere
    // it has a temporary name as with createIn. Its commit never replaces a
    // file that took the name meanwhile (EEXIST).
    bool createUnnamedIn(int dirFd, const std::string& name, mode_t mode, const char* prefix);

    // The file's descriptor, open for reading and writing until commit; -1
    // when no file was made.
    int fd() const { return fd_.get(); }
    // Whether the file was made with no name (createUnnamedIn).
    bool unnamed() const { return unnamed_; }

    // Closes the file and gives it its name in place of a file of that name
    // (on the one file system, in one step), flushed first as sync says.
    // Anything but Done leaves nothing of the file under any name (once this
    // object goes) and a file that had the name as it was.
    Commit commit(Sync sync);

private:
    bool makeNamed(const char* prefix);

    UniqueFd folder_;   // the folder, when opened here
    int dir_ = -1;      // the folder, whoever owns it
    UniqueFd fd_;
    std::string name_;  // the name the file is to have
    std::string temp_;  // its temporary name; empty when it has none (any more)
    int pending_ = -1;  // its place among those a signal removes, or -1
    bool unnamed_ = false;
};

// From this call on, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ,
// SIGABRT, SIGBUS and SIGSEGV remove the temporary files not yet committed
// (up to 8 at a time), then end the process as the signal would have; one
// that is ignored when this is called stays ignored. For a program with no
// handlers of its own for them.
void removeTempFilesOnSignals();
