// SPDX-License-Identifier: GPL-3.0-or-later
// The title index database: one SQLite file (in WAL mode once its first
// update has written it) of folders and files. A folder's row holds its
// host path and, in one blob, the name, id and state of each of its
// documents and archives as they were read
// (device, inode, size, modification and change times in nanoseconds):
// what an update compares, in one look a folder. A file's row holds its
// folder and one blob of its name and state again (what a search looks at,
// in one look a result) and its titles (one for a document, one a
// document member for an archive). The posting lists of the files (postings.h) lie
// by segment. A file that changes is a new row with a new id; ids are never
// given out again, so a list may still name a file that is gone, never
// another one.
//
// Every write happens inside a transaction of the caller's (beginWrite to
// commitWrite); what a transaction writes is all there or none of it
// after a crash. The first error of a call is kept (error(), errorText())
// and every further call fails until clearError.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "index/postings.h"
#include "index/titleread.h"

struct sqlite3;
struct sqlite3_stmt;

// The state of a file as the index keeps it.
struct FileState {
    int64_t dev = 0;
    int64_t ino = 0;
    int64_t size = 0;
    int64_t mtime = 0;  // nanoseconds since the epoch
    int64_t ctime = 0;  // nanoseconds: changes with every write, also one that sets the time back
    bool operator==(const FileState&) const = default;
};
FileState fileStateOf(const struct stat& st);

enum class IndexError {
    None,
    NoIndex,   // the file is not there (and was not to be made)
    NotOurs,   // a database of something else
    Damaged,   // the file fails the integrity check, or holds what the index never writes
    Full,      // the disk (or quota) is full
    ReadOnly,  // the file or its folder cannot be written
    Busy,      // another process held the index longer than the wait
    Failed,    // any other failure (errorText says which)
};

struct StoredFile {
    int64_t id = 0;
    int64_t folder = 0;
    std::string name;
    FileState state;
};

// A file's titles as the index keeps them, and its terms (fold.h), sorted
// and each once; made on any thread.
struct EncodedTitles {
    std::string blob;
    std::vector<uint32_t> terms;
    size_t count = 0;
};
void encodeTitles(const std::vector<TitleRecord>& titles, EncodedTitles& out);
// The titles of a blob; false when it is not one encodeTitles makes.
bool decodeTitles(const unsigned char* blob, size_t size, std::vector<TitleRecord>& out);

class TitleIndex {
public:
    TitleIndex() = default;
    ~TitleIndex();
    TitleIndex(const TitleIndex&) = delete;
    TitleIndex& operator=(const TitleIndex&) = delete;

    // The file the index lives in: $ZAMORAX_INDEX, else
    // $XDG_STATE_HOME/zamorax/index.db (default ~/.local/state/zamorax/);
    // "" when neither a state folder nor HOME is known.
    static std::string defaultFile();

    // Opens file; with create, makes it (and its folders) when missing. A
    // file that cannot be written is opened to be read only.
    bool open(const std::string& file, bool create);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    bool readOnly() const { return readOnly_; }
    const std::string& file() const { return file_; }

    IndexError error() const { return error_; }
    const std::string& errorText() const { return errorText_; }
    void clearError();

    // SQLite's quick integrity check of the whole file; false with the
    // error Damaged when it fails.
    bool check();
    // For a damaged index: closes it, keeps the file aside (keptAs, a free
    // name beside it) and opens a new empty one in its place.
    bool renew(std::string& keptAs);

    // Puts the file in WAL mode, where searches read while an update writes
    // (a new file is not, until its first update has written it).
    bool useLog();

    // ---- writing (inside beginWrite / commitWrite) ----
    bool beginWrite();
    // Writes the lists of the files put since beginWrite and commits.
    bool commitWrite();
    void rollbackWrite();
    bool writing() const { return writing_; }
    // Posting pairs this transaction holds in memory (eight bytes each);
    // room is made for PostingsHeld of them: there the transaction should
    // end, or end its segment.
    static constexpr size_t PostingsHeld = size_t(3) << 19;
    size_t pendingPostings() const { return builder_.size(); }
    // Writes the lists of the files put so far as a segment of their own,
    // in the transaction, which goes on (the room for pairs free again).
    bool endSegment();

