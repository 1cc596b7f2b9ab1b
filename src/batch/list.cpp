// --list: walks host paths, reads each document's title field (the offset
// and length of the title rule), and each archive's document members (the
// header walk and the decoder of the archive view), and writes one line per
// document. A folder goes in the order the directory list shows it: its
// subfolders (with -r), then its documents, then (with -r) its archives'
// members, each group in DOS-name order (the machine's names and aliases);
// archive members in archive order. With -j the files are read by a pool
// of threads up to 4096 files ahead of the lines written; -j 1 reads a
// folder's documents through the machine's batched reads where it has
// them (one submission for 64 documents). Memory holds the names of the
// folders on the way down and what is read ahead, never the listing.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "decoders/lh5.h"
#include "lzh/lzh.h"
#include "batch/batch.h"
#include "batch/hosttext.h"
#include "batch/workers.h"
#include "docs/kinds.h"
#include "platform/dos/dos_host.h"
#include "platform/sys/dos_time.h"
#include "platform/sys/unique_fd.h"
#include "platform/text/sjis.h"

namespace {

constexpr int DecodedSize = 256;
constexpr size_t OutputChunk = 65536;

// One line of the listing, before it is written.
struct ListRecord {
    std::string member;    // stored bytes; empty for a plain file
    int16_t kind;
    uint8_t titleLength;   // the field's bytes up to its first NUL
    char title[64];
    unsigned long long size;
    long long seconds;     // the date and time, seconds since the epoch
    bool fromDos;          // a member's: DOS packed, local time, instead of seconds
    uint16_t dosTime;
    uint16_t dosDate;
};

// What one file gives: its lines of the listing, formatted where it was
// read, and its stderr lines, written after them.
struct PathResult {
    std::string lines;
    std::string errors;
};

// A file to read: its name in the folder (opened at the folder's
// descriptor), what it is, and its path as the listing writes it.
enum PathKind { PathDocument, PathArchive, PathFolder, PathOther };
struct FileJob {
    const std::string* name;
    PathKind kind;
};

// "zamorax: PATH[: MEMBER]: reason", PATH being folderText and name.
void addError(std::string& errors, const std::string& folderText, const std::string& name, const char* member,
              const char* reason)
{
    errors += "zamorax: ";
    errors += folderText;
    errors += hostText(name);
    if (member != nullptr) {
        errors += ": ";
        errors += hostText(member);
    }
    errors += ": ";
    errors += reason;
    errors += '\n';
}

// A record with the title field's bytes up to its first NUL (length at most 64).
ListRecord recordOf(std::string member, int16_t kind, const char* field, int length, unsigned long long size,
                    long long seconds)
{
    ListRecord r{std::move(member), kind, 0, {}, size, seconds, false, 0, 0};
    r.titleLength = static_cast<uint8_t>(strnlen(field, std::min(size_t(length), sizeof r.title)));
    std::memcpy(r.title, field, r.titleLength);
    return r;
}

// Opens name in dirFd and, unless st is null, fills st from the open file;
// nothing, with the reason added to the errors, when either fails.
UniqueFd openListed(int dirFd, const std::string& name, const std::string& folderText, std::string& errors,
                    struct stat* st)
{
    UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || (st != nullptr && fstat(fd.get(), st) != 0)) {
        addError(errors, folderText, name, nullptr, std::strerror(errno));
        return UniqueFd();
    }
    return fd;
}

// A plain document's record from the got bytes read at its title field's
// offset (at most the field's length of them are its).
ListRecord documentRecord(const std::string& name, const char* field, int got, long long size, long long mtime)
{
    std::string key = kindKey(name);
    TitleField where = titleFieldOf(key.c_str());
    return recordOf(std::string(), kindOfName(key.c_str()), field, std::min(got, int(where.titleLength)),
                    static_cast<unsigned long long>(size), mtime);
}

// A plain document: open, the title field, close.
void readDocument(int dirFd, const std::string& name, const std::string& folderText,
                  std::vector<ListRecord>& records, std::string& errors)
{
    struct stat st;
    UniqueFd fd = openListed(dirFd, name, folderText, errors, &st);
    if (!fd)
        return;
    TitleField where = titleFieldOf(kindKey(name).c_str());
    char field[64];
    ssize_t got = pread(fd.get(), field, size_t(where.titleLength), where.titleOffset);
    fd.reset();  // errno stays the read's
    if (got < 0) {
        addError(errors, folderText, name, nullptr, std::strerror(errno));
        return;
    }
    records.push_back(documentRecord(name, field, int(got), st.st_size, st.st_mtime));
}

