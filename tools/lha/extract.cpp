// SPDX-License-Identifier: GPL-3.0-or-later
// e, x, l, v, t and p: every member read by the one header reader, its data
// decoded by liblhasa's decoders (every method it knows).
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
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "lzh/crc16.h"
#include "lzh/lzh.h"
#include "commands.h"
#include "faults.h"
#include "folded_names.h"
#include "header.h"
#include "platform/sys/temp_file.h"
#include "platform/sys/unique_fd.h"
#include "sjis.h"
#include "wildcard.h"

extern "C" {
#include <lha_decoder.h>
}

namespace lha {
namespace {

// MS-DOS read-only, folder.
constexpr uint8_t AttribReadOnly = 0x01;

struct Entry {
    const MemberHeader* h = nullptr;  // the walk's: valid until the next member
    std::vector<std::string> path;    // host (UTF-8) components, the file name last
    std::string shown;                // the stored name for messages and lists ("/" between folders)
    std::string linkTarget;           // a symbolic link's, as stored
    bool isDir = false, isLink = false;
    bool outside = false;             // absolute, a drive, or a ".." component
    bool badName = false;             // control characters, or no name at all
    bool tooLong = false;             // a stored part longer than the reader keeps
    DosStamp stamp = 0;   // for comparing with files
    time_t mtime = 0;     // the time the file gets, to the second
};

bool hasControl(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) return true;
    }
    return false;
}

Entry describe(const MemberHeader& h) {
    Entry e;
    e.h = &h;
    bool folderEntry = std::memcmp(h.method, "-lhd-", 5) == 0;
    std::string stored = h.path;
    // LHa for UNIX stores a symbolic link as a folder entry "name|target".
    size_t bar = folderEntry ? stored.find('|') : std::string::npos;
    if (bar != std::string::npos) {
        e.isLink = true;
        e.linkTarget = nameToHost(stored.substr(bar + 1), h.os == 'U');
        stored.resize(bar);
    }
    e.isDir = folderEntry && !e.isLink;
    e.stamp = stampOf(h);
    e.mtime = mtimeOf(h);
    e.tooLong = h.pathCut || h.nameCut;
    std::vector<std::string> raw = storedComponents(stored.c_str());
    e.outside = storedAbsolute(stored.c_str());
    for (const auto& r : raw) {
        std::string host = nameToHost(r, h.os == 'U');
        if (host == "..") e.outside = true;
        if (hasControl(host)) e.badName = true;
        e.path.push_back(host);
    }
    for (const auto& p : e.path) e.shown += (e.shown.empty() ? "" : "/") + p;
    if (!stored.empty() && stored[0] == '/') e.shown = "/" + e.shown;
    if (e.isLink) e.shown += " -> " + e.linkTarget;
    if (e.path.empty()) e.badName = true;
    return e;
}

// Reads a member's compressed data for liblhasa's decoder: at most left
// bytes from the input.
struct DataSource {
    ArchiveInput* in;
    uint64_t left;
};

size_t readData(void* buf, size_t len, void* user) {
    auto* s = static_cast<DataSource*>(user);
    size_t n = static_cast<size_t>(std::min<uint64_t>(len, s->left));
    size_t got = n ? s->in->read(static_cast<uint8_t*>(buf), n) : 0;
    s->left -= got;
    return got;
}

// MacLHA stores a MacBinary header (128 bytes) before a Mac file's data
// fork and its resource fork after: the file is its data fork. The member's
// length and CRC are of the stored bytes.
constexpr size_t MacBinarySize = 128;
uint64_t macDataFork(const MemberHeader& h, const uint8_t* b) {
    uint32_t fork = uint32_t(b[83]) << 24 | uint32_t(b[84]) << 16 | uint32_t(b[85]) << 8 | b[86];
    size_t n = b[1];
    bool header = b[0] == 0 && n >= 1 && n <= 63 && b[74] == 0 && b[82] == 0 &&
                  MacBinarySize + fork <= h.originalSize && std::strlen(h.fileName) == n &&
                  std::memcmp(b + 2, h.fileName, n) == 0;
    return header ? fork : UINT64_MAX;
}

enum class Decoded { Whole, NoMethod, Bad, WriteFailed };

