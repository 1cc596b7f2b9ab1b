// SPDX-License-Identifier: GPL-3.0-or-later
// The title index database on SQLite.
#include "index/store.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "index/fold.h"
#include "index/varint.h"
#include "platform/dos/userdirs.h"
#include "platform/sys/sqlite_lib.h"

namespace {

// 'ZAMX' in the file's header, and the layout of its tables.
constexpr int ApplicationId = 0x5A414D58;
constexpr int FormatVersion = 2;
// How long a write waits for another process's transaction.
constexpr int BusyWaitMs = 60000;
// A transaction's changed folders are written once this many are held.
constexpr size_t FoldersHeld = 64;

const char* const Schema =
    "CREATE TABLE folders(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE, files BLOB NOT NULL);"
    "CREATE TABLE files(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, record BLOB NOT NULL);"
    "CREATE TABLE segments(id INTEGER PRIMARY KEY, lo INTEGER NOT NULL, hi INTEGER NOT NULL,"
    " rows INTEGER NOT NULL, dead INTEGER NOT NULL, postings INTEGER NOT NULL, bits INTEGER NOT NULL);"
    "CREATE TABLE grams(seg INTEGER NOT NULL, bucket INTEGER NOT NULL, data BLOB NOT NULL,"
    " PRIMARY KEY(seg, bucket)) WITHOUT ROWID;";

enum Statement {
    FolderId,
    FolderInsert,
    FoldersUnder,
    FolderDelete,
    FolderPath,
    FolderFilesRead,
    FolderFilesWrite,
    FileById,
    FileInsert,
    FileDelete,
    LiveIds,
    NextId,
    SegmentsAll,
    SegmentInsert,
    SegmentDead,
    SegmentDelete,
    GramInsert,
    GramRow,
    GramsDelete,
    StatementCount
};

const char* const StatementSql[StatementCount] = {
    "SELECT id FROM folders WHERE path = ?1",
    "INSERT INTO folders(path, files) VALUES(?1, x'')",
    "SELECT path, id FROM folders WHERE path = ?1 OR (path >= ?2 AND path < ?3) ORDER BY path",
    "DELETE FROM folders WHERE id = ?1",
    "SELECT path FROM folders WHERE id = ?1",
    "SELECT files FROM folders WHERE id = ?1",
    "UPDATE folders SET files = ?2 WHERE id = ?1",
    "SELECT folder, record FROM files WHERE id = ?1",
    "INSERT INTO files(id, folder, record) VALUES(?1, ?2, ?3)",
    "DELETE FROM files WHERE id = ?1",
    "SELECT id FROM files WHERE id BETWEEN ?1 AND ?2",
    "SELECT max(coalesce((SELECT max(id) FROM files), 0), coalesce((SELECT max(hi) FROM segments), 0)) + 1",
    "SELECT id, lo, hi, rows, dead, postings, bits FROM segments ORDER BY lo",
    "INSERT INTO segments(lo, hi, rows, dead, postings, bits) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
    "UPDATE segments SET dead = dead + 1 WHERE lo <= ?1 AND hi >= ?1",
    "DELETE FROM segments WHERE id = ?1",
    "INSERT INTO grams(seg, bucket, data) VALUES(?1, ?2, ?3)",
    "SELECT data FROM grams WHERE seg = ?1 AND bucket = ?2",
    "DELETE FROM grams WHERE seg = ?1",
};

void bindBlob(sqlite3_stmt* st, int index, const std::string& bytes)
{
    // A zero-length blob, not NULL, for an empty string.
    sqlite().bind_blob(st, index, bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

std::string columnBytes(sqlite3_stmt* st, int column)
{
    const void* p = sqlite().column_blob(st, column);
    return std::string(static_cast<const char*>(p), size_t(sqlite().column_bytes(st, column)));
}

uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// A file's state as varints: device, inode, size, (zigzag) modification
// and change times.
void putState(std::string& out, const FileState& state)
{
    putVarint(out, uint64_t(state.dev));
    putVarint(out, uint64_t(state.ino));
    putVarint(out, uint64_t(state.size));
    putVarint(out, zigzag(state.mtime));
    putVarint(out, zigzag(state.ctime));
}

bool getState(const unsigned char*& p, const unsigned char* end, FileState& state)
{
    uint64_t v[5];
    for (uint64_t& x : v)
        if (!getVarint(p, end, x))
            return false;
    state = {int64_t(v[0]), int64_t(v[1]), int64_t(v[2]), unzigzag(v[3]), unzigzag(v[4])};
    return true;
}

// A title's first byte: its kind, and whether it is an archive member's.
constexpr unsigned char MemberTitle = 0x80;

// A folder's files blob: for each file in name order, varint(name length),
// the name, then varints of its id, device, inode, size and (zigzag) its
// modification and change times.
void encodeFolderFiles(const std::vector<StoredFile>& files, std::string& out)
{
    out.clear();
    for (const StoredFile& f : files) {
        putVarint(out, f.name.size());
        out += f.name;
        putVarint(out, uint64_t(f.id));
        putState(out, f.state);
    }
}

bool decodeFolderFiles(const unsigned char* p, size_t size, int64_t folder, std::vector<StoredFile>& out)
{
    out.clear();
    const unsigned char* end = p + size;
    while (p != end) {
        StoredFile f;
        uint64_t v[2];
        if (!getVarint(p, end, v[0]) || v[0] == 0 || v[0] > uint64_t(end - p))
            return false;
        f.name.assign(reinterpret_cast<const char*>(p), size_t(v[0]));
        p += v[0];
        if (!getVarint(p, end, v[1]) || !getState(p, end, f.state))
            return false;
        f.id = int64_t(v[1]);
        f.folder = folder;
        if (!out.empty() && !(out.back().name < f.name))
            return false;
        out.push_back(std::move(f));
    }
    return true;
}

std::vector<StoredFile>::iterator findNamed(std::vector<StoredFile>& files, const std::string& name)
{
    auto it = std::lower_bound(files.begin(), files.end(), name,
                               [](const StoredFile& f, const std::string& n) { return f.name < n; });
    return it != files.end() && it->name == name ? it : files.end();
}

// A path as the path of a file: URI, its bytes past ASCII letters, digits
// and /-._~ escaped.
std::string uriPath(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            out += static_cast<char>(c);
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    return out;
}

int stepWaiting(sqlite3_stmt* st, bool mayWait = true)
{
    // Outside a write, a lock is met only for a moment (another process
    // making the file, or ending its log): the step is tried again, as a
    // write waits. (Inside one, the wait is the busy handler's.)
    for (int waited = 0;; waited += 10) {
        int rc = sqlite().step(st);
        if ((rc & 0xFF) != SQLITE_BUSY || waited >= BusyWaitMs || !mayWait)
            return rc;
        sqlite().reset(st);
        usleep(10000);
    }
}


// The least path after every path below path/ ("/" + 1 is "0").
std::string pastBelow(const std::string& below)
{
    std::string past = below;
    past.back() = static_cast<char>(past.back() + 1);
    return past;
}

}  // namespace

FileState fileStateOf(const struct stat& st)
{
    FileState s;
    s.dev = static_cast<int64_t>(st.st_dev);
    s.ino = static_cast<int64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    s.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

void encodeTitles(const std::vector<TitleRecord>& titles, EncodedTitles& out)
{
    out.blob.clear();
    out.terms.clear();
    out.count = titles.size();
    // Room for every term at once: a character and a pair for each byte at
    // most (a file's vector grew from nothing half a dozen times).
    size_t bytes = 0;
    for (const TitleRecord& r : titles)
        bytes += r.titleLength;
    out.terms.reserve(2 * bytes);
    Folded folded;
    for (const TitleRecord& r : titles) {
        out.blob += static_cast<char>((r.kind & 0x7F) | (r.fromDos ? MemberTitle : 0));
        if (r.fromDos) {
            putVarint(out.blob, r.member.size());
            out.blob += r.member;
        }
        putVarint(out.blob, r.titleLength);
        out.blob.append(r.title, r.titleLength);
        putVarint(out.blob, r.size);
        // Seconds as zigzag (a date before 1970 is negative); DOS fields as they are.
        int64_t date = r.fromDos ? (int64_t(r.dosDate) << 16 | r.dosTime) : r.seconds;
        putVarint(out.blob, r.fromDos ? uint64_t(date) : zigzag(date));
        foldTitle(r.title, r.titleLength, folded);
        titleTerms(folded, out.terms);
    }
    std::sort(out.terms.begin(), out.terms.end());
    out.terms.erase(std::unique(out.terms.begin(), out.terms.end()), out.terms.end());
    // An archive's titles share many terms: its room given back.
    if (out.terms.capacity() > 2 * out.terms.size() + 64)
        out.terms.shrink_to_fit();
}

bool decodeTitles(const unsigned char* p, size_t size, std::vector<TitleRecord>& out)
{
    out.clear();
    const unsigned char* end = p + size;
    while (p != end) {
        TitleRecord r{};
        unsigned char head = *p++;
        r.kind = static_cast<int16_t>(head & 0x7F);
        r.fromDos = (head & MemberTitle) != 0;
        uint64_t length, value;
        if (r.fromDos) {
            if (!getVarint(p, end, length) || length == 0 || length > uint64_t(end - p))
                return false;
            r.member.assign(reinterpret_cast<const char*>(p), size_t(length));
            p += length;
        }
        if (!getVarint(p, end, length) || length > sizeof r.title || length > uint64_t(end - p))
            return false;
        r.titleLength = static_cast<uint8_t>(length);
        std::memcpy(r.title, p, size_t(length));
        p += length;
        if (!getVarint(p, end, value))
            return false;
        r.size = value;
        if (!getVarint(p, end, value))
            return false;
        if (r.fromDos) {
            r.dosDate = static_cast<uint16_t>(value >> 16);
            r.dosTime = static_cast<uint16_t>(value);
        } else {
            r.seconds = unzigzag(value);
        }
        out.push_back(std::move(r));
    }
    return true;
}

std::string TitleIndex::defaultFile()
{
    const char* named = std::getenv("ZAMORAX_INDEX");
    if (named != nullptr && *named != '\0')
        return named;
    return stateFilePath("index.db");
}

TitleIndex::~TitleIndex()
{
    close();
}

void TitleIndex::close()
{
    for (sqlite3_stmt* st : statements_)
        sqlite().finalize(st);
    statements_.clear();
    if (db_ != nullptr)
        sqlite().close(db_);
    db_ = nullptr;
    writing_ = reading_ = false;
}

void TitleIndex::clearError()
{
    error_ = IndexError::None;
    errorText_.clear();
}

bool TitleIndex::fail(int code)
{
    if (error_ != IndexError::None)
        return false;
    int err = db_ != nullptr ? sqlite().system_errno(db_) : 0;
    int primary = code & 0xFF;
    // A file that cannot be made or opened for writing where its folder
    // cannot be written: said as that.
    if (primary == SQLITE_CANTOPEN) {
        std::string folder = file_.substr(0, file_.rfind('/') + 1);
        if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES))
            err = errno;
    }
    if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT)
        error_ = IndexError::Full;
    else if (primary == SQLITE_READONLY || err == EROFS || err == EACCES || err == EPERM)
        error_ = IndexError::ReadOnly;
    else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        error_ = IndexError::Damaged;
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        error_ = IndexError::Busy;
    else
        error_ = IndexError::Failed;
    errorText_ = db_ != nullptr && sqlite().errcode(db_) == code ? sqlite().errmsg(db_) : sqlite().errstr(code);
    if (err != 0 && error_ != IndexError::Damaged)
        errorText_ += std::string(" (") + std::strerror(err) + ")";
    return false;
}

