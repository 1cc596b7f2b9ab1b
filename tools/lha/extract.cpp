// e, x, l, v and t: reading archives through liblhasa (every header level and
// method it knows), with the names taken from the raw headers so that their
// case and Shift-JIS bytes come through as stored.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_set>

#include "lzh/crc16.h"
#include "lzh/lzh_header.h"
#include "commands.h"
#include "damage.h"
#include "faults.h"
#include "folded_names.h"
#include "header.h"
#include "platform/sys/temp_file.h"
#include "platform/sys/unique_fd.h"
#include "sjis.h"
#include "wildcard.h"

extern "C" {
#include <lhasa.h>
}

namespace lha {
namespace {

struct Entry {
    LHAFileHeader* h = nullptr;
    std::vector<std::string> path;  // host (UTF-8) components, the file name last
    std::string shown;              // the stored name for messages and lists
    bool isDir = false, isLink = false;
    bool outside = false;           // absolute, or a ".." component
    bool badName = false;           // control characters, or no name at all
    DosStamp stamp = 0;   // for comparing with files
    time_t mtime = 0;     // the time the file gets, to the second
    uint8_t attribute = 0x20;
};

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The data of the first extended header of a type in a level-1 or level-2
// header (raw: the whole header), with its length; nullptr when there is none.
const uint8_t* findExtension(const uint8_t* raw, size_t len, uint8_t type, size_t& dataLength) {
    if (len < 26) return nullptr;
    size_t at = 0, next = 0;
    if (raw[20] == 1) {
        at = size_t(raw[0]) + 2;
    } else if (raw[20] == 2) {
        at = 26;
    } else {
        return nullptr;
    }
    if (at < 2 || at > len) return nullptr;
    next = size_t(raw[at - 2]) | size_t(raw[at - 1]) << 8;
    while (next >= 3 && at + next <= len) {
        if (raw[at] == type) {
            dataLength = next - 3;
            return raw + at + 1;
        }
        size_t following = size_t(raw[at + next - 2]) | size_t(raw[at + next - 1]) << 8;
        at += next;
        next = following;
    }
    return nullptr;
}

// Whether the header gives 64-bit sizes (extended header 0x42: packed, then
// original size) with an original size of 4 GB or more, which the reader
// would take modulo 2^32.
bool largerThan32Bits(const LHAFileHeader* h) {
    size_t length = 0;
    const uint8_t* d = findExtension(h->raw_data, h->raw_data_len, 0x42, length);
    return d && length >= 16 && (get32(d + 4) != 0 || get32(d + 12) != 0);
}

bool hasControl(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) return true;
    }
    return false;
}

Entry describe(LHAFileHeader* h) {
    Entry e;
    e.h = h;
    e.isLink = h->symlink_target != nullptr;
    e.isDir = !e.isLink && std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0;
    e.mtime = static_cast<time_t>(h->timestamp);
    e.stamp = dosStampFromUnix(e.mtime);
    if (h->raw_data_len > 19 && h->header_level <= 1) e.attribute = h->raw_data[19];
    ParsedHeader ph;
    std::string error;
    std::vector<std::string> raw;
    bool absolute = false;
    if (!e.isLink && parseHeader(h->raw_data, h->raw_data_len, ph, error) == HeaderResult::Ok) {
        raw = ph.path;
        absolute = ph.absolute;
        uint32_t unixTime = 0;
        if (ph.level <= 1 && unixTimeOf(h->raw_data, h->raw_data_len, &unixTime)) {
            e.mtime = static_cast<time_t>(unixTime);
            e.stamp = dosStampFromUnix(e.mtime);
        } else if (ph.level <= 1) {
            // MS-DOS stamps are local time, through the machine's conversion.
            e.stamp = ph.stamp;
            e.mtime = unixFromDosStamp(ph.stamp);
        }
    } else {
        std::string whole = std::string(h->path ? h->path : "") + (h->filename ? h->filename : "");
        absolute = !whole.empty() && whole[0] == '/';
        size_t i = 0;
        while (i <= whole.size()) {
            size_t j = whole.find('/', i);
            if (j == std::string::npos) j = whole.size();
            if (j > i) raw.push_back(whole.substr(i, j - i));
            i = j + 1;
        }
    }
    e.outside = absolute;
    for (const auto& r : raw) {
        std::string host = nameToHost(r, h->os_type == LHA_OS_TYPE_UNIX);
        if (host == ".") continue;
        if (host == "..") e.outside = true;
        if (hasControl(host)) e.badName = true;
        e.path.push_back(host);
    }
    for (const auto& p : e.path) e.shown += (e.shown.empty() ? "" : "/") + p;
    if (absolute) e.shown = "/" + e.shown;
    if (e.isLink) e.shown += std::string(" -> ") + h->symlink_target;
    if (e.path.empty()) e.badName = true;
    return e;
}