// An archive: its document members in archive order, each title from the
// decoded start of the member.
void readArchive(int dirFd, const std::string& name, const std::string& folderText, MemberDecoder& decoder,
                 std::vector<ListRecord>& records, std::string& errors)
{
    UniqueFd fd = openListed(dirFd, name, folderText, errors, nullptr);
    if (!fd)
        return;
    FdArchiveInput input(fd.get());
    ArchiveWalk walk{};
    walk.archiveFile = &input;
    char member[MemberNameSize];
    uint8_t decoded[DecodedSize];
    bool cutSaid = false;   // the member cut short was named
    while (readMemberHeader(walk, member) != nullptr) {
        // OS/2 extended attributes are no document, whatever their name.
        if (walk.member.extendedAttributes)
            continue;
        std::string key = kindKey(member);
        if (documentTypeIndex(key.c_str()) == 0)
            continue;
        // The whole stored path, or the file name when the path is too long to hold.
        const char* stored = walk.member.path[0] != '\0' ? walk.member.path : member;
        // Past the file's end the member's start may be decoded from bytes that are not there.
        if (memberCutShort(walk)) {
            if (input.error() != 0)
                break;
            addError(errors, folderText, name, stored, "the archive ends inside the member");
            cutSaid = true;
            continue;
        }
        if (decodeMemberStart(decoder, walk, decoded, DecodedSize) != 0) {
            addError(errors, folderText, name, stored, "a member of a method that is not read");
            continue;
        }
        if (decoder.badStream) {
            addError(errors, folderText, name, stored, "the member's data is damaged");
            continue;
        }
        TitleField where = titleFieldOf(key.c_str());
        const MemberHeader& fields = walk.member;
        records.push_back(recordOf(stored, kindOfName(key.c_str()),
                                   reinterpret_cast<const char*>(decoded) + where.titleOffset, where.titleLength,
                                   fields.size, 0));
        records.back().fromDos = true;
        records.back().dosTime = fields.time;
        records.back().dosDate = fields.date;
    }
    if (input.error() != 0)
        addError(errors, folderText, name, nullptr, std::strerror(input.error()));
    else if (walk.stopped == WalkDamaged && !cutSaid)
        addError(errors, folderText, name, nullptr,
                 ("the archive is damaged after the members listed (" + std::string(walk.problem) + ")").c_str());
}

void appendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"' && text[i] != '\\')
            continue;
        out.append(text, from, i - from);
        out += '\\';
        from = i;
    }
    out.append(text, from, std::string::npos);
    out += '"';
}

const char* kindWord(int16_t kind)
{
    switch (kind) {
    case KindIchitaro:
        return "ichitaro";
    case KindHanako:
        return "hanako";
    default:
        return "sanshiro";
    }
}

// The text up to the minute of the last minute converted ("1998-03-02T10:15:"),
// when it is known to serve every time of that minute.
struct IsoMinute {
    long long minute = -1;
    bool cached = false;
    char head[32] = "";
};

// "1998-03-02T10:15:00", local time. The text up to the minute is kept in
// last for the last minute converted: where the zone's offset is whole
// minutes (the seconds of local and universal time agree), every time of
// that minute shares it. A minute starts at a multiple of 60 seconds.
void appendIsoTime(std::string& out, long long seconds, IsoMinute& last);

// A member's DOS date and time, local time as stored: written as they are
// when they name a real day and time, else (a month 13, a day 0 ...) as
// the C library reads them into a time.
void appendDosTime(std::string& out, uint16_t time, uint16_t date, IsoMinute& last)
{
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto [year, month, day, hour, minute, second] = dosFields(time, date);
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (month < 1 || month > 12 || day < 1 || day > Days[month - 1] + (month == 2 && leap) || hour > 23 ||
        minute > 59 || second > 59) {
        appendIsoTime(out, dosUnpackTime(time, date), last);
        return;
    }
    char text[] = "0000-00-00T00:00:00";
    int fields[][2] = {{year, 4}, {month, 7}, {day, 10}, {hour, 13}, {minute, 16}, {second, 19}};
    for (auto [value, end] : fields)
        for (int at = end - 1; value != 0; --at, value /= 10)
            text[at] = char('0' + value % 10);
    out.append(text, sizeof text - 1);
}