bool TitleIndex::failDamaged(const char* what)
{
    if (error_ == IndexError::None) {
        error_ = IndexError::Damaged;
        errorText_ = what;
    }
    return false;
}

sqlite3_stmt* TitleIndex::statement(int which)
{
    if (statements_.empty())
        statements_.assign(StatementCount, nullptr);
    sqlite3_stmt*& st = statements_[size_t(which)];
    if (st == nullptr) {
        int rc = sqlite().prepare_v3(db_, StatementSql[which], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            fail(rc);
            return nullptr;
        }
    }
    sqlite().reset(st);
    sqlite().clear_bindings(st);
    return st;
}

int TitleIndex::rowOf(int which, int64_t id, sqlite3_stmt*& st)
{
    st = statement(which);
    bool row;
    if (st == nullptr)
        return -1;
    sqlite().bind_int64(st, 1, id);
    if (!step(st, row))
        return -1;
    return row ? 1 : 0;
}

bool TitleIndex::exec(const char* sql)
{
    if (error_ != IndexError::None)
        return false;
    // A statement left on a row holds a read of the file: a transaction
    // begun on it could not wait for another process's write, and one ended
    // with it would go on seeing the file as it was.
    if (std::strncmp(sql, "BEGIN", 5) == 0 || std::strcmp(sql, "COMMIT") == 0)
        for (sqlite3_stmt* st : statements_)
            if (st != nullptr)
                sqlite().reset(st);
    int rc = sqlite().exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || fail(rc);
}