// Decodes the member at h from in, at most limit bytes of it, and hands
// its bytes to write in order (a Mac file's data fork alone); Whole when
// every byte came with the length and CRC stored.
Decoded decodeMember(ArchiveInput& in, const MemberHeader& h, uint64_t limit,
                     const std::function<bool(const uint8_t*, size_t)>& write) {
    char method[6];
    std::memcpy(method, h.method, 5);
    method[5] = '\0';
    LHADecoderType* type = lha_decoder_for_name(method);
    if (type == nullptr) return Decoded::NoMethod;
    if (in.seek(h.dataStart) != 0) return Decoded::Bad;
    DataSource source{&in, h.packedSize};
    std::unique_ptr<LHADecoder, void (*)(LHADecoder*)> decoder(
        lha_decoder_new(type, readData, &source, static_cast<size_t>(h.originalSize)), lha_decoder_free);
    if (!decoder) return Decoded::Bad;
    static uint8_t buf[1 << 16];
    uint16_t crc = 0;
    uint64_t total = 0;
    // A Mac member's first bytes wait until they tell whether they are a
    // MacBinary header; then [from, to) of the stored bytes are written.
    bool mac = h.os == 'm' && h.originalSize >= MacBinarySize;
    uint8_t head[MacBinarySize];
    uint64_t from = 0, to = UINT64_MAX;
    while (total < limit) {
        size_t n = lha_decoder_read(decoder.get(), buf, static_cast<size_t>(std::min<uint64_t>(sizeof buf, limit - total)));
        if (n == 0) break;
        crc = crc16Update(crc, buf, n);
        const uint8_t* p = buf;
        uint64_t at = total;
        total += n;
        if (mac && at < MacBinarySize) {
            size_t k = static_cast<size_t>(std::min<uint64_t>(n, MacBinarySize - at));
            std::memcpy(head + at, p, k);
            if (at + k < MacBinarySize) continue;
            uint64_t fork = macDataFork(h, head);
            if (fork != UINT64_MAX) {
                from = MacBinarySize;
                to = MacBinarySize + fork;
            } else if (!write(head, MacBinarySize)) {
                return Decoded::WriteFailed;
            }
            p += k;
            n -= k;
            at += k;
        }
        uint64_t lo = std::max(at, from), hi = std::min(at + n, to);
        if (lo < hi && !write(p + (lo - at), static_cast<size_t>(hi - lo))) return Decoded::WriteFailed;
    }
    return total == h.originalSize && (!h.hasCrc || crc == h.crc) ? Decoded::Whole : Decoded::Bad;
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
        if (!file_.open(name_)) {
            complain(name_, std::string("cannot open: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    const MemberHeader* next() { return file_.next(); }
    // Extracts the current member into fd (the file being made for target),
    // checking its length and CRC. False with a message: the system's for a
    // write that failed (a full disk is "No space left on device"), a CRC
    // error for data that does not match.
    bool extractTo(const Entry& e, int fd, const std::string& target) {
        if (!supported(e)) return false;
        Decoded d = decodeMember(file_.input(), *e.h, UINT64_MAX,
                                 [&](const uint8_t* p, size_t n) { return writeWhole(fd, p, n, target); });
        if (d == Decoded::WriteFailed) {
            complain(e.shown, std::string("cannot write: ") + std::strerror(errno) + "; not extracted");
            return false;
        }
        if (d != Decoded::Whole) {
            complain(e.shown, "CRC error or data cut short; not extracted");
            return false;
        }
        return true;
    }
    bool check(const Entry& e) {
        if (!supported(e)) return false;
        if (decodeMember(file_.input(), *e.h, UINT64_MAX, [](const uint8_t*, size_t) { return true; }) !=
            Decoded::Whole) {
            complain(e.shown, "CRC error or data cut short");
            return false;
        }
        return true;
    }
    const std::string& name() const { return name_; }
    int count() const { return file_.walk().members; }
    std::string damage() const { return file_.damage(); }

private:
    static bool supported(const Entry& e) {
        if (e.h->originalSize > 0xFFFFFFFFu) {
            complain(e.shown, "a member of 4 GB or more is not supported; not extracted");
            return false;
        }
        char method[6];
        std::memcpy(method, e.h->method, 5);
        method[5] = '\0';
        if (lha_decoder_for_name(method)) return true;
        complain(e.shown, std::string("method ") + printable(method) + " is not supported");
        return false;
    }
    std::string name_;
    ArchiveFile file_;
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
    ArchiveFile file;
    if (!file.open(archive_)) return;
    while (const MemberHeader* h = file.next()) {
        Entry e = describe(*h);
        if (e.path.empty() || e.isDir || h->extendedAttributes) continue;
        shown_.insert(e.shown);
        fileNames_.insert(e.path.back());
        inFolders_.insert(foldName(folderKeyOf(e.path)) + '\0' + e.path.back());
    }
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
            notice(e.shown, "skipped (the existing file is not older)");
            return Outcome::Skipped;
        }
        if (!sw.noQuestions && !askReplace(e.shown)) {
            notice(e.shown, "skipped (not replaced)");
            return Outcome::Skipped;
        }
    }
    mode_t mode = e.h->hasUnixMode ? (e.h->unixMode & 0777) : 0666;
    if (!e.h->hasUnixMode && (e.h->attrib & AttribReadOnly)) mode &= ~0222;  // MS-DOS read-only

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
    std::snprintf(line, sizeof line, "  %llu bytes", static_cast<unsigned long long>(e.h->originalSize));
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
    if (e.tooLong) {
        complain(e.shown, "name too long; not extracted");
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

// OS/2 extended attributes (LH/2 keeps them as members of their own) have
// no place on this system: never a file, least of all in place of the
// file or folder they belong to. Said, and no error.
bool passOverAttributes(const Entry& e, const Switches& sw) {
    if (!e.h->extendedAttributes) return false;
    if (!sw.quiet) say(printable(e.shown) + "  skipped (OS/2 extended attributes)");
    return true;
}

}  // namespace

std::vector<std::vector<std::string>> extractInMemory(const uint8_t* data, size_t size, size_t decodeLimit) {
    MemoryArchiveInput input(data, size);
    ArchiveWalk walk{};
    walk.archiveFile = &input;
    std::vector<std::vector<std::string>> written;
    char name[MemberNameSize];
    while (readMemberHeader(walk, name)) {
        Entry e = describe(walk.member);
        if (e.isLink || e.outside || e.badName || e.tooLong || e.isDir || walk.member.extendedAttributes) continue;
        if (decodeMember(input, walk.member, decodeLimit, [](const uint8_t*, size_t) { return true; }) ==
            Decoded::Whole)
            written.push_back(e.path);
    }
    return written;
}

namespace {

// After the last member: an archive that could not be walked to its end
// (or holds no member) is an error, said with where the walk stopped.
bool walkedToEnd(const Archive& arc) {
    std::string problem = arc.damage();
    if (problem.empty() && arc.count() == 0) problem = "no members found (not an LZH archive?)";
    if (problem.empty()) return true;
    complain(arc.name(), problem);
    return false;
}

std::string fileNameOf(const Entry& e) { return e.path.empty() ? "" : e.path.back(); }

// The patterns that select members, each a member's name as it stands when
// it is one (names reads them when first asked).
MemberPatterns selectFor(const std::vector<std::string>& patterns, const Switches& sw, MemberNames& names) {
    MemberPatterns select(patterns, sw.fullPaths);
    select.preferExact([&names](const std::string& text, bool full) { return names.hasExactly(text, full); });
    return select;
}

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
    MemberNames names(arc.name());
    MemberPatterns select = selectFor(patterns, sw, names);
    const bool paths = keepPaths || sw.keepPaths;
    Directories dirs;
    FoldedNames folded;
    while (const MemberHeader* h = arc.next()) {
        Entry e = describe(*h);
        if (!select.select(e.shown, fileNameOf(e))) continue;
        if (e.isDir && !paths) continue;
        if (passOverAttributes(e, sw)) continue;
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
    MemberNames names(arc.name());
    MemberPatterns select = selectFor(patterns, sw, names);
    bool failed = false;
    fflush(stdout);
    while (const MemberHeader* h = arc.next()) {
        Entry e = describe(*h);
        if (e.isDir || e.isLink || h->extendedAttributes || !select.select(e.shown, fileNameOf(e))) continue;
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
    if (e.h->level > 1) return "    ";
    uint8_t attribute = e.h->attrib;
    std::string a = "----";
    if (attribute & 0x20) a[0] = 'a';
    if (attribute & 0x04) a[1] = 's';
    if (attribute & 0x02) a[2] = 'h';
    a[3] = (attribute & AttribReadOnly) ? 'r' : 'w';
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

// A stored path as MS-DOS writes it: "\" between folders.
std::string dosPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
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
    MemberNames names(arc.name());
    MemberPatterns select = selectFor(patterns, sw, names);
    say("  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC");
    say(kRule);
    unsigned long long orig = 0, packed = 0;
    int listed = 0;
    time_t newest = 0;
    while (const MemberHeader* h = arc.next()) {
        Entry e = describe(*h);
        if (!select.select(e.shown, fileNameOf(e))) continue;
        std::string stored = verbose || e.path.empty() ? dosPath(e.shown) : e.path.back();
        std::string name = printable(stored + (e.isDir ? "\\" : ""));
        if (e.isLink && !verbose && !e.path.empty()) name += printable(" -> " + e.linkTarget);
        char ratio[16];
        ratioText(ratio, sizeof ratio, h->packedSize, h->originalSize);
        char line[200];
        std::snprintf(line, sizeof line, "%8llu  %8llu %s %s %s %.5s %04X",
                      static_cast<unsigned long long>(h->originalSize), static_cast<unsigned long long>(h->packedSize),
                      ratio, dateText(e.mtime).c_str(), attributeText(e).c_str(),
                      reinterpret_cast<const char*>(h->method), h->crc);
        // Columns as on MS-DOS: the Shift-JIS bytes.
        std::optional<std::string> sjis = utf8ToSjis(name);
        size_t width = sjis ? sjis->size() : name.size();
        if (verbose || width > 14)
            say(name + "\n" + std::string(16, ' ') + line);
        else
            say(name + std::string(16 - width, ' ') + line);
        orig += h->originalSize;
        packed += h->packedSize;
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
    MemberNames names(arc.name());
    MemberPatterns select = selectFor(patterns, sw, names);
    int bad = 0;
    while (const MemberHeader* h = arc.next()) {
        Entry e = describe(*h);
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
