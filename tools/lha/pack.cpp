// SPDX-License-Identifier: GPL-3.0-or-later
// a, u, f, m and d: an archive rewritten through a temporary file in its
// directory, which replaces the archive only once it is complete. Each
// command is planned (what goes where), written (the new archive into the
// temporary file) and committed (the archive replaced).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "lzh/crc16.h"
#include "commands.h"
#include "faults.h"
#include "header.h"
#include "encode/lh5_encoder.h"
#include "encode/match_finder.h"
#include "platform/sys/fdio.h"
#include "platform/sys/temp_file.h"
#include "platform/sys/unique_fd.h"
#include "sjis.h"
#include "wildcard.h"

namespace lha {
namespace {

// Buffered output to the temporary archive.
class Output {
public:
    Output(int fd, const std::string& target) : fd_(fd), target_(target) { buf_.reserve(kSize); }
    bool write(const uint8_t* p, size_t n) {
        if (n >= kSize) return flush() && writeAll(p, n);
        if (buf_.size() + n > kSize && !flush()) return false;
        buf_.insert(buf_.end(), p, p + n);
        pos_ += n;
        return true;
    }
    bool write(const std::vector<uint8_t>& v) { return write(v.data(), v.size()); }
    bool flush() {
        if (buf_.empty()) return true;
        size_t n = buf_.size();
        pos_ -= n;
        bool ok = writeAll(buf_.data(), n);
        buf_.clear();
        return ok;
    }
    bool overwrite(uint64_t at, const std::vector<uint8_t>& v) {
        return flush() && !faultInjected(FaultService::Write, target_) &&
               pwrite(fd_, v.data(), v.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(v.size());
    }
    bool truncateTo(uint64_t at) {
        if (!flush() || ftruncate(fd_, static_cast<off_t>(at)) != 0 ||
            lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0)
            return false;
        pos_ = at;
        return true;
    }
    uint64_t position() const { return pos_; }

private:
    static constexpr size_t kSize = 1 << 17;
    bool writeAll(const uint8_t* p, size_t n) {
        if (!writeWhole(fd_, p, n, target_)) return false;
        pos_ += n;
        return true;
    }
    int fd_;
    std::string target_;  // the archive, for injected faults
    std::vector<uint8_t> buf_;
    uint64_t pos_ = 0;
};

struct Input {
    std::string hostPath;              // as given (or found below a given directory)
    std::vector<std::string> stored;   // Shift-JIS components
    std::string shown;                 // stored name in UTF-8, for messages
    DosStamp stamp = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : "/") + p;
    return s;
}

bool samePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sjisEqualNoCase(a[i], b[i])) return false;
    return true;
}

// The stored form of a host path: its file name, or with -x / -r its relative
// directories too.
std::optional<std::vector<std::string>> storedPathFor(const std::string& host, bool keepDirs, std::string& error) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= host.size()) {
        size_t j = host.find('/', i);
        if (j == std::string::npos) j = host.size();
        std::string part = host.substr(i, j - i);
        if (!part.empty() && part != ".") parts.push_back(part);
        i = j + 1;
    }
    if (parts.empty()) {
        error = "no file name";
        return std::nullopt;
    }
    bool safeDirs = host[0] != '/';
    for (const auto& p : parts) safeDirs = safeDirs && p != "..";
    if (!keepDirs || !safeDirs) parts.erase(parts.begin(), parts.end() - 1);
    if (parts.back() == "..") {
        error = "no file name";
        return std::nullopt;
    }
    std::vector<std::string> out;
    // A name is stored only as one that extraction gives back as it is.
    for (const auto& p : parts) {
        if (p.find('\\') != std::string::npos) {
            error = "name holds \"\\\", which an archive reads as a folder separator";
            return std::nullopt;
        }
        if (std::any_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            error = "name holds control characters";
            return std::nullopt;
        }
        std::optional<std::string> s = isValidUtf8(p) ? utf8ToSjis(p) : std::optional<std::string>();
        if (!s && !isValidUtf8(p) && sjisToUtf8(p)) s = p;  // a name already in Shift-JIS
        if (!s) {
            error = "name cannot be written in Shift-JIS";
            return std::nullopt;
        }
        out.push_back(*s);
    }
    return out;
}