bool TitleIndex::step(sqlite3_stmt* st, bool& row)
{
    int rc = stepWaiting(st, !writing_);
    row = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return true;
    sqlite().reset(st);
    return fail(rc);
}

bool TitleIndex::open(const std::string& file, bool create)
{
    close();
    clearError();
    file_ = file;
    if (file.empty()) {
        error_ = IndexError::Failed;
        errorText_ = "no folder for the index: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    if (access(file.c_str(), F_OK) != 0) {
        if (!create) {
            error_ = IndexError::NoIndex;
            errorText_ = "there is no title index yet";
            return false;
        }
        if (!makeParents(file)) {
            error_ = errno == ENOSPC ? IndexError::Full
                     : (errno == EROFS || errno == EACCES || errno == EPERM) ? IndexError::ReadOnly
                                                                              : IndexError::Failed;
            errorText_ = std::strerror(errno);
            return false;
        }
    }
    return openFile(create);
}

int TitleIndex::openAs(const std::string& name, int flags, int header[3])
{
    close();
    int rc = sqlite().open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite().extended_result_codes(db_, 1);
    sqlite().busy_timeout(db_, BusyWaitMs);
    // 2 MB of pages: an update appends, a search reads each page about
    // once; more room only cost the first touch of its memory (a search of
    // 1,000 titles among a million took 17.9 ms with 8 MB, 14.3 ms with 2;
    // a first index of 100,000 documents some 8 ms less).
    sqlite().exec(db_, "PRAGMA cache_size = -2048; PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    // In one statement: as one process left them (another may be making the file).
    sqlite3_stmt* st = nullptr;
    rc = sqlite().prepare_v2(db_,
                            "SELECT (SELECT * FROM pragma_application_id), (SELECT * FROM pragma_user_version),"
                            " (SELECT count(*) FROM sqlite_master)",
                            -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = stepWaiting(st);
    for (int i = 0; i < 3; ++i)
        header[i] = rc == SQLITE_ROW ? sqlite().column_int(st, i) : 0;
    sqlite().finalize(st);
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

bool TitleIndex::openFile(bool create)
{
    std::string why;
    if (!sqliteLoad(why)) {
        error_ = IndexError::Failed;
        errorText_ = why;
        return false;
    }
    // One thread speaks to SQLite: none of its locks, and no count of its
    // memory (which takes a lock at every allocation). (Said before SQLite
    // starts; once it has, SQLite refuses the change, as it should.)
    sqlite().config(SQLITE_CONFIG_SINGLETHREAD);
    sqlite().config(SQLITE_CONFIG_MEMSTATUS, 0);
    int header[3] = {};
    int rc = openAs(file_, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), header);
    int primary = rc & 0xFF;
    if (!create && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)) {
        // A file this user cannot write is still searched; on a disk nothing
        // can be written on, the file as it is (its log, which cannot be
        // opened there, left out).
        rc = openAs(file_, SQLITE_OPEN_READONLY, header);
        primary = rc & 0xFF;
        if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)
            rc = openAs("file:" + uriPath(file_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, header);
    }
    if (rc != SQLITE_OK) {
        fail(rc);
        close();
        return false;
    }
    readOnly_ = sqlite().db_readonly(db_, "main") == 1;
    int appId = header[0], version = header[1], tables = header[2];
    if (appId == 0 && tables == 0) {
        if (readOnly_) {
            error_ = IndexError::ReadOnly;
            errorText_ = "the empty index cannot be written";
            return false;
        }
        return createSchema();
    }
    if (appId != ApplicationId) {
        error_ = IndexError::NotOurs;
        errorText_ = "a database that is not a title index";
        return false;
    }
    if (version != FormatVersion)
        return failDamaged("an index of another layout");
    return true;
}

bool TitleIndex::createSchema()
{
    // Another process may be making it too: the one that writes first makes
    // the tables, the other finds them. (Freed pages are handed back to the
    // file system: see settle. This is said before the first table.)
    if (!exec("PRAGMA auto_vacuum = INCREMENTAL") || !exec("BEGIN IMMEDIATE"))
        return false;
    sqlite3_stmt* st = nullptr;
    int tables = -1;
    if (sqlite().prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK &&
        sqlite().step(st) == SQLITE_ROW)
        tables = sqlite().column_int(st, 0);
    sqlite().finalize(st);
    std::string sql = std::string(Schema) + "PRAGMA application_id = " + std::to_string(ApplicationId) +
                      "; PRAGMA user_version = " + std::to_string(FormatVersion) + ";";
    if (tables < 0 || (tables == 0 && !exec(sql.c_str())) || !exec("COMMIT")) {
        sqlite().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(SQLITE_ERROR);
    }
    // A new file keeps SQLite's rollback journal until its first update
    // ends (useLog): its pages are new, and a rollback journal writes a new
    // page once, where WAL writes it twice (in the log, then in the file).
    return true;
}

bool TitleIndex::useLog()
{
    if (error_ != IndexError::None)
        return false;
    if (readOnly_)
        return true;  // as it is: nothing is written
    // WAL: searches read while an update writes, and an update's
    // transaction is all there or none of it after a crash. Switching takes
    // the file alone for a moment: tried again while another process has it.
    for (int waited = 0;; waited += 10) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite().prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite().step(st);
        // The mode the file is in: still the old one when another process
        // holds it.
        bool logged = rc == SQLITE_ROW && sqlite().stricmp(reinterpret_cast<const char*>(sqlite().column_text(st, 0)),
                                                          "wal") == 0;
        sqlite().finalize(st);
        if (logged)
            return true;
        if (rc != SQLITE_ROW && (rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED)
            return fail(rc);
        if (waited >= BusyWaitMs)
            return fail(SQLITE_BUSY);
        usleep(10000);
    }
}

bool TitleIndex::check()
{
    if (error_ != IndexError::None)
        return false;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite().prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    std::string verdict;
    while (rc == SQLITE_OK && (rc = stepWaiting(st)) == SQLITE_ROW) {
        const unsigned char* text = sqlite().column_text(st, 0);
        if (verdict.empty() && text != nullptr)
            verdict = reinterpret_cast<const char*>(text);
        rc = SQLITE_OK;
    }
    sqlite().finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        return fail(rc);
    if (verdict != "ok")
        return failDamaged(verdict.c_str());
    return true;
}

bool TitleIndex::renew(std::string& keptAs)
{
    close();
    for (int n = 1;; ++n) {
        keptAs = file_ + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (access(keptAs.c_str(), F_OK) != 0)
            break;
    }
    if (std::rename(file_.c_str(), keptAs.c_str()) != 0) {
        error_ = errno == EROFS || errno == EACCES ? IndexError::ReadOnly : IndexError::Failed;
        errorText_ = std::strerror(errno);
        return false;
    }
    // The log goes with the file it belongs to; the shared memory is made again.
    std::rename((file_ + "-wal").c_str(), (keptAs + "-wal").c_str());
    unlink((file_ + "-shm").c_str());
    clearError();
    return openFile(true);
}

bool TitleIndex::beginWrite()
{
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    writing_ = true;
    sqlite3_stmt* st = statement(NextId);
    bool row = false;
    if (st == nullptr || !step(st, row) || !row) {
        rollbackWrite();
        return false;
    }
    firstId_ = nextId_ = sqlite().column_int64(st, 0);
    sqlite().reset(st);
    deadNew_ = 0;
    builder_.clear();
    builder_.reserve(PostingsHeld);
    folders_.clear();
    segmentsRead_ = false;
    return true;
}

bool TitleIndex::writeSegment()
{
    if (nextId_ == firstId_)
        return true;
    int bits = 0;
    std::vector<std::string> buckets;
    size_t postings = builder_.build(bits, buckets);
    sqlite3_stmt* st = statement(SegmentInsert);
    bool row;
    if (st == nullptr)
        return false;
    sqlite().bind_int64(st, 1, firstId_);
    sqlite().bind_int64(st, 2, nextId_ - 1);
    sqlite().bind_int64(st, 3, nextId_ - firstId_);
    sqlite().bind_int64(st, 4, deadNew_);
    sqlite().bind_int64(st, 5, int64_t(postings));
    sqlite().bind_int(st, 6, bits);
    if (!step(st, row))
        return false;
    int64_t segment = sqlite().last_insert_rowid(db_);
    for (size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b].empty())
            continue;
        st = statement(GramInsert);
        if (st == nullptr)
            return false;
        sqlite().bind_int64(st, 1, segment);
        sqlite().bind_int64(st, 2, int64_t(b));
        bindBlob(st, 3, buckets[b]);
        if (!step(st, row))
            return false;
    }
    // The next files begin a segment of their own.
    firstId_ = nextId_;
    deadNew_ = 0;
    segmentsRead_ = false;
    return true;
}

