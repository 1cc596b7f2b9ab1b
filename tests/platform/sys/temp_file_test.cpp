// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary file: under its final name with all it was given once
// committed, the file it replaces untouched and nothing of it left when not
// committed (an early return, an exception, a commit that fails, a signal).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sys/temp_file.h"
#include "platform/sys/unique_fd.h"

namespace {

// A folder of the test's own, removed afterwards, held open as dir.
struct Folder {
    std::string path;
    // createIn and createUnnamedIn work through this descriptor, which stays open even when a test
    // removes the folder by its path.
    UniqueFd dir;
    Folder()
    {
        char tmpl[] = "/tmp/zamsys-XXXXXX";
        path = mkdtemp(tmpl);
        dir.reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ~Folder()
    {
        // With an error code given, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename().string());
        // A directory is listed in no particular order; sorting lets the result be compared with a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void put(const std::string& name, const std::string& content) const
    {
        std::ofstream(path + "/" + name, std::ios::binary) << content;
    }
};

// The three ways a file is made, each to become DOC.
enum class Made { Beside, In, Unnamed };
// Indexed by the value of Made, so the order here must follow the enum's.
const char* const MadeNames[] = {"beside", "in", "unnamed"};

// Beside finds the folder by path, while the other two get the open folder and a bare name. All
// three are to end up as DOC, with .zt beginning any temporary name.
bool make(TempFile& temp, Made how, const Folder& f)
{
    switch (how) {
        case Made::Beside: return temp.createBeside(f.path + "/DOC", ".zt");
        case Made::In: return temp.createIn(f.dir.get(), "DOC", ".zt");
        case Made::Unnamed: return temp.createUnnamedIn(f.dir.get(), "DOC", 0644, ".zt");
    }
    return false;
}

// The content must go out in a single write: a short count fails just as -1 does.
bool put(const TempFile& temp, const std::string& content)
{
    return write(temp.fd(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
}

// Named files replace the file there; an unnamed one is only for a new name.
struct Start {
    Made how;
    bool replaces;
};
const Start Starts[] = {{Made::Beside, false}, {Made::Beside, true}, {Made::In, false},
                        {Made::In, true},      {Made::Unnamed, false}};

std::string where(const Start& s)
{
    return std::string(MadeNames[int(s.how)]) + (s.replaces ? ", replacing" : ", new");
}

TEST(TempFile, CommittedItHasItsNameAndAllItWasGivenElseNothingOfItIsLeft)
{
    // Dropped means that temp goes out of scope with no commit; the other two commit with the Sync
    // of the same name. With the five starts this makes 15 runs.
    enum class End { Dropped, Durable, Lazy };
    for (End end : {End::Dropped, End::Durable, End::Lazy})
        for (const Start& s : Starts) {
            SCOPED_TRACE(where(s) + (end == End::Dropped ? ", dropped" : end == End::Durable ? ", durable" : ", lazy"));
            Folder f;
            // Longer than the new text, so an overwrite in place that did not cut the file would
            // leave a visible tail.
            const std::string old = "an older and longer text";
            if (s.replaces)
                f.put("DOC", old);
            {
                // The block ends the life of temp before the folder is checked; for a dropped
                // file, that is the moment it has to disappear.
                TempFile temp;
                ASSERT_TRUE(make(temp, s.how, f));
                ASSERT_TRUE(put(temp, "new "));
                ASSERT_TRUE(put(temp, "text"));
                if (end == End::Dropped) {
                    // A named one is there under its temporary name, the old file as it was.
                    std::vector<std::string> names = f.names();
                    // A named file counts 1 and an old DOC 1 more: two when replacing, one when
                    // new, none for an unnamed file.
                    EXPECT_EQ(names.size(), size_t(s.how == Made::Unnamed ? 0 : 1) + s.replaces);
                    for (const std::string& n : names)
                        EXPECT_TRUE(n == "DOC" || n.rfind(".zt", 0) == 0) << n;
                } else {
                    EXPECT_EQ(temp.commit(end == End::Durable ? TempFile::Sync::Durable : TempFile::Sync::Lazy),
                              TempFile::Commit::Done);
                    EXPECT_EQ(temp.fd(), -1);
                }
            }
            bool committed = end != End::Dropped;
            // The condition groups as (committed || s.replaces), so the folder is empty only when
            // the file was dropped and no DOC was there before.
            EXPECT_EQ(f.names(), committed || s.replaces ? std::vector<std::string>{"DOC"} : std::vector<std::string>{});
            if (committed || s.replaces) {
                EXPECT_EQ(f.read("DOC"), committed ? "new text" : old);
            }
        }
}

TEST(TempFile, AnEarlyReturnOrAnExceptionLeavesNothing)
{
    struct Leave {
        const char* name;
        void (*run)(const Folder&);
    };
    const Leave leaves[] = {
        {"early return",
         [](const Folder& f) {
             // A successful write is what leads to the return, so temp is destroyed uncommitted
             // with half its text already in the file.
             TempFile temp;
             if (!temp.createBeside(f.path + "/DOC", ".zt") || put(temp, "half"))
                 return;
             (void)temp.commit(TempFile::Sync::Lazy);
         }},
        {"exception",
         [](const Folder& f) {
             // Here the exception unwinds through temp, and its destructor has to remove the file
             // on the way.
             TempFile temp;
             if (temp.createIn(f.dir.get(), "DOC", ".zt") && put(temp, "half"))
                 throw std::runtime_error("write failed");
             (void)temp.commit(TempFile::Sync::Lazy);
         }},
    };
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.name);
        Folder f;
        f.put("DOC", "old");
        try {
            l.run(f);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(f.names(), std::vector<std::string>{"DOC"});
        EXPECT_EQ(f.read("DOC"), "old");
    }
}

TEST(TempFile, ACommitThatFailsSaysWhyAndLeavesNothing)
{
    struct Case {
        const char* name;
        Made how;
        void (*meanwhile)(const Folder&);  // after the file is made
        int error;
        std::vector<std::string> left;
    };
    // DOC/IN does not show in left, since names() lists only the top level. The errors follow from
    // the placing: a file cannot replace a folder, an unnamed file may not replace anything, and
    // nothing can be placed in a removed folder.
    const Case cases[] = {
        {"a folder took the name", Made::In,
         [](const Folder& f) {
             std::filesystem::create_directory(f.path + "/DOC");
             f.put("DOC/IN", "");
         },
         EISDIR, {"DOC"}},
        {"a file took the name of a new one", Made::Unnamed, [](const Folder& f) { f.put("DOC", "theirs"); }, EEXIST,
         {"DOC"}},
        {"the folder was removed", Made::Unnamed, [](const Folder& f) { rmdir(f.path.c_str()); }, ENOENT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        {
            TempFile temp;
            ASSERT_TRUE(make(temp, c.how, f));
            // The last case depends on this: rmdir removes only an empty folder, and a file with a
            // temporary name would keep it from being empty.
            ASSERT_EQ(temp.unnamed(), c.how == Made::Unnamed);
            ASSERT_TRUE(put(temp, "new"));
            c.meanwhile(f);
            EXPECT_EQ(temp.commit(TempFile::Sync::Durable), TempFile::Commit::NotPlaced);
            // errno is looked at right after commit, before the checks on the folder make calls
            // that could change it.
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
        }
        std::error_code ec;
        // In the last case the folder is gone, and listing it would throw.
        if (std::filesystem::exists(f.path, ec)) {
            EXPECT_EQ(f.names(), c.left);
        }
        if (c.error == EEXIST) {
            EXPECT_EQ(f.read("DOC"), "theirs");
        }
    }
}

TEST(TempFile, AFileThatCannotBeMadeSaysWhy)
{
    Folder f;
    TempFile temp;
    EXPECT_FALSE(temp.createBeside(f.path + "/none/DOC", ".zt"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(temp.fd(), -1);
    // A commit with no file made must report failure too, and not pass for done.
    EXPECT_EQ(temp.commit(TempFile::Sync::Lazy), TempFile::Commit::NotPlaced);
    EXPECT_EQ(f.names(), std::vector<std::string>{});
}

// Each signal that ends a process removes the files not committed, then
// ends it as that signal; one ignored from the start stays ignored.
TEST(TempFile, ASignalRemovesTheFilesNotCommittedAndEndsTheProcess)
{
    const struct { int sig; bool ignored; } cases[] = {
        {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGPIPE, false}, {SIGXFSZ, false},
        {SIGABRT, false}, {SIGHUP, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.sig) + std::string(c.ignored ? ", ignored" : ""));
        Folder f;
        // Each case needs a process of its own: the signal is meant to end it, and the signal
        // settings must not reach the next case.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Has to come before removeTempFilesOnSignals, because the case is about a signal
            // already ignored when that is called.
            if (c.ignored)
                signal(c.sig, SIG_IGN);
            removeTempFilesOnSignals();
            int code = 1;
            {
                // kept is committed before the signal and must survive it. first and second are
                // both still pending for the same DOC, so removing just one of them would show.
                TempFile kept;
                TempFile first;
                TempFile second;
                bool ready = kept.createBeside(f.path + "/KEPT", ".zt") && put(kept, "kept") &&
                             kept.commit(TempFile::Sync::Lazy) == TempFile::Commit::Done &&
                             first.createBeside(f.path + "/DOC", ".zt") && second.createIn(f.dir.get(), "DOC", ".zt") &&
                             put(first, "first") && put(second, "second");
                if (ready)
                    raise(c.sig);
                // Exit code 1 means the files could not be prepared, 2 that raise came back, which
                // is right only for the ignored signal.
                code = ready ? 2 : 1;
            }
            _exit(code);   // (the files went with their owners)
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.ignored) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 2);
        } else {
            // The child must die of the signal itself; an ordinary exit after cleaning up would
            // fail here.
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.sig);
        }
        EXPECT_EQ(f.names(), std::vector<std::string>{"KEPT"});
        EXPECT_EQ(f.read("KEPT"), "kept");
    }
}

}  // namespace