// A named file that cannot be taken: said, and the others are packed all
// the same (MS-DOS LHA goes on past a file it cannot add and ends with a
// non-zero exit).
void leaveOut(const std::string& path, const std::string& why) { complain(path, why + "; not added"); }

void collect(const std::string& path, const Switches& sw, std::vector<Input>& inputs, int& leftOut) {
    auto refuse = [&](const std::string& why) {
        leaveOut(path, why);
        ++leftOut;
    };
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        refuse(std::strerror(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!sw.recursive) {
            refuse("is a directory (use -r to add what it holds)");
            return;
        }
        DIR* d = opendir(path.c_str());
        if (!d) {
            refuse(std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        for (const auto& n : names) collect(path + (path.back() == '/' ? "" : "/") + n, sw, inputs, leftOut);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse("is not a regular file");
        return;
    }
    std::string error;
    auto stored = storedPathFor(path, sw.keepPaths || sw.recursive, error);
    if (!stored) {
        refuse(error);
        return;
    }
    Input in;
    in.hostPath = path;
    in.stored = *stored;
    std::vector<std::string> shownParts;
    for (const auto& p : in.stored) shownParts.push_back(nameToHost(p, false));
    in.shown = joined(shownParts);
    in.stamp = dosStampFromUnix(st.st_mtime);
    in.dev = st.st_dev;
    in.ino = st.st_ino;
    inputs.push_back(std::move(in));
}

enum class Written { Yes, LeftOut, ArchiveFailed };

// A file read for the encoder a segment at a time (lh5_encoder.h's
// DataWindow), never whole: each segment with the kMaxDistance bytes before
// it and kMaxMatch after, read with pread into a buffer of the thread that
// parses it (the encoder's threads ask side by side). The CRC is taken of
// each segment's own bytes where they are read; crc() joins them in order.
class StreamedFile {
public:
    StreamedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    // nullptr when the file gives fewer bytes than its size said:
    // readError() is then the errno, or 0 when it was cut short meanwhile.
    const uint8_t* window(size_t from, size_t to) {
        uint64_t lo = from > kMaxDistance ? from - kMaxDistance : 0;
        uint64_t hi = std::min<uint64_t>(size_, to + kMaxMatch);
        std::vector<uint8_t>& buf = bufferOfThisThread();
        buf.resize(static_cast<size_t>(hi - lo));
        for (size_t done = 0; done < buf.size();) {
            ssize_t n = pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(lo + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                readError_ = n < 0 ? errno : 0;
                return nullptr;
            }
            done += static_cast<size_t>(n);
        }
        uint16_t crc = crc16(buf.data() + (from - lo), to - from);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            crcs_[from] = {crc, to - from};
        }
        // The encoder reads byte i at [i]: the buffer seen from position 0.
        return buf.data() - lo;
    }
    // The CRC of every byte shown, the segments' joined in file order.
    uint16_t crc() const {
        uint16_t crc = 0;
        for (const auto& [from, part] : crcs_) crc = crc16Combine(crc, part.first, part.second);
        return crc;
    }
    int readError() const { return readError_; }

private:
    std::vector<uint8_t>& bufferOfThisThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return buffers_[std::this_thread::get_id()];
    }

    int fd_;
    uint64_t size_;
    std::mutex mutex_;
    std::map<std::thread::id, std::vector<uint8_t>> buffers_;
    std::map<size_t, std::pair<uint16_t, size_t>> crcs_;  // by segment start: its CRC and length
    int readError_ = -1;                                   // -1: every read gave what was asked
};