bool TitleIndex::endSegment()
{
    return writing_ && writeSegment();
}

bool TitleIndex::commitWrite()
{
    if (!writeFolders() || !writeSegment() || !exec("COMMIT"))
        return false;
    writing_ = false;
    return true;
}

void TitleIndex::rollbackWrite()
{
    if (db_ != nullptr && !sqlite().get_autocommit(db_))
        sqlite().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    writing_ = false;
    builder_.clear();
    folders_.clear();
}

int64_t TitleIndex::folderId(const std::string& path, bool create)
{
    sqlite3_stmt* st = statement(FolderId);
    bool row;
    if (st == nullptr)
        return -1;
    bindBlob(st, 1, path);
    if (!step(st, row))
        return -1;
    if (row) {
        int64_t id = sqlite().column_int64(st, 0);
        sqlite().reset(st);
        return id;
    }
    if (!create)
        return 0;
    st = statement(FolderInsert);
    if (st == nullptr)
        return -1;
    bindBlob(st, 1, path);
    if (!step(st, row))
        return -1;
    return sqlite().last_insert_rowid(db_);
}

bool TitleIndex::foldersUnder(const std::string& path, std::vector<std::pair<std::string, int64_t>>& out)
{
    out.clear();
    sqlite3_stmt* st = statement(FoldersUnder);
    if (st == nullptr)
        return false;
    std::string below = path == "/" ? path : path + "/";
    std::string past = pastBelow(below);
    bindBlob(st, 1, path);
    bindBlob(st, 2, below);
    bindBlob(st, 3, past);
    bool row;
    while (step(st, row) && row)
        out.emplace_back(columnBytes(st, 0), sqlite().column_int64(st, 1));
    return error_ == IndexError::None;
}