class Archive {
public:
    bool open(const std::string& given) {
        // NAME.LZH in any case before a plain file NAME.
        name_ = archiveName(given);
        struct stat st;
        if (stat(name_.c_str(), &st) != 0) {
            std::string plain = findFoldedPath(given);
            if (!plain.empty()) name_ = plain;
        }
        if (stat(name_.c_str(), &st) != 0) {
            complain(name_, std::strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            complain(name_, "is not a file");
            return false;
        }
        stream_ = lha_input_stream_from(const_cast<char*>(name_.c_str()));
        if (!stream_) {
            complain(name_, "cannot open");
            return false;
        }
        reader_ = lha_reader_new(stream_);
        lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
        return true;
    }
    ~Archive() {
        if (reader_) lha_reader_free(reader_);
        if (stream_) lha_input_stream_free(stream_);
    }
    LHAFileHeader* next() {
        LHAFileHeader* h = lha_reader_next_file(reader_);
        if (h) ++count_;
        return h;
    }
    // Extracts the current member into fd (the file being made for target),
    // checking its length and CRC. False with a message: the system's for a
    // write that failed (a full disk is "No space left on device"), a CRC
    // error for data that does not match.
    bool extractTo(const Entry& e, int fd, const std::string& target) {
        if (!supported(e)) return false;
        static uint8_t buf[1 << 16];
        uint16_t crc = 0;
        uint64_t total = 0;
        while (size_t n = lha_reader_read(reader_, buf, sizeof buf)) {
            crc = crc16Update(crc, buf, n);
            total += n;
            if (!writeWhole(fd, buf, n, target)) {
                complain(e.shown, std::string("cannot write: ") + std::strerror(errno) + "; not extracted");
                return false;
            }
        }
        // MacLHA stores a MacBinary header that liblhasa leaves out of the data:
        // length and CRC are of the stored bytes, which liblhasa checks itself.
        bool stripped = total != e.h->length && e.h->os_type == LHA_OS_TYPE_MACOS;
        if (stripped ? !checkAgain() : total != e.h->length || crc != e.h->crc) {
            complain(e.shown, "CRC error or data cut short; not extracted");
            return false;
        }
        return true;
    }
    bool check(const Entry& e) {
        if (!supported(e)) return false;
        if (!lha_reader_check(reader_, nullptr, nullptr)) {
            complain(e.shown, "CRC error or data cut short");
            return false;
        }
        return true;
    }
    const std::string& name() const { return name_; }
    int count() const { return count_; }

private:
    // liblhasa's own check of the current member, on a reader of its own.
    bool checkAgain() const {
        LHAInputStream* stream = lha_input_stream_from(const_cast<char*>(name_.c_str()));
        if (!stream) return false;
        LHAReader* reader = lha_reader_new(stream);
        lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
        bool found = true;
        for (int i = 0; i < count_ && found; ++i) found = lha_reader_next_file(reader) != nullptr;
        bool ok = found && lha_reader_check(reader, nullptr, nullptr);
        lha_reader_free(reader);
        lha_input_stream_free(stream);
        return ok;
    }
    static bool supported(const Entry& e) {
        if (largerThan32Bits(e.h)) {
            complain(e.shown, "a member of 4 GB or more is not supported; not extracted");
            return false;
        }
        if (lha_decoder_for_name(e.h->compress_method)) return true;
        complain(e.shown, std::string("method ") + e.h->compress_method + " is not supported");
        return false;
    }
    std::string name_;
    LHAInputStream* stream_ = nullptr;
    LHAReader* reader_ = nullptr;
    int count_ = 0;
};

void say(const std::string& text) { fputs((text + "\n").c_str(), stdout); }

// The directories members go into, below the current directory, opened
// without following symbolic links. The last one opened is kept, so members
// of one directory open it once.
class Directories {
public:
    Directories() : here_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // The directory path[0..n) (created when asked), owned by this object;
    // -1 with a message on failure.
    int open(const std::vector<std::string>& path, size_t n, bool create, const std::string& shown) {
        if (!here_) {
            complain(shown, std::string("cannot open the current directory: ") + std::strerror(errno));
            return -1;
        }
        if (n == 0) return here_.get();
        std::vector<std::string> want(path.begin(), path.begin() + static_cast<long>(n));
        if (last_ && want == lastPath_) return last_.get();
        last_.reset();
        lastPath_.clear();
        UniqueFd below;  // the directory reached so far, when not the current one
        int fd = here_.get();
        for (size_t i = 0; i < n && fd >= 0; ++i) {
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            UniqueFd next(openat(fd, path[i].c_str(), flags));
            if (!next && errno == ENOENT) {
                // One name, any case: a folder there in another case is that folder.
                std::string other = findFoldedEntry(fd, path[i]);
                if (!other.empty()) {
                    next.reset(openat(fd, other.c_str(), flags));
                } else if (create) {
                    if (mkdirat(fd, path[i].c_str(), 0777) != 0 && errno != EEXIST) {
                        complain(shown, std::string("cannot create directory: ") + std::strerror(errno));
                        return -1;
                    }
                    next.reset(openat(fd, path[i].c_str(), flags));
                }
            }
            if (!next)
                complain(shown, errno == ELOOP || errno == ENOTDIR ? "path goes through a link or a file; not extracted"
                                                                    : std::string("cannot open directory: ") + std::strerror(errno));
            below = std::move(next);
            fd = below.get();
        }
        if (fd >= 0) {
            last_ = std::move(below);
            lastPath_ = std::move(want);
        }
        return fd;
    }

private:
    UniqueFd here_;
    UniqueFd last_;
    std::vector<std::string> lastPath_;
};

// The umask, read once (reading it means setting it).
mode_t processUmask() {
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

// Local time comes from the zone file. With TZ unset glibc looks at that file
// again for every conversion (a stat per stamp); naming it reads it once.
void readZoneOnce() {
    if (!getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
}

// Asks on the terminal whether to replace a file. No terminal: no.
bool askReplace(const std::string& name) {
    UniqueFd tty(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!tty) return false;
    std::string q = "lha: " + printable(name) + " exists. Replace it? [Y/N] ";
    if (write(tty.get(), q.data(), q.size()) != static_cast<ssize_t>(q.size())) return false;
    char buf[64];
    ssize_t n = read(tty.get(), buf, sizeof buf);
    return n > 0 && (buf[0] == 'y' || buf[0] == 'Y');
}

std::string folderKeyOf(const std::vector<std::string>& path) {
    std::string key;
    for (size_t i = 0; i + 1 < path.size(); ++i) key += path[i] + '/';
    return key;
}

// The names of every member, read on a walk of its own when first asked:
// most extractions never need them.
class MemberNames {
public:
    explicit MemberNames(const std::string& archive) : archive_(archive) {}
    // Whether a member's stored path (full) or file name is exactly text.
    bool hasExactly(const std::string& text, bool full) {
        load();
        return (full ? shown_ : fileNames_).count(text) > 0;
    }
    // Whether a member is written as name in the folder of folderKey (its
    // folders compared without case), or with paths dropped, anywhere.
    bool writes(const std::string& folderKey, const std::string& name, bool keepPaths) {
        load();
        return keepPaths ? inFolders_.count(foldName(folderKey) + '\0' + name) > 0 : fileNames_.count(name) > 0;
    }

private:
    void load();
    std::string archive_;
    bool loaded_ = false;
    std::unordered_set<std::string> shown_, fileNames_, inFolders_;
};

void MemberNames::load() {
    if (loaded_) return;
    loaded_ = true;
    LHAInputStream* stream = lha_input_stream_from(const_cast<char*>(archive_.c_str()));
    if (!stream) return;
    LHAReader* reader = lha_reader_new(stream);
    lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
    while (LHAFileHeader* h = lha_reader_next_file(reader)) {
        Entry e = describe(h);
        if (e.path.empty() || e.isDir) continue;
        shown_.insert(e.shown);
        fileNames_.insert(e.path.back());
        inFolders_.insert(foldName(folderKeyOf(e.path)) + '\0' + e.path.back());
    }
    lha_reader_free(reader);
    lha_input_stream_free(stream);
}

enum class Outcome { Written, Skipped, Failed };

// A file that exists under the member's name in another ASCII case is that
// file (REPORT.JSW beside report.jsw replaces it, by the same stamp rule),
// unless a member has that file's own name or this run wrote it.
Outcome extractFile(Archive& arc, const Entry& e, bool keepPaths, const Switches& sw, Directories& dirs,
                    FoldedNames& folded, MemberNames& names) {
    std::vector<std::string> path = keepPaths ? e.path : std::vector<std::string>{e.path.back()};
    int dirFd = dirs.open(path, path.size() - 1, true, e.shown);
    if (dirFd < 0) return Outcome::Failed;
    std::string dirKey = folderKeyOf(path);
    struct stat st;
    bool exists = fstatat(dirFd, path.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists) {
        std::string other = folded.find(dirFd, dirKey, path.back());
        if (!other.empty() && !names.writes(dirKey, other, keepPaths) &&
            fstatat(dirFd, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            path.back() = other;
            exists = true;
        }
    }
    const char* name = path.back().c_str();
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            complain(e.shown, "a directory of that name exists; not extracted");
            return Outcome::Failed;
        }
        if (!sw.ignoreStamps && e.stamp <= dosStampFromUnix(st.st_mtime)) {
            say(printable(e.shown) + "  skipped (the existing file is not older)");
            return Outcome::Skipped;
        }
        if (!sw.noQuestions && !askReplace(e.shown)) {
            say(printable(e.shown) + "  skipped (not replaced)");
            return Outcome::Skipped;
        }
    }
    mode_t mode = LHA_FILE_HAVE_EXTRA(e.h, LHA_FILE_UNIX_PERMS) ? (e.h->unix_perms & 0777) : 0666;
    if (!LHA_FILE_HAVE_EXTRA(e.h, LHA_FILE_UNIX_PERMS) && e.h->raw_data_len > 19 && e.h->header_level <= 1 &&
        (e.h->raw_data[19] & 0x01))
        mode &= ~0222;  // MS-DOS read-only

    // A new file is made with no name in its directory (its mode set by the
    // umask at creation) and linked under its name once it is whole: nothing
    // of it is left otherwise, even after a kill. A file that replaces one goes
    // through a temporary name (also where the file system has no unnamed
    // files).
    TempFile temp;
    bool made = !faultInjected(FaultService::Create, name) &&
                (exists ? temp.createIn(dirFd, name, ".lha") : temp.createUnnamedIn(dirFd, name, mode, ".lha"));
    if (!made) {
        complain(e.shown, std::string("cannot create a file: ") + std::strerror(errno));
        return Outcome::Failed;
    }
    if (!arc.extractTo(e, temp.fd(), name)) return Outcome::Failed;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = e.mtime;
    times[1].tv_nsec = 0;
    if ((!temp.unnamed() && fchmod(temp.fd(), mode & ~processUmask()) != 0) || futimens(temp.fd(), times) != 0) {
        complain(e.shown, std::string("cannot set its mode and time: ") + std::strerror(errno));
        return Outcome::Failed;
    }
    if (faultInjected(FaultService::Close, name) || faultInjected(FaultService::Rename, name) ||
        temp.commit(TempFile::Sync::Lazy) != TempFile::Commit::Done) {
        complain(e.shown, std::string("cannot write: ") + std::strerror(errno));
        return Outcome::Failed;
    }
    folded.added(dirKey, path.back());
    char line[64];
    std::snprintf(line, sizeof line, "  %zu bytes", static_cast<size_t>(e.h->length));
    if (!sw.quiet) say(printable(e.shown) + line);
    return Outcome::Written;
}

// A member named by a path into the current directory (the file manager
// passes the names of files that exist there as host paths) is that name.
std::string withoutCurrentDirectory(const std::string& pattern) {
    size_t slash = pattern.find_last_of('/');
    if (slash == std::string::npos) return pattern;
    std::string dir = slash == 0 ? "/" : pattern.substr(0, slash);
    char* a = realpath(dir.c_str(), nullptr);
    char* b = realpath(".", nullptr);
    bool here = a && b && std::strcmp(a, b) == 0;
    free(a);
    free(b);
    return here ? pattern.substr(slash + 1) : pattern;
}

// keepPaths: the stored folders are used (x, e -x); e drops them, so a
// leading separator or ".." among them is harmless there.
bool refuse(const Entry& e, bool keepPaths) {
    if (e.isLink) {
        complain(e.shown, "symbolic link; not extracted");
        return true;
    }
    if (e.outside && (keepPaths || e.path.empty() || e.path.back() == "..")) {
        complain(e.shown, "path leads outside the current directory; not extracted");
        return true;
    }
    if (e.badName) {
        complain(e.shown, "name holds control characters or is empty; not extracted");
        return true;
    }
    return false;
}

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int readMemory(void* handle, void* buf, size_t len) {
    auto* m = static_cast<MemoryStream*>(handle);
    size_t n = std::min(len, m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, n);
    m->pos += n;
    return static_cast<int>(n);
}

// Skipping past the end fails (the stream would otherwise be read to it in
// small steps, again and again).
int skipMemory(void* handle, size_t bytes) {
    auto* m = static_cast<MemoryStream*>(handle);
    if (bytes > m->size - m->pos) return 0;
    m->pos += bytes;
    return 1;
}

}  // namespace

std::vector<std::vector<std::string>> extractInMemory(const uint8_t* data, size_t size, size_t decodeLimit) {
    static LHAInputStreamType type = {readMemory, skipMemory, nullptr};
    MemoryStream m{data, size, 0};
    std::vector<std::vector<std::string>> written;
    LHAInputStream* stream = lha_input_stream_new(&type, &m);
    if (!stream) return written;
    LHAReader* reader = lha_reader_new(stream);
    lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
    static uint8_t buf[1 << 16];
    while (LHAFileHeader* h = lha_reader_next_file(reader)) {
        Entry e = describe(h);
        if (e.isLink || e.outside || e.badName || e.isDir || !lha_decoder_for_name(h->compress_method)) continue;
        uint16_t crc = 0;
        size_t total = 0;
        while (total < decodeLimit) {
            size_t n = lha_reader_read(reader, buf, std::min(sizeof buf, decodeLimit - total));
            if (n == 0) break;
            crc = crc16Update(crc, buf, n);
            total += n;
        }
        if (total == h->length && crc == h->crc) written.push_back(e.path);
    }
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    return written;
}

namespace {

// After the reader's last member: an archive it could not walk to its end
// is an error, said with where the walk stopped.
bool walkedToEnd(const Archive& arc) {
    if (arc.count() == 0) {
        complain(arc.name(), "no members found (not an LZH archive?)");
        return false;
    }
    std::string problem = fileWalkDamage(arc.name(), arc.count());
    if (problem.empty()) return true;
    complain(arc.name(), problem);
    return false;
}

std::string fileNameOf(const Entry& e) { return e.path.empty() ? "" : e.path.back(); }

}  // namespace

int extractCommand(const std::string& archive, const std::vector<std::string>& members, bool keepPaths,
                   const Switches& sw) {
    readZoneOnce();
    Archive arc;
    if (!arc.open(absoluteArchiveName(archive, sw))) return 1;
    if (!enterHome(sw, true)) return 1;
    bool failed = false;
    std::vector<std::string> patterns = members;
    for (auto& pat : patterns) pat = withoutCurrentDirectory(pat);
    MemberPatterns select(patterns, sw.fullPaths);
    MemberNames names(arc.name());
    select.preferExact([&](const std::string& text, bool full) { return names.hasExactly(text, full); });
    const bool paths = keepPaths || sw.keepPaths;
    Directories dirs;
    FoldedNames folded;
    while (LHAFileHeader* h = arc.next()) {
        Entry e = describe(h);
        if (!select.select(e.shown, fileNameOf(e))) continue;
        if (e.isDir && !paths) continue;
        if (refuse(e, paths)) {
            failed = true;
            continue;
        }
        if (e.isDir) {
            if (dirs.open(e.path, e.path.size(), true, e.shown) < 0) failed = true;
            continue;
        }
        if (extractFile(arc, e, paths, sw, dirs, folded, names) == Outcome::Failed) failed = true;
    }
    if (!walkedToEnd(arc)) failed = true;
    if (select.reportUnmatched()) failed = true;
    return failed ? 1 : 0;
}

int printCommand(const std::string& archive, const std::vector<std::string>& patterns, const Switches& sw) {
    Archive arc;
    if (!arc.open(archive)) return 1;
    MemberPatterns select(patterns, sw.fullPaths);
    bool failed = false;
    fflush(stdout);
    while (LHAFileHeader* h = arc.next()) {
        Entry e = describe(h);
        if (e.isDir || e.isLink || !select.select(e.shown, fileNameOf(e))) continue;
        if (!sw.quiet) {
            say("::::::::\n" + printable(e.shown) + "\n::::::::");
            fflush(stdout);
        }
        if (!arc.extractTo(e, STDOUT_FILENO, "")) failed = true;
    }
    if (!walkedToEnd(arc)) failed = true;
    if (select.reportUnmatched()) failed = true;
    return failed ? 1 : 0;
}

namespace {

// The attribute column of the listing: the MS-DOS bits of level-0/1 headers.
std::string attributeText(const Entry& e) {
    if (e.h->header_level > 1) return "    ";
    std::string a = "----";
    if (e.attribute & 0x20) a[0] = 'a';
    if (e.attribute & 0x04) a[1] = 's';
    if (e.attribute & 0x02) a[2] = 'h';
    a[3] = (e.attribute & 0x01) ? 'r' : 'w';
    return a;
}

void ratioText(char* out, size_t n, unsigned long long packed, unsigned long long original) {
    if (original == 0)
        std::snprintf(out, n, "******");
    else
        std::snprintf(out, n, "%5.1f%%", 100.0 * double(packed) / double(original));
}

std::string dateText(time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    char when[32];
    strftime(when, sizeof when, "%y-%m-%d %H:%M:%S", &tm);
    return when;
}

const char kRule[] = "--------------  --------  -------- ------ -------- -------- ---- ----- ----";

}  // namespace

// The listing of MS-DOS LHA 2.x: name (on a line of its own when longer
// than 14 columns, or with its directories for v), sizes, ratio, date and
// time, attributes, method and CRC; a total line.
int listCommand(const std::string& archive, const std::vector<std::string>& patterns, bool verbose,
                const Switches& sw) {
    readZoneOnce();
    Archive arc;
    if (!arc.open(archive)) return 1;
    MemberPatterns select(patterns, sw.fullPaths);
    say("  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC");
    say(kRule);
    unsigned long long orig = 0, packed = 0;
    int listed = 0;
    time_t newest = 0;
    while (LHAFileHeader* h = arc.next()) {
        Entry e = describe(h);
        if (!select.select(e.shown, fileNameOf(e))) continue;
        std::string name = printable((verbose || e.path.empty() ? e.shown : e.path.back()) + (e.isDir ? "/" : ""));
        if (e.isLink && !verbose && !e.path.empty()) name += printable(std::string(" -> ") + h->symlink_target);
        char ratio[16];
        ratioText(ratio, sizeof ratio, h->compressed_length, h->length);
        char line[200];
        std::snprintf(line, sizeof line, "%8zu  %8zu %s %s %s %.5s %04X", static_cast<size_t>(h->length),
                      static_cast<size_t>(h->compressed_length), ratio, dateText(e.mtime).c_str(),
                      attributeText(e).c_str(), h->compress_method, h->crc);
        // Columns as on MS-DOS: the Shift-JIS bytes.
        std::optional<std::string> sjis = utf8ToSjis(name);
        size_t width = sjis ? sjis->size() : name.size();
        if (verbose || width > 14)
            say(name + "\n" + std::string(16, ' ') + line);
        else
            say(name + std::string(16 - width, ' ') + line);
        orig += h->length;
        packed += h->compressed_length;
        newest = std::max(newest, e.mtime);
        ++listed;
    }
    say(kRule);
    char ratio[16];
    ratioText(ratio, sizeof ratio, packed, orig);
    char line[200];
    std::snprintf(line, sizeof line, "%6d files    %8llu  %8llu %s %s", listed, orig, packed, ratio,
                  listed ? dateText(newest).c_str() : "");
    say(line);
    bool failed = !walkedToEnd(arc);
    if (select.reportUnmatched()) failed = true;
    return failed ? 1 : 0;
}

int testCommand(const std::string& archive, const std::vector<std::string>& patterns, const Switches& sw) {
    readZoneOnce();
    Archive arc;
    if (!arc.open(archive)) return 1;
    MemberPatterns select(patterns, sw.fullPaths);
    int bad = 0;
    while (LHAFileHeader* h = arc.next()) {
        Entry e = describe(h);
        if (e.isDir || e.isLink || !select.select(e.shown, fileNameOf(e))) continue;
        if (arc.check(e)) {
            if (!sw.quiet) say(printable(e.shown) + "  OK");
        } else {
            ++bad;
        }
    }
    bool failed = !walkedToEnd(arc);
    if (select.reportUnmatched()) failed = true;
    if (bad) {
        complain(arc.name(), std::to_string(bad) + " member" + (bad == 1 ? "" : "s") + " damaged");
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace lha