void appendIsoTime(std::string& out, long long seconds, IsoMinute& last)
{
    long long second = ((seconds % 60) + 60) % 60;
    long long minute = (seconds - second) / 60;
    if (!last.cached || minute != last.minute) {
        time_t t = static_cast<time_t>(seconds);
        struct tm local;
        last.cached = false;
        if (localtime_r(&t, &local) == nullptr)
            return;
        std::strftime(last.head, sizeof last.head, "%Y-%m-%dT%H:%M:", &local);
        if (local.tm_sec != second) {
            char sec[4];
            std::snprintf(sec, sizeof sec, "%02d", local.tm_sec);
            out += last.head;
            out += sec;
            return;
        }
        last.cached = true;
        last.minute = minute;
    }
    out += last.head;
    out += char('0' + second / 10);
    out += char('0' + second % 10);
}

void appendDate(std::string& out, const ListRecord& r, IsoMinute& last)
{
    if (r.fromDos)
        appendDosTime(out, r.dosTime, r.dosDate, last);
    else
        appendIsoTime(out, r.seconds, last);
}

// One line of the listing: tab-separated, or with json a JSON object.
void appendLine(std::string& out, bool json, const std::string& pathText, const ListRecord& r, IsoMinute& last)
{
    std::string title = sjisToEscapedUtf8(r.title, r.titleLength);
    if (json) {
        out += "{\"path\":";
        appendJsonString(out, pathText);
        out += ",\"member\":";
        appendJsonString(out, hostText(r.member));
        out += ",\"kind\":\"";
        out += kindWord(r.kind);
        out += "\",\"title\":";
        appendJsonString(out, title);
        out += ",\"title_hex\":\"";
        static const char Hex[] = "0123456789abcdef";
        for (int i = 0; i < r.titleLength; ++i) {
            auto c = static_cast<unsigned char>(r.title[i]);
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
        out += "\",\"size\":";
        out += std::to_string(r.size);
        out += ",\"date\":\"";
        appendDate(out, r, last);
        out += "\"}\n";
        return;
    }
    out += pathText;
    out += '\t';
    if (!r.member.empty())
        out += hostText(r.member);
    out += '\t';
    out += kindWord(r.kind);
    out += '\t';
    out += title;
    out += '\t';
    out += std::to_string(r.size);
    out += '\t';
    appendDate(out, r, last);
    out += '\n';
}

// What one thread of the reads keeps from one file to the next (a slot of
// the pool's): the member decoder, the records of the file it reads and
// the minute of the last time it wrote.
struct ReadScratch {
    MemberDecoder decoder{};
    std::vector<ListRecord> records;
    IsoMinute minute;
};

// Reads one file and formats its lines where it is read (on a thread of
// the pool, or on the writing thread) with that thread's scratch; pathText
// is its path as written. A document the machine's batched reads read
// (read->ok, the bytes of AnyTitleField) is taken from there.
void readFile(int dirFd, const FileJob& job, const std::string& folderText, const std::string& pathText, bool json,
              ReadScratch& scratch, PathResult& result, const DosBatchFile* read = nullptr)
{
    std::vector<ListRecord>& records = scratch.records;
    records.clear();
    if (job.kind == PathArchive) {
        readArchive(dirFd, *job.name, folderText, scratch.decoder, records, result.errors);
    } else if (read != nullptr && read->ok) {
        records.push_back(documentRecord(*job.name, read->bytes, read->got, read->size, read->mtime));
    } else {
        readDocument(dirFd, *job.name, folderText, records, result.errors);
    }
    for (const ListRecord& r : records)
        appendLine(result.lines, json, pathText, r, scratch.minute);
}

// The files of a folder the pool reads: its descriptor (closed once its
// last part is written), its path as written, the names and the files.
struct FolderFiles {
    UniqueFd dir;
    std::string prefix;
    std::vector<std::string> names;
    std::vector<FileJob> files;
};

// A part of the listing while the pool reads its files: the lines said
// before them (stderr), then the lines of files [first, first + count) of
// a folder, written in turn with the parts before and after it.
struct PendingPart {
    std::string notes;
    std::shared_ptr<FolderFiles> folder;
    size_t first = 0, count = 0;
    std::vector<PathResult> results;
    WorkerPool::Ticket batch;  // null: notes alone
};

// At most this many files, and parts, are read ahead of the lines written;
// a folder's files go to the pool this many at a time, so that a folder of
// many archives holds the lines of a few thousand files, never of all.
constexpr size_t AheadFiles = 4096;
constexpr size_t AheadParts = 64;
constexpr size_t PartFiles = 1024;

// Scratch of the pool's slots, each made by the first read on its thread.
// A slot's is touched by its thread alone, and the table is never resized
// while the pool reads.
struct SlotScratch {
    std::vector<std::unique_ptr<ReadScratch>> slots;
    ReadScratch& of(size_t slot)
    {
        std::unique_ptr<ReadScratch>& s = slots[slot];
        if (s == nullptr)
            s = std::make_unique<ReadScratch>();
        return *s;
    }
};

// One run of --list.
struct Listing {
    bool json;
    bool recursive;
    WorkerPool* pool;
    SlotScratch scratch;  // one a slot of the pool's; slot 0 is this thread's
    int status = 0;
    std::string out;  // lines not yet written
    std::deque<std::unique_ptr<PendingPart>> pending;
    size_t pendingFiles = 0;
};

void flushOut(Listing& state)
{
    if (!state.out.empty())
        std::fwrite(state.out.data(), 1, state.out.size(), stdout);
    state.out.clear();
}

// Lines on stderr now, after the lines of stdout before them.
void sayNow(Listing& state, const std::string& lines)
{
    flushOut(state);
    std::fflush(stdout);
    std::fputs(lines.c_str(), stderr);
    state.status = 1;
}

// Lines on stderr in their place: after what the pool still reads.
void sayError(Listing& state, const std::string& lines)
{
    if (state.pending.empty()) {
        sayNow(state, lines);
        return;
    }
    if (state.pending.back()->batch != nullptr)
        state.pending.push_back(std::make_unique<PendingPart>());
    state.pending.back()->notes += lines;
}

void sayError(Listing& state, const std::string& pathText, const char* reason)
{
    sayError(state, "zamorax: " + pathText + ": " + reason + "\n");
}

void writeResult(Listing& state, const PathResult& result)
{
    state.out += result.lines;
    if (!result.errors.empty())
        sayNow(state, result.errors);
    else if (state.out.size() >= OutputChunk)
        flushOut(state);
}

PathKind kindOfPath(const std::string& path, bool isDir)
{
    if (isDir)
        return PathFolder;
    int16_t kind = kindOfName(kindKey(path).c_str());
    if (kind == KindArchive)
        return PathArchive;
    return kind == KindOther ? PathOther : PathDocument;
}

void writePart(Listing& state, PendingPart& part)
{
    if (!part.notes.empty())
        sayNow(state, part.notes);
    if (part.batch == nullptr)
        return;
    state.pool->wait(part.batch);
    for (const PathResult& result : part.results)
        writeResult(state, result);
}

// Writes the parts whose files are read, in turn; with all, every part,
// waiting for each. Also waits while too much is read ahead.
void writeReady(Listing& state, bool all)
{
    while (!state.pending.empty()) {
        PendingPart& front = *state.pending.front();
        bool ahead = state.pendingFiles > AheadFiles || state.pending.size() > AheadParts;
        if (!all && !ahead && front.batch != nullptr && !state.pool->done(front.batch))
            return;
        writePart(state, front);
        state.pendingFiles -= front.count;
        state.pending.pop_front();
    }
}

// The files of one folder (d), read and written in their order: one after
// the other, or handed to the pool and written when their turn comes.
void readFiles(Listing& state, UniqueFd dir, std::string notes, const std::string& prefix,
               std::vector<std::string> names, std::vector<FileJob> files)
{
    const int dirFd = dir.get();
    if (!state.pool->hasThreads() || (state.pending.empty() && files.size() < 2)) {
        writeReady(state, true);
        if (!notes.empty())
            sayNow(state, notes);
        // The documents are read DosBatchFiles at a time in one submission
        // where the machine batches reads (one thread only: its ring is one).
        DosBatchFile batch[DosBatchFiles];
        bool batched = false;
        PathResult result;
        for (size_t i = 0; i < files.size(); ++i) {
            size_t slot = i % DosBatchFiles;
            if (slot == 0 && files.size() - i >= 2 && files[i].kind == PathDocument) {
                size_t count = std::min(files.size() - i, size_t(DosBatchFiles));
                for (size_t k = 0; k < count; ++k)
                    batch[k].name = files[i + k].kind == PathDocument ? files[i + k].name->c_str() : nullptr;
                batched = dosBatchRead(dirFd, batch, unsigned(count), AnyTitleField.titleOffset,
                                       unsigned(AnyTitleField.titleLength));
            } else if (slot == 0) {
                batched = false;
            }
            result.lines.clear();
            result.errors.clear();
            readFile(dirFd, files[i], prefix, prefix + hostText(*files[i].name), state.json, state.scratch.of(0),
                     result, batched ? &batch[slot] : nullptr);
            writeResult(state, result);
        }
        return;
    }
    auto folder = std::make_shared<FolderFiles>();
    folder->dir = std::move(dir);
    folder->prefix = prefix;
    folder->names = std::move(names);
    folder->files = std::move(files);
    const size_t total = folder->files.size();
    bool json = state.json;
    SlotScratch* scratch = &state.scratch;
    for (size_t first = 0; first < total || first == 0; first += PartFiles) {
        auto part = std::make_unique<PendingPart>();
        if (first == 0)
            part->notes = std::move(notes);
        part->folder = folder;
        part->first = first;
        part->count = std::min(PartFiles, total - first);
        part->results.resize(part->count);
        PendingPart* p = part.get();
        FolderFiles* f = folder.get();
        part->batch = state.pool->submit(p->count, [p, f, json, scratch](size_t i, size_t slot) {
            const FileJob& job = f->files[p->first + i];
            readFile(f->dir.get(), job, f->prefix, f->prefix + hostText(*job.name), json, scratch->of(slot),
                     p->results[i]);
        });
        state.pendingFiles += p->count;
        state.pending.push_back(std::move(part));
        writeReady(state, false);
        if (total == 0)
            break;
    }
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + '/' + name;
}

// A name is read as a document everywhere, as an archive only with -r.
bool wantedFile(const Listing& state, PathKind kind)
{
    return kind == PathDocument || (kind == PathArchive && state.recursive);
}

// What the machine's listing of a folder keeps for --list (its names are
// DOS names): folders and the documents, with -r the archives too. The
// names of the rest are not kept; those kept have the DOS names the whole
// folder gives them.
bool keptWithArchives(const char* dosName, bool directory) { return directory || kindOfName(dosName) != KindOther; }
bool keptDocuments(const char* dosName, bool directory) { return !directory && documentTypeIndex(dosName) != 0; }

// The names of the folder (dirFd) that the machine's listing leaves out
// for what they are, or lists as neither file nor folder, and that are
// named like a file the listing reads: each as a line said as for a file
// that cannot be read (a link that leads nowhere, a pipe, a device).
std::string notFiles(const Listing& state, int dirFd, const std::string& prefix,
                     const std::vector<std::string>& names)
{
    std::vector<std::string> said;
    for (const std::string& name : names) {
        if (!wantedFile(state, kindOfPath(name, false)))
            continue;
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, 0) == 0) {
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
                said.push_back(hostText(name) + ": not a regular file");
            continue;
        }
        int err = errno;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            said.push_back(hostText(name) + ": a symbolic link that leads nowhere: " + std::strerror(err));
    }
    std::sort(said.begin(), said.end());
    std::string lines;
    for (const std::string& b : said)
        lines += "zamorax: " + prefix + b + "\n";
    return lines;
}