// The most threads the encoder parses a large file's segments on, side by
// side (no more than the processors this process may run on). Each holds
// some 2.5 MB while it parses a 256 KB segment, so that four keep packing
// within the archiver's 16 MiB whatever the file's size (peaks packing 200 MB
// of text, Shift-JIS text and programs in turns of 1 MB: 7.1 MB on one
// thread, 9.9 on two, 12.3 on three, 14.7 on four; the most of any input
// tried, 14.8 MB, random bytes of four values).
constexpr int kPackThreads = 4;

// Copies the file (from its start) into out as a stored member's data;
// *crc gets its CRC. false when out cannot be written (errno set), or when
// the file cannot be read: *readError is then the errno, or 0 when it was
// cut short meanwhile (else it stays -1).
bool copyStored(int fd, uint64_t size, Output& out, uint16_t* crc, int* readError) {
    static uint8_t buf[1 << 16];
    *crc = 0;
    for (uint64_t done = 0; done < size;) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - done));
        errno = 0;
        if ((done == 0 && lseek(fd, 0, SEEK_SET) != 0) || readFully(fd, buf, want) != static_cast<ssize_t>(want)) {
            *readError = errno;
            return false;
        }
        *crc = crc16Update(*crc, buf, want);
        if (!out.write(buf, want)) return false;
        done += want;
    }
    return true;
}

// Writes one file as a member, read and written a stretch at a time (the
// header first, given its sizes and CRC once the data is written). LeftOut,
// said, when the file cannot be read or stored (the archive is as it was
// before this member); ArchiveFailed, said, when the archive cannot be
// written.
Written writeMember(Output& out, const Input& in, const Switches& sw) {
    UniqueFd fd(open(in.hostPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0) {
        leaveOut(in.hostPath, std::string("cannot read: ") + std::strerror(errno));
        return Written::LeftOut;
    }
    if (static_cast<uint64_t>(st.st_size) >= 0xFFFFFFFFull) {
        leaveOut(in.hostPath, "too large for an LZH member (4 GB or more)");
        return Written::LeftOut;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    NewMember m;
    m.originalSize = size;
    m.stamp = dosStampFromUnix(st.st_mtime);
    m.attribute = static_cast<uint8_t>(0x20 | ((st.st_mode & S_IWUSR) ? 0 : 0x01));
    m.path = in.stored;
    m.crc = 0;
    m.method = "-lh5-";
    m.packedSize = 0;
    std::vector<uint8_t> header = level1Header(m);
    if (header.empty()) {
        leaveOut(in.hostPath, "name too long for a member header");
        return Written::LeftOut;
    }
    const uint64_t headerAt = out.position();
    bool ok = out.write(header);
    int readError = -1;
    bool stored = size == 0 || sw.storeOnly;
    if (ok && !stored) {
        // Stored as it is (-lh0-) unless compression makes it smaller: that is
        // also how tiny files of 1-4 bytes are written, which some readers
        // refuse as -lh5-.
        StreamedFile file(fd.get(), size);
        Lh5Options options = lh5OptionsFor(static_cast<size_t>(size));
        options.threads = std::min(options.threads, kPackThreads);
        Lh5Result r = encodeLh5(
            static_cast<size_t>(size), [&](size_t from, size_t to) { return file.window(from, to); },
            [&](const uint8_t* p, size_t n) { return out.write(p, n); }, size - 1, options);
        ok = !r.sinkFailed;
        readError = file.readError();
        if (ok && r.complete) {
            m.packedSize = r.packedSize;
            m.crc = file.crc();
            ok = out.overwrite(headerAt, level1Header(m));
        } else if (ok && readError < 0) {
            stored = true;
            ok = out.truncateTo(headerAt) && out.write(header);
        }
    }
    if (ok && stored && readError < 0) {
        m.method = "-lh0-";
        m.packedSize = size;
        ok = copyStored(fd.get(), size, out, &m.crc, &readError) && out.overwrite(headerAt, level1Header(m));
    }
    if (readError >= 0) {
        leaveOut(in.hostPath, readError != 0 ? std::string("cannot read: ") + std::strerror(readError)
                                             : std::string("cannot read: it was cut short while being packed"));
        if (out.truncateTo(headerAt)) return Written::LeftOut;
        ok = false;
    }
    if (!ok) {
        complain(in.shown, std::string("cannot write the archive: ") + std::strerror(errno));
        return Written::ArchiveFailed;
    }
    char line[160];
    std::snprintf(line, sizeof line, "  %llu -> %llu bytes (%s)\n", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(m.packedSize), m.method);
    std::string text = printable(in.shown) + line;
    if (!sw.quiet) fputs(text.c_str(), stdout);
    return Written::Yes;
}

// A member of the archive there now: where its header and data lie, and
// what its header says that packing compares.
struct OldMember {
    uint64_t offset = 0;
    uint64_t length = 0;            // header and data
    std::vector<std::string> path;  // stored components, the file name last
    DosStamp stamp = 0;
};

// Where a member of the new archive comes from: a member there now, kept as
// it is, and/or a file to pack. A slot that replaces a member keeps it, to be
// written as it was when the file cannot be read after all.
struct Slot {
    int member = -1;  // index into PackPlan::members, and/or
    int input = -1;   // index into PackPlan::inputs
};

// What a command is to write, and what it starts from.
struct PackPlan {
    std::string archive;  // its path
    PackMode mode = PackMode::Add;
    bool exists = false;              // an archive is there now, with
    struct stat was {};               // its status,
    UniqueFd old;                     // its bytes, read again as members are kept,
    std::vector<OldMember> members;   // and its members in them
    std::vector<Input> inputs;        // the files named, as found
    std::vector<Slot> slots;          // the new archive's members, in order
    int leftOut = 0;                  // files named that are not packed, each said
};

// The files named, as found (wildcards; with -r what directories hold), into
// plan.inputs; each that cannot be taken is said and counted.
void findInputs(const std::vector<std::string>& files, const Switches& sw, PackPlan& plan) {
    for (const auto& f : files) {
        std::vector<std::string> found = expandFileName(f, sw);
        if (found.empty()) {
            leaveOut(f, "no files match");
            ++plan.leftOut;
        }
        for (const auto& name : found) collect(name, sw, plan.inputs, plan.leftOut);
    }
}

// Whether the file holds nothing but bytes 00h and 1Ah (an empty archive,
// padded); false when it cannot be read.
bool onlyPadding(int fd) {
    static uint8_t buf[1 << 16];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] != 0 && buf[i] != 0x1A) return false;
        at += n;
    }
}

