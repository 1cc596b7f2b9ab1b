// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the titles of host documents and archives.
#include "index/titleread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "decoders/lh5.h"
#include "docs/kinds.h"
#include "lzh/lzh.h"
#include "lzh/lzh_input.h"
#include "platform/sys/unique_fd.h"

namespace {

// Takes the title field out of a document file, or out of each readable document member of an
// archive, and appends records and problems to the caller's vectors. readTitlesOf picks the
// reader; both readers open through openListed, look up the field's place by the key of the name,
// and end in titleRecordOf. Nothing is kept here between calls: the decoder and both vectors are
// the caller's, and records already in them stay.
constexpr int DecodedSize = 256;

void addProblem(std::vector<ReadProblem>& problems, const char* member, const char* reason)
{
    // A null member becomes "", as a std::string cannot be made from a null pointer.
    problems.push_back({member != nullptr ? member : "", reason});
}

// Opens name in dirFd and, unless st is null, fills st from the open file;
// nothing, with the reason added to the problems, when either fails.
UniqueFd openListed(int dirFd, const std::string& name, std::vector<ReadProblem>& problems, struct stat* st)
{
    UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
    // When open fails, fstat is not tried, so errno is still the open's when its text is taken.
    if (!fd || (st != nullptr && fstat(fd.get(), st) != 0)) {
        addProblem(problems, nullptr, std::strerror(errno));
        return UniqueFd();
    }
    return fd;
}

}  // namespace

PathKind kindOfPath(const std::string& path, bool isDir)
{
    if (isDir)
        return PathFolder;
    int16_t kind = kindOfName(kindKey(path).c_str());
    if (kind == KindArchive)
        return PathArchive;
    return kind == KindOther ? PathOther : PathDocument;
}

TitleRecord titleRecordOf(std::string member, int16_t kind, const char* field, int length, unsigned long long size,
                          long long seconds)
{
    TitleRecord r{std::move(member), kind, 0, {}, size, seconds, false, 0, 0};
    // The result is at most 64, so it fits the uint8_t. A field of 64 bytes without a NUL fills
    // title with no terminator: readers must go by titleLength.
    r.titleLength = static_cast<uint8_t>(strnlen(field, std::min(size_t(length), sizeof r.title)));
    std::memcpy(r.title, field, r.titleLength);
    return r;
}

TitleRecord documentRecord(const std::string& name, const char* field, int got, long long size, long long mtime)
{
    std::string key = kindKey(name);
    TitleField where = titleFieldOf(key.c_str());
    // A file that ends inside the field gives a shorter title: with 10 bytes got of a 32 byte
    // field, only those 10 are searched for a NUL, not the unset rest of the buffer.
    return titleRecordOf(std::string(), kindOfName(key.c_str()), field, std::min(got, int(where.titleLength)),
                         static_cast<unsigned long long>(size), mtime);
}

void readDocument(int dirFd, const std::string& name, std::vector<TitleRecord>& records,
                  std::vector<ReadProblem>& problems, struct stat* st)
{
    struct stat own;
    // The record needs size and time even when the caller wants no state.
    if (st == nullptr)
        st = &own;
    UniqueFd fd = openListed(dirFd, name, problems, st);
    if (!fd)
        return;
    TitleField where = titleFieldOf(kindKey(name).c_str());
    char field[64];
    // The length must fit the 64 bytes of field. A file ending before the offset gives 0, which
    // makes a record with an empty title, not a problem.
    ssize_t got = pread(fd.get(), field, size_t(where.titleLength), where.titleOffset);
    fd.reset();  // errno stays the read's
    if (got < 0) {
        addProblem(problems, nullptr, std::strerror(errno));
        return;
    }
    records.push_back(documentRecord(name, field, int(got), st->st_size, st->st_mtime));
}

void readArchive(int dirFd, const std::string& name, MemberDecoder& decoder, std::vector<TitleRecord>& records,
                 std::vector<ReadProblem>& problems, struct stat* st)
{
    // Cleared before the open, so that a failure there can be told from an archive without
    // documents.
    if (st != nullptr)
        st->st_ino = 0;
    UniqueFd fd = openListed(dirFd, name, problems, st);
    if (!fd)
        return;
    // input only borrows the descriptor, so fd has to outlive the walk.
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
            // A failed read is the whole file's problem, so it is left to the report after the
            // loop.
            if (input.error() != 0)
                break;
            addProblem(problems, stored, "the archive ends inside the member");
            cutSaid = true;
            continue;
        }
        // At most DecodedSize bytes are decoded, so offset plus length of a title field must stay
        // within 256.
        if (decodeMemberStart(decoder, walk, decoded, DecodedSize) != 0) {
            addProblem(problems, stored, "a member of a method that is not read");
            continue;
        }
        if (decoder.badStream) {
            addProblem(problems, stored, "the member's data is damaged");
            continue;
        }
        TitleField where = titleFieldOf(key.c_str());
        const MemberHeader& fields = walk.member;
        records.push_back(titleRecordOf(stored, kindOfName(key.c_str()),
                                        reinterpret_cast<const char*>(decoded) + where.titleOffset,
                                        where.titleLength, fields.size, 0));
        // Seconds were passed as 0 above; this flag sends readers to the packed time and date
        // instead.
        records.back().fromDos = true;
        records.back().dosTime = fields.time;
        records.back().dosDate = fields.date;
    }
    // A read error comes before damage, being about the file itself. Damage is not reported again
    // once a cut member was named; the records made so far stay either way.
    if (input.error() != 0)
        addProblem(problems, nullptr, std::strerror(input.error()));
    else if (walk.stopped == WalkDamaged && !cutSaid)
        addProblem(problems, nullptr,
                   ("the archive is damaged after the members listed (" + std::string(walk.problem) + ")").c_str());
}

bool readTitlesOf(int dirFd, const std::string& name, PathKind kind, MemberDecoder& decoder,
                  std::vector<TitleRecord>& records, std::vector<ReadProblem>& problems, struct stat& st)
{
    if (kind == PathArchive) {
        readArchive(dirFd, name, decoder, records, problems, &st);
        // The count of records would not do here: an archive may hold no document at all, and one
        // damaged midway still counts as read.
        return st.st_ino != 0;
    }
    size_t before = records.size();
    readDocument(dirFd, name, records, problems, &st);
    // readDocument adds exactly one record on success and none on failure, whatever records held
    // before.
    return records.size() == before + 1;
}