// dir is listed as shown (its path as the listing writes it).
void listFolder(Listing& state, const std::string& dir, const std::string& shown)
{
    // The machine's listing holds the DOS names, in DOS order; it lasts
    // until the next listing, so this folder's groups are copied first.
    std::vector<std::string> unlisted;
    const std::vector<DosDirEntry>* list =
        dosReadDirectory(dir, state.recursive ? keptWithArchives : keptDocuments, unlisted);
    if (list == nullptr) {
        sayError(state, shown, std::strerror(errno));
        return;
    }
    std::vector<std::string> folders;
    std::vector<FileJob> files;
    std::vector<std::string> names;
    std::vector<PathKind> kinds;
    names.reserve(list->size());
    for (const DosDirEntry& e : *list) {
        if (e.kind == DosEntryKind::Directory) {
            // A folder reached through a symbolic link is not descended into.
            if (state.recursive && !e.link)
                folders.push_back(e.host);
            continue;
        }
        PathKind kind = kindOfPath(e.host, false);
        if (!wantedFile(state, kind))
            continue;
        if (e.kind == DosEntryKind::Other) {
            unlisted.push_back(e.host);
            continue;
        }
        names.push_back(e.host);
        kinds.push_back(kind);
    }
    dosForgetDirectory(dir);
    std::string prefix = shown.empty() || shown.back() != '/' ? shown + '/' : shown;
    for (const std::string& f : folders)
        listFolder(state, joinPath(dir, f), prefix + hostText(f));

    UniqueFd dirFd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) {
        sayError(state, shown, std::strerror(errno));
        return;
    }
    std::string notes = notFiles(state, dirFd.get(), prefix, unlisted);
    // The documents, then the archives, each in DOS order. (The names stay
    // where they are when the vector moves.)
    files.reserve(names.size());
    for (PathKind group : {PathDocument, PathArchive})
        for (size_t i = 0; i < names.size(); ++i)
            if (kinds[i] == group)
                files.push_back({&names[i], group});
    readFiles(state, std::move(dirFd), std::move(notes), prefix, std::move(names), std::move(files));
}