// The archive there now, if there is one, walked into plan (read to its
// end), each of its members in a slot of its own; false, said, when it
// cannot be read or is not an archive this tool can update.
bool readOldArchive(PackPlan& plan) {
    ArchiveFile file;
    if (!file.open(plan.archive)) {
        if (errno == ENOENT) return true;
        complain(plan.archive, std::strerror(errno));
        return false;
    }
    plan.exists = true;
    plan.old.reset(open(plan.archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (!plan.old || fstat(plan.old.get(), &plan.was) != 0 || !S_ISREG(plan.was.st_mode)) {
        complain(plan.archive, "cannot read the archive");
        return false;
    }
    while (const MemberHeader* h = file.next()) {
        OldMember m;
        m.offset = h->start;
        m.length = h->dataEnd() - h->start;
        m.path = storedComponents(h->path);
        m.stamp = stampOf(*h);
        plan.members.push_back(std::move(m));
    }
    std::string error = file.damage();
    if (error.empty() && !plan.members.empty() && plan.members.front().offset != 0)
        error = "a program stands before its first member";
    if (error.empty() && plan.members.empty() && !onlyPadding(plan.old.get())) error = "no member header in it";
    if (!error.empty()) {
        complain(plan.archive, "not an archive this tool can update (" + error + "); nothing changed");
        return false;
    }
    for (size_t i = 0; i < plan.members.size(); ++i) plan.slots.push_back({static_cast<int>(i), -1});
    return true;
}

// Copies bytes [offset, offset + length) of from into out; false with errno
// set (EIO when the file ended before them).
bool copyBytes(int from, uint64_t offset, uint64_t length, Output& out) {
    static uint8_t buf[1 << 16];
    while (length > 0) {
        ssize_t n = pread(from, buf, static_cast<size_t>(std::min<uint64_t>(sizeof buf, length)),
                          static_cast<off_t>(offset));
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        if (!out.write(buf, static_cast<size_t>(n))) return false;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<uint64_t>(n);
    }
    return true;
}

// d: drops the slots of the members the patterns select, each said. false,
// said, when there is no archive or a pattern selects no member; otherwise
// every pattern took a member away.
bool dropMembers(const std::vector<std::string>& patterns, const Switches& sw, PackPlan& plan) {
    if (!plan.exists) {
        complain(plan.archive, "no such archive");
        return false;
    }
    MemberPatterns select(patterns, sw.fullPaths);
    std::vector<Slot> kept;
    for (const Slot& s : plan.slots) {
        std::vector<std::string> host;
        for (const auto& p : plan.members[s.member].path) host.push_back(nameToHost(p, false));
        if (select.select(joined(host), host.empty() ? "" : host.back())) {
            if (!sw.quiet) fputs((printable(joined(host)) + "  deleted\n").c_str(), stdout);
        } else {
            kept.push_back(s);
        }
    }
    if (select.reportUnmatched()) {
        complain(plan.archive, "nothing changed");
        return false;
    }
    plan.slots = std::move(kept);
    return true;
}

// Gives each input its slot: the one of the member it replaces (a, m; u and
// f only with a newer file), else a new one after the others (not for f).
// Whether any input got one. Said: a file of a stored name that another file
// already takes (left out), a member not replaced for its stamp.
bool placeInputs(const Switches& sw, PackPlan& plan) {
    const bool alwaysReplace = plan.mode == PackMode::Add || plan.mode == PackMode::Move;
    const std::vector<Input>& inputs = plan.inputs;
    // One name, any case: a file replaces the member of its stored name, else
    // one of that name in another case that no file names exactly; files
    // whose names differ only in case are members of their own.
    auto pathOf = [&](const Slot& s) -> const std::vector<std::string>& {
        return s.input >= 0 ? inputs[s.input].stored : plan.members[s.member].path;
    };
    auto namedExactly = [&](const std::vector<std::string>& path) {
        for (const Input& in : inputs)
            if (in.stored == path) return true;
        return false;
    };
    bool placed = false;
    for (size_t k = 0; k < inputs.size(); ++k) {
        const Input& in = inputs[k];
        if (plan.exists && in.dev == plan.was.st_dev && in.ino == plan.was.st_ino) continue;  // the archive itself
        Slot* same = nullptr;
        for (auto& s : plan.slots)
            if (pathOf(s) == in.stored) same = &s;
        if (same && same->input >= 0) {
            const Input& first = inputs[same->input];
            if (first.dev == in.dev && first.ino == in.ino) continue;  // the same file named twice
            leaveOut(in.hostPath, "a file of the same stored name (" + printable(first.hostPath) + ") is added");
            ++plan.leftOut;
            continue;
        }
        if (!same)
            for (auto& s : plan.slots)
                if (s.input < 0 && samePath(pathOf(s), in.stored) && !namedExactly(pathOf(s))) same = &s;
        if (!same && plan.mode == PackMode::Freshen) continue;
        if (same) {
            if (!alwaysReplace && !sw.ignoreStamps && in.stamp <= plan.members[same->member].stamp) {
                notice(in.shown, "skipped (the archive's copy is not older)");
                continue;
            }
            same->input = static_cast<int>(k);
        } else {
            plan.slots.push_back({-1, static_cast<int>(k)});
        }
        placed = true;
    }
    return placed;
}

// Plans a command on the archive given: the files named (for d, the patterns
// of members to drop) and the members there now, into plan. std::nullopt:
// the new archive is to be written as plan.slots say (none: d took every
// member). Otherwise the command ends here with that exit status, all said:
// nothing to do (0), or nothing that can be done, or an error (1).
std::optional<int> planPack(const std::string& given, const std::vector<std::string>& files, PackMode mode,
                            const Switches& sw, PackPlan& plan) {
    plan.archive = absoluteArchiveName(archiveName(given), sw);
    plan.mode = mode;
    if (files.empty()) {
        complain(plan.archive, mode == PackMode::Delete ? "no members named" : "no files to add");
        return 1;
    }
    if (!enterHome(sw, false)) return 1;
    if (mode != PackMode::Delete) {
        findInputs(files, sw, plan);
        if (plan.inputs.empty()) {
            complain(plan.archive, "nothing changed");
            return 1;
        }
    }
    if (!readOldArchive(plan)) return 1;
    if (mode == PackMode::Delete) return dropMembers(files, sw, plan) ? std::nullopt : std::optional<int>(1);
    if (!placeInputs(sw, plan)) {
        if (plan.leftOut == 0) return 0;
        complain(plan.archive, "nothing changed");
        return 1;
    }
    return std::nullopt;
}

void sayUnchanged(const PackPlan& plan) { complain(plan.archive, plan.exists ? "left as it was" : "not created"); }

// What writing packed.
struct Packed {
    std::vector<size_t> inputs;  // the inputs written as members
    DosStamp newest = 0;         // the newest stamp of the new archive's members
};

// Makes the temporary file the new archive is written into: in the work
// folder (-w), else beside the archive. false, said, when it cannot be made.
bool makeTemp(const PackPlan& plan, const Switches& sw, TempFile& temp) {
    if (sw.work.empty()) {
        if (!faultInjected(FaultService::Create, plan.archive) && temp.createBeside(plan.archive, ".lha")) return true;
        complain(plan.archive, std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
        return false;
    }
    // (A file in the work folder that is never committed: copyBeside takes
    // what it holds.)
    if (!faultInjected(FaultService::Create, plan.archive) && temp.createBeside(sw.work + "/ARCHIVE.LZH", ".lha"))
        return true;
    complain(sw.work, std::string("cannot create a temporary file in the work folder: ") + std::strerror(errno));
    return false;
}

// Writes the new archive that plan describes into temp (made by makeTemp):
// the members in the plan's order, the end mark, and the mode the archive is
// to have (its own, or a new file's). true when temp holds the whole new
// archive; false when the command ends there (exit status 1, all said): temp
// cannot be made or written, or no file named could be packed after all.
// Files that cannot be read are counted in plan.leftOut.
bool writePack(PackPlan& plan, const Switches& sw, TempFile& temp, Packed& packed) {
    if (!makeTemp(plan, sw, temp)) return false;
    Output out(temp.fd(), plan.archive);
    for (const Slot& s : plan.slots) {
        if (s.input >= 0) {
            Written w = writeMember(out, plan.inputs[s.input], sw);
            if (w == Written::ArchiveFailed) {
                sayUnchanged(plan);
                return false;
            }
            if (w == Written::Yes) {
                packed.inputs.push_back(static_cast<size_t>(s.input));
                packed.newest = std::max(packed.newest, plan.inputs[s.input].stamp);
                continue;
            }
            ++plan.leftOut;
            if (s.member < 0) continue;
        }
        const OldMember& m = plan.members[s.member];
        if (!copyBytes(plan.old.get(), m.offset, m.length, out)) {
            complain(plan.archive, std::string("cannot write: ") + std::strerror(errno));
            sayUnchanged(plan);
            return false;
        }
        packed.newest = std::max(packed.newest, m.stamp);
    }
    if (packed.inputs.empty() && plan.mode != PackMode::Delete) {
        complain(plan.archive, "nothing changed");
        return false;
    }
    const uint8_t end = 0;
    mode_t mask = umask(0);
    umask(mask);
    mode_t fileMode = plan.exists ? (plan.was.st_mode & 07777) : (0666 & ~mask);
    if (!out.write(&end, 1) || !out.flush() || fchmod(temp.fd(), fileMode) != 0) {
        complain(plan.archive, std::string("cannot write: ") + std::strerror(errno));
        sayUnchanged(plan);
        return false;
    }
    return true;
}

// Copies the new archive written in the work folder (work) into a
// temporary file beside the archive (beside), with its mode. false, said,
// when it cannot: the archive is then as it was.
bool copyBeside(const PackPlan& plan, TempFile& work, TempFile& beside) {
    struct stat st;
    bool made = !faultInjected(FaultService::Create, plan.archive) && beside.createBeside(plan.archive, ".lha");
    if (!made) {
        complain(plan.archive, std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
        sayUnchanged(plan);
        return false;
    }
    Output out(beside.fd(), plan.archive);
    if (fstat(work.fd(), &st) != 0 || !copyBytes(work.fd(), 0, static_cast<uint64_t>(st.st_size), out) ||
        !out.flush() || fchmod(beside.fd(), st.st_mode & 07777) != 0) {
        complain(plan.archive, std::string("cannot write: ") + std::strerror(errno));
        sayUnchanged(plan);
        return false;
    }
    return true;
}

// Puts the whole new archive in temp in the archive's place, on the disk
// first, and with -t gives it the newest stamp of its members. false, said,
// when it cannot: the archive is then as it was (unless only its time could
// not be set).
bool commitPack(const PackPlan& plan, const Switches& sw, TempFile& written, DosStamp newest) {
    // From the work folder, the archive is copied into a file beside it
    // first, which then takes its place as one written there would.
    TempFile beside;
    if (!sw.work.empty() && !copyBeside(plan, written, beside)) return false;
    TempFile& temp = sw.work.empty() ? written : beside;
    TempFile::Commit done = faultInjected(FaultService::Close, plan.archive) ||
                                    faultInjected(FaultService::Rename, plan.archive)
                                ? TempFile::Commit::NotPlaced
                                : temp.commit(TempFile::Sync::Durable);
    if (done == TempFile::Commit::NotFlushed) {
        complain(plan.archive, std::string("cannot write: ") + std::strerror(errno));
        sayUnchanged(plan);
        return false;
    }
    if (done == TempFile::Commit::NotPlaced) {
        complain(plan.archive, std::string("cannot replace the archive: ") + std::strerror(errno));
        return false;
    }
    return !sw.archiveTime || stampArchive(plan.archive, newest);
}

// d took every member: as MS-DOS LHA does, the archive is removed.
int removeEmptyArchive(const std::string& archive) {
    if (unlink(archive.c_str()) != 0) {
        complain(archive, std::string("cannot remove the empty archive: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int packCommand(const std::string& given, const std::vector<std::string>& files, PackMode mode,
                const Switches& sw) {
    PackPlan plan;
    if (std::optional<int> ended = planPack(given, files, mode, sw, plan)) return *ended;
    if (plan.slots.empty()) return removeEmptyArchive(plan.archive);
    TempFile temp;
    Packed packed;
    if (!writePack(plan, sw, temp, packed) || !commitPack(plan, sw, temp, packed.newest)) return 1;
    bool ok = true;
    if (mode == PackMode::Move)
        for (size_t k : packed.inputs)
            if (unlink(plan.inputs[k].hostPath.c_str()) != 0) {
                complain(plan.inputs[k].hostPath, std::string("packed, but cannot be removed: ") + std::strerror(errno));
                ok = false;
            }
    if (plan.leftOut > 0) {
        complain(plan.archive, std::to_string(plan.leftOut) + (plan.leftOut == 1 ? " file" : " files") +
                                   " left out, " + std::to_string(packed.inputs.size()) + " packed");
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace lha