    // The folder's id; with create, a new row when it has none. 0 when it
    // has none, -1 on an error.
    int64_t folderId(const std::string& path, bool create);
    // path and every folder below it: (path, id) in path order.
    bool foldersUnder(const std::string& path, std::vector<std::pair<std::string, int64_t>>& out);
    bool filesOf(int64_t folder, std::vector<StoredFile>& out);
    // The file name of folder with its titles, in place of what was kept of it.
    bool putFile(int64_t folder, const std::string& name, const FileState& state, const EncodedTitles& titles);
    // Drops a file with its titles (nothing when it is not kept).
    bool dropFile(int64_t folder, const std::string& name);
    // Drops a folder's files and titles and the folder itself.
    bool dropFolder(int64_t folder);
    // Joins segments where the last ones together hold half as many files as
    // the one before them, and rewrites those that mostly hold files now gone;
    // each join a transaction of its own (not inside beginWrite).
    bool settle();

    // ---- reading ----
    // Reads from here to endRead see the index as it was at beginRead.
    bool beginRead();
    void endRead();
    // The ids of the files whose titles hold term (some may be gone), ascending.
    bool termIds(uint32_t term, std::vector<int64_t>& out);
    // The file of an id (its folder, name and state) and its titles: 1
    // found, 0 gone, -1 error.
    int fileById(int64_t id, StoredFile& file, std::vector<TitleRecord>& titles);
    // A folder's path: 1 found, 0 gone, -1 error.
    int folderPath(int64_t id, std::string& out);
    // The files the index holds (for the summary of an update).
    int64_t fileCount();
    // The bytes of the file (its write-ahead log included).
    long long bytesOnDisk() const;

private:
    struct Segment {
        int64_t id, lo, hi, rows, dead, postings;
        int bits;
    };
    // A folder's files as this transaction changes them, by name.
    struct FolderFiles {
        std::vector<StoredFile> files;
        bool changed = false;
    };
    sqlite3_stmt* statement(int which);
    // Runs statement which with id as its first parameter up to its first
    // row: 1 a row (st stands on it: reset it once read, or it holds a read
    // of the file), 0 none, -1 an error.
    int rowOf(int which, int64_t id, sqlite3_stmt*& st);
    bool fail(int code);
    bool failDamaged(const char* what);
    bool exec(const char* sql);
    bool step(sqlite3_stmt* st, bool& row);
    bool createSchema();
    bool openFile(bool create);
    // Opens name with flags and reads its application id, layout version and
    // count of tables into header: SQLite's result.
    int openAs(const std::string& name, int flags, int header[3]);
    bool readFolderFiles(int64_t folder, std::vector<StoredFile>& out);
    FolderFiles* changing(int64_t folder);
    bool writeFolders();
    // The lists of the files put since the last segment, as a segment.
    bool writeSegment();
    bool deleteFileRow(int64_t id);
    bool segments(std::vector<Segment>& out);
    bool mergeSegments(const std::vector<Segment>& which);
    // Hands the file's free pages back to the file system when they are many.
    bool giveBackFreePages();

    sqlite3* db_ = nullptr;
    std::string file_;
    bool readOnly_ = false;
    std::vector<sqlite3_stmt*> statements_;
    IndexError error_ = IndexError::None;
    std::string errorText_;
    bool writing_ = false;
    bool reading_ = false;
    int64_t firstId_ = 0;  // the first id of this segment's files
    int64_t nextId_ = 0;
    int64_t deadNew_ = 0;  // files of this segment dropped again in it
    SegmentBuilder builder_;
    std::string record_;  // a file row's blob as it is written
    std::deque<std::pair<int64_t, FolderFiles>> folders_;  // those this transaction changes
    std::vector<Segment> readSegments_;
    bool segmentsRead_ = false;
};