// A path given on the command line as the listing writes it: each
// component as hostText writes a name.
std::string hostPathText(const std::string& path)
{
    std::string text;
    size_t from = 0;
    for (;;) {
        size_t slash = path.find('/', from);
        text += hostText(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            return text;
        text += '/';
        from = slash + 1;
    }
}

// Files read at once without -j: the processors this process may run on,
// at most 4. (Measured on a local disk with 15 processors, under the load
// of other work, on 10,000 documents in 100 folders and 1,000 archives:
// against a C program that reads the same titles one after the other, 4
// threads took 0.6 x its time and 1.9 x its processor time; 6, 0.5 x and
// 2.1 x; 15, 0.7 x and 2.5 x, where the kernel's locks of the open files,
// not the processors, set the pace. Every thread also holds its own heap:
// 60,000 archives in one folder took 14 MB with 4, 22 MB with 16. Over a
// slow network share more help, with -j.)
constexpr int MostDefaultJobs = 4;
int defaultJobs()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return std::max(1, std::min(MostDefaultJobs, CPU_COUNT(&cpus)));
}

}  // namespace

int runList(const CommandLine& cmd)
{
    if (checkFlags(cmd, FlagRecursive | FlagJson | FlagJobs) != 0)
        return ExitUsage;
    // The tables are filled before any worker reads them.
    sjisCodeToUnicode(0x8140);
    // With TZ unset the C library looks at /etc/localtime again for every
    // time it converts; named once, the zone is read once.
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
    Listing state;
    state.json = (cmd.flags & FlagJson) != 0;
    state.recursive = (cmd.flags & FlagRecursive) != 0;
    WorkerPool pool((cmd.flags & FlagJobs) != 0 ? cmd.jobs : defaultJobs());
    state.pool = &pool;
    state.scratch.slots.resize(pool.slots());
    state.out.reserve(OutputChunk + 4096);
    std::vector<const char*> operands = cmd.operands;
    if (operands.empty())
        operands.push_back(".");
    for (const char* operand : operands) {
        std::string path = operand;
        std::string pathText = hostPathText(path);
        struct stat st;
        if (stat(operand, &st) != 0) {
            sayError(state, pathText, std::strerror(errno));
            continue;
        }
        PathKind kind = kindOfPath(path, S_ISDIR(st.st_mode));
        if (kind == PathFolder) {
            listFolder(state, path, pathText);
        } else if (kind == PathOther) {
            sayError(state, pathText, "neither a document, an archive nor a folder");
        } else {
            writeReady(state, true);
            std::string name = path;
            FileJob job{&name, kind};
            PathResult result;
            readFile(AT_FDCWD, job, std::string(), pathText, state.json, state.scratch.of(0), result);
            writeResult(state, result);
        }
    }
    writeReady(state, true);
    flushOut(state);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zamorax: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return state.status;
}