bool TitleIndex::readFolderFiles(int64_t folder, std::vector<StoredFile>& out)
{
    out.clear();
    sqlite3_stmt* st;
    int row = rowOf(FolderFilesRead, folder, st);
    if (row < 0)
        return false;
    bool read = row == 0 || decodeFolderFiles(static_cast<const unsigned char*>(sqlite().column_blob(st, 0)),
                                              size_t(sqlite().column_bytes(st, 0)), folder, out);
    sqlite().reset(st);
    return read || failDamaged("a folder's list of files that cannot be read");
}

bool TitleIndex::filesOf(int64_t folder, std::vector<StoredFile>& out)
{
    if (writing_)
        for (auto& [id, changed] : folders_)
            if (id == folder) {
                out = changed.files;
                return true;
            }
    return readFolderFiles(folder, out);
}

TitleIndex::FolderFiles* TitleIndex::changing(int64_t folder)
{
    // The last folder changed is the one most often changed again.
    for (size_t i = folders_.size(); i-- > 0;)
        if (folders_[i].first == folder)
            return &folders_[i].second;
    folders_.emplace_back(folder, FolderFiles());
    FolderFiles* f = &folders_.back().second;
    return readFolderFiles(folder, f->files) ? f : nullptr;
}

bool TitleIndex::writeFolders()
{
    std::string blob;
    for (auto& [id, f] : folders_) {
        if (!f.changed)
            continue;
        encodeFolderFiles(f.files, blob);
        sqlite3_stmt* st = statement(FolderFilesWrite);
        bool row;
        if (st == nullptr)
            return false;
        sqlite().bind_int64(st, 1, id);
        bindBlob(st, 2, blob);
        if (!step(st, row))
            return false;
    }
    // Read again from the transaction when changed again.
    folders_.clear();
    return true;
}

bool TitleIndex::deleteFileRow(int64_t id)
{
    sqlite3_stmt* st;
    if (rowOf(FileDelete, id, st) < 0)
        return false;
    if (sqlite().changes(db_) == 0)
        return true;
    if (id >= firstId_) {
        ++deadNew_;
        return true;
    }
    return rowOf(SegmentDead, id, st) >= 0;
}

bool TitleIndex::putFile(int64_t folder, const std::string& name, const FileState& state,
                         const EncodedTitles& titles)
{
    FolderFiles* f = changing(folder);
    if (f == nullptr)
        return false;
    auto it = findNamed(f->files, name);
    if (it != f->files.end() && !deleteFileRow(it->id))
        return false;
    int64_t id = nextId_;
    sqlite3_stmt* st = statement(FileInsert);
    bool row;
    if (st == nullptr)
        return false;
    // The name, the state and the titles in one blob (one column is the
    // cheapest row to write).
    record_.clear();
    putVarint(record_, name.size());
    record_ += name;
    putState(record_, state);
    record_ += titles.blob;
    sqlite().bind_int64(st, 1, id);
    sqlite().bind_int64(st, 2, folder);
    bindBlob(st, 3, record_);
    if (!step(st, row))
        return false;
    ++nextId_;
    StoredFile kept{id, folder, name, state};
    if (it != f->files.end())
        *it = std::move(kept);
    else
        f->files.insert(std::lower_bound(f->files.begin(), f->files.end(), name,
                                         [](const StoredFile& x, const std::string& n) { return x.name < n; }),
                        std::move(kept));
    f->changed = true;
    uint32_t offset = uint32_t(id - firstId_);
    for (uint32_t term : titles.terms)
        builder_.add(term, offset);
    // The folders changed so far are written once many are held.
    if (folders_.size() >= FoldersHeld && !writeFolders())
        return false;
    return true;
}

bool TitleIndex::dropFile(int64_t folder, const std::string& name)
{
    FolderFiles* f = changing(folder);
    if (f == nullptr)
        return false;
    auto it = findNamed(f->files, name);
    if (it == f->files.end())
        return true;
    if (!deleteFileRow(it->id))
        return false;
    f->files.erase(it);
    f->changed = true;
    return true;
}

bool TitleIndex::dropFolder(int64_t folder)
{
    FolderFiles* f = changing(folder);
    if (f == nullptr)
        return false;
    for (const StoredFile& file : f->files)
        if (!deleteFileRow(file.id))
            return false;
    f->files.clear();
    f->changed = false;
    sqlite3_stmt* st;
    return rowOf(FolderDelete, folder, st) >= 0;
}

bool TitleIndex::segments(std::vector<Segment>& out)
{
    out.clear();
    sqlite3_stmt* st = statement(SegmentsAll);
    if (st == nullptr)
        return false;
    bool row;
    while (step(st, row) && row) {
        Segment s{sqlite().column_int64(st, 0), sqlite().column_int64(st, 1), sqlite().column_int64(st, 2),
                  sqlite().column_int64(st, 3), sqlite().column_int64(st, 4), sqlite().column_int64(st, 5),
                  sqlite().column_int(st, 6)};
        if (s.bits < 0 || s.bits > 24 || s.hi < s.lo || s.hi - s.lo >= int64_t(UINT32_MAX) || s.dead > s.rows)
            return failDamaged("a segment of posting lists that cannot be");
        out.push_back(s);
    }
    return error_ == IndexError::None;
}

bool TitleIndex::mergeSegments(const std::vector<Segment>& which)
{
    Segment joined{0, which.front().lo, which.back().hi, 0, 0, 0, 0};
    int64_t dead = 0;
    for (const Segment& s : which) {
        joined.rows += s.rows;
        dead += s.dead;
        joined.postings += s.rows > 0 ? s.postings * (s.rows - s.dead) / s.rows : 0;
        joined.bits = std::max(joined.bits, s.bits);
    }
    joined.bits = std::max(joined.bits, bucketBitsFor(size_t(joined.postings)));
    // With titles gone, the ids still there, as bits from lo.
    std::vector<bool> live;
    std::function<bool(int64_t)> alive;
    if (dead > 0) {
        live.assign(size_t(joined.hi - joined.lo + 1), false);
        sqlite3_stmt* st = statement(LiveIds);
        if (st == nullptr)
            return false;
        sqlite().bind_int64(st, 1, joined.lo);
        sqlite().bind_int64(st, 2, joined.hi);
        bool row;
        int64_t count = 0;
        while (step(st, row) && row) {
            live[size_t(sqlite().column_int64(st, 0) - joined.lo)] = true;
            ++count;
        }
        if (error_ != IndexError::None)
            return false;
        joined.rows = count;
        alive = [&live, &joined](int64_t id) { return live[size_t(id - joined.lo)]; };
    } else {
        joined.rows -= dead;
    }
    sqlite3_stmt* st = statement(SegmentInsert);
    bool row;
    if (st == nullptr)
        return false;
    sqlite().bind_int64(st, 1, joined.lo);
    sqlite().bind_int64(st, 2, joined.hi);
    sqlite().bind_int64(st, 3, joined.rows);
    sqlite().bind_int64(st, 4, 0);
    sqlite().bind_int64(st, 5, joined.postings);
    sqlite().bind_int(st, 6, joined.bits);
    if (!step(st, row))
        return false;
    joined.id = sqlite().last_insert_rowid(db_);
    // Bucket by bucket: each input's bucket that covers it, read once for
    // the run of buckets it covers.
    std::vector<std::string> held(which.size());
    std::vector<int64_t> heldBucket(which.size(), -1);
    std::vector<MergeInput> inputs(which.size());
    std::string out;
    for (uint32_t b = 0; b < (uint32_t(1) << joined.bits); ++b) {
        for (size_t i = 0; i < which.size(); ++i) {
            int64_t covering = b >> (joined.bits - which[i].bits);
            if (covering != heldBucket[i]) {
                st = statement(GramRow);
                if (st == nullptr)
                    return false;
                sqlite().bind_int64(st, 1, which[i].id);
                sqlite().bind_int64(st, 2, covering);
                if (!step(st, row))
                    return false;
                held[i] = row ? columnBytes(st, 0) : std::string();
                heldBucket[i] = covering;
            }
            inputs[i] = {which[i].lo, reinterpret_cast<const unsigned char*>(held[i].data()), held[i].size()};
        }
        out.clear();
        if (!mergeBucket(inputs, b, joined.bits, alive, out))
            return failDamaged("a posting list that cannot be read");
        if (out.empty())
            continue;
        st = statement(GramInsert);
        if (st == nullptr)
            return false;
        sqlite().bind_int64(st, 1, joined.id);
        sqlite().bind_int64(st, 2, b);
        bindBlob(st, 3, out);
        if (!step(st, row))
            return false;
    }
    for (const Segment& s : which) {
        for (int which2 : {GramsDelete, SegmentDelete}) {
            st = statement(which2);
            if (st == nullptr)
                return false;
            sqlite().bind_int64(st, 1, s.id);
            if (!step(st, row))
                return false;
        }
    }
    return true;
}

bool TitleIndex::settle()
{
    for (;;) {
        if (!exec("BEGIN IMMEDIATE"))
            return false;
        std::vector<Segment> all;
        if (!segments(all)) {
            rollbackWrite();
            return false;
        }
        std::vector<Segment> which;
        // The shortest run of last segments whose titles are at least half
        // of those of the segment before them: each join at least doubles a
        // segment, so every title is joined a few times at most.
        int64_t after = 0;
        size_t from = all.size();
        for (size_t k = all.size(); k-- > 0;) {
            int64_t live = all[k].rows - all[k].dead;
            if (k + 1 < all.size() && live <= 2 * after)
                from = k;
            after += live;
        }
        if (from + 1 < all.size())
            which.assign(all.begin() + long(from), all.end());
        for (size_t k = 0; which.empty() && k < all.size(); ++k)
            if (all[k].dead * 2 > all[k].rows)
                which.push_back(all[k]);
        if (which.empty())
            return exec("COMMIT") && giveBackFreePages();
        if (!mergeSegments(which) || !exec("COMMIT")) {
            rollbackWrite();
            return false;
        }
    }
}

bool TitleIndex::giveBackFreePages()
{
    // Only when a good part of the file is free: each time is a write.
    sqlite3_stmt* st = nullptr;
    int64_t pages = 0, free = 0;
    int rc = sqlite().prepare_v2(db_, "SELECT * FROM pragma_page_count, pragma_freelist_count", -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = stepWaiting(st)) == SQLITE_ROW) {
        pages = sqlite().column_int64(st, 0);
        free = sqlite().column_int64(st, 1);
    }
    sqlite().finalize(st);
    if (rc != SQLITE_ROW)
        return fail(rc);
    return free * 8 < pages || exec("PRAGMA incremental_vacuum");
}

bool TitleIndex::beginRead()
{
    if (!exec("BEGIN"))
        return false;
    reading_ = true;
    segmentsRead_ = false;
    return true;
}

void TitleIndex::endRead()
{
    if (reading_ && db_ != nullptr && !sqlite().get_autocommit(db_) && !exec("COMMIT"))
        clearError();
    reading_ = false;
}

bool TitleIndex::termIds(uint32_t term, std::vector<int64_t>& out)
{
    out.clear();
    if (!segmentsRead_) {
        if (!segments(readSegments_))
            return false;
        segmentsRead_ = reading_ || writing_;
    }
    for (const Segment& s : readSegments_) {
        sqlite3_stmt* st = statement(GramRow);
        if (st == nullptr)
            return false;
        sqlite().bind_int64(st, 1, s.id);
        sqlite().bind_int64(st, 2, bucketOf(term, s.bits));
        bool row;
        if (!step(st, row))
            return false;
        if (!row)
            continue;
        auto data = static_cast<const unsigned char*>(sqlite().column_blob(st, 0));
        int found = findTerm(data, size_t(sqlite().column_bytes(st, 0)), term, s.lo, out);
        sqlite().reset(st);
        if (found < 0)
            return failDamaged("a posting list that cannot be read");
    }
    return true;
}

int TitleIndex::fileById(int64_t id, StoredFile& file, std::vector<TitleRecord>& titles)
{
    sqlite3_stmt* st;
    int row = rowOf(FileById, id, st);
    if (row != 1)
        return row;
    file.id = id;
    file.folder = sqlite().column_int64(st, 0);
    auto p = static_cast<const unsigned char*>(sqlite().column_blob(st, 1));
    const unsigned char* end = p + sqlite().column_bytes(st, 1);
    uint64_t length = 0;
    bool read = getVarint(p, end, length) && length > 0 && length <= uint64_t(end - p);
    if (read) {
        file.name.assign(reinterpret_cast<const char*>(p), size_t(length));
        p += length;
        read = getState(p, end, file.state) && decodeTitles(p, size_t(end - p), titles);
    }
    sqlite().reset(st);
    return read ? 1 : (failDamaged("a file's titles that cannot be read"), -1);
}

int TitleIndex::folderPath(int64_t id, std::string& out)
{
    sqlite3_stmt* st;
    int row = rowOf(FolderPath, id, st);
    if (row != 1)
        return row;
    out = columnBytes(st, 0);
    sqlite().reset(st);
    return 1;
}

int64_t TitleIndex::fileCount()
{
    std::vector<Segment> all;
    if (!segments(all))
        return -1;
    int64_t count = 0;
    for (const Segment& s : all)
        count += s.rows - s.dead;
    return count;
}

long long TitleIndex::bytesOnDisk() const
{
    long long total = 0;
    struct stat st;
    for (const std::string& f : {file_, file_ + "-wal"})
        if (stat(f.c_str(), &st) == 0)
            total += st.st_size;
    return total;
}
