// SPDX-License-Identifier: GPL-3.0-or-later
// The member walk: finds the first header (past a program stub), reads each
// header where the member before it ends, and tells the end of the archive
// from damage. Each member takes a seek to scanPos; on a DOS stream it stays
// inside its buffer when the member's data is short.
#include "lzh/lzh.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr int PatternEnd = 7;          // offsets 0-6: size bytes and the method identifier
constexpr size_t SearchChunk = 128;    // bytes read at a time by the header search

enum class Search { Found, None, Unreadable };

// Looks at each offset from `from` in turn, up to lastStart, for a method
// identifier at offset + 2 with at least 13 bytes from the offset on; *at
// gets the first. With amigaStub, the first identifier after the text of
// an Amiga self-extracting program ("LhASFX V1.2,") belongs to the program
// and is passed over.
Search searchIdentifier(ArchiveInput* in, uint64_t from, uint64_t lastStart, bool amigaStub, uint64_t* at) {
    if (in->seek(from) != 0) return Search::Unreadable;
    constexpr size_t Look = 13;                 // bytes needed from an offset on
    static const char AmigaStub[] = "LhASFX V1.2,";
    uint8_t buf[Look + SearchChunk];
    size_t have = 0;           // bytes in buf
    uint64_t bufPos = from;    // file position of buf[0]
    bool skipOne = false;
    while (bufPos <= lastStart) {
        size_t got = in->read(buf + have, SearchChunk);
        if (got == 0) return Search::None;
        have += got;
        // Offsets below end are looked at; only one with "-" 2 bytes on
        // (kDash) or an "L" (kL) can begin either text.
        size_t end = have >= Look ? have - Look + 1 : 0;
        if (bufPos + end > lastStart + 1) end = size_t(lastStart + 1 - bufPos);
        auto nextWith = [&](size_t start, int byte, size_t offset) {
            const void* p = start < end ? memchr(buf + start + offset, byte, end - start) : nullptr;
            return p ? size_t(static_cast<const uint8_t*>(p) - buf) - offset : end;
        };
        size_t kDash = nextWith(0, '-', 2), kL = amigaStub ? nextWith(0, 'L', 0) : end;
        for (size_t k; (k = std::min(kDash, kL)) < end;) {
            if (k == kDash && isMethodIdentifier(buf + k + 2)) {
                if (!skipOne) {
                    *at = bufPos + k;
                    return Search::Found;
                }
                skipOne = false;
            }
            if (k == kL && memcmp(buf + k, AmigaStub, sizeof AmigaStub - 1) == 0) skipOne = true;
            if (k == kDash) kDash = nextWith(k + 1, '-', 2);
            if (k == kL) kL = nextWith(k + 1, 'L', 0);
        }
        memmove(buf, buf + end, have - end);
        bufPos += end;
        have -= end;
    }
    return Search::None;
}

char* stop(ArchiveWalk& walk, WalkStop why) {
    walk.stopped = why;
    return nullptr;
}

char* damaged(ArchiveWalk& walk, uint64_t at) {
    walk.stopPos = at;
    return stop(walk, WalkDamaged);
}

// The header at `at`, its first bytes in first, the input after them.
char* readAt(ArchiveWalk& walk, uint64_t at, const uint8_t* first, char* nameOut) {
    if (readMemberHeaderAt(*walk.archiveFile, at, first, &walk.member, walk.scratch, walk.problem) !=
        HeaderRead::Member)
        return damaged(walk, at);
    walk.members++;
    walk.scanPos = walk.member.dataEnd();
    walk.streamAtData = true;
    memcpy(nameOut, walk.member.fileName, MemberNameSize);
    return nameOut;
}

// Bytes at walk.scanPos that are no header and no end mark: the end of the
// archive (padding, a program's tail), unless a header that checks lies
// somewhere after them, a member that would be lost.
char* strayBytes(ArchiveWalk& walk) {
    const uint64_t stray = walk.scanPos;
    MemberHeader later;
    uint8_t first[PatternEnd];
    for (uint64_t from = stray;;) {
        uint64_t at = 0;
        Search found = searchIdentifier(walk.archiveFile, from, UINT64_MAX - 1, false, &at);
        if (found == Search::Unreadable) return stop(walk, WalkUnreadable);
        if (found == Search::None) return stop(walk, WalkAtEnd);
        if (walk.archiveFile->seek(at) != 0) return stop(walk, WalkUnreadable);
        if (walk.archiveFile->read(first, PatternEnd) == PatternEnd &&
            readMemberHeaderAt(*walk.archiveFile, at, first, &later, walk.scratch, walk.problem) ==
                HeaderRead::Member) {
            snprintf(walk.problem, sizeof walk.problem, "no member header there, yet one at byte %" PRIu64, at);
            return damaged(walk, stray);
        }
        from = at + 1;
    }
}

}  // namespace

bool memberCutShort(ArchiveWalk& walk) {
    uint64_t length = walk.archiveFile->length();
    return length != UnknownLength && walk.member.dataEnd() > length;
}

char* readMemberHeader(ArchiveWalk& walk, char* nameOut) {
    walk.streamAtData = false;
    walk.stopped = WalkAtEnd;
    ArchiveInput* in = walk.archiveFile;
    if (walk.members > 0 && memberCutShort(walk)) {
        uint64_t length = in->length();
        snprintf(walk.problem, sizeof walk.problem,
                 "cut short: the member at byte %" PRIu64 " lacks %" PRIu64 " bytes", walk.member.start,
                 walk.member.dataEnd() - length);
        walk.cutShort = true;
        return damaged(walk, walk.member.start);
    }
    uint8_t first[PatternEnd];
    if (!walk.firstFound) {
        // The search ends where the archiver's 64 KB of search in steps of 12 ends.
        constexpr uint64_t LastStart = 65543;
        uint64_t at = 0;
        Search found = searchIdentifier(in, walk.scanPos, LastStart, true, &at);
        if (found == Search::Unreadable) return stop(walk, WalkUnreadable);
        if (found == Search::None) return stop(walk, WalkAtEnd);
        if (in->seek(at) != 0) return stop(walk, WalkUnreadable);
        // A size byte of 0 there is an end mark, as after a member.
        if (in->read(first, PatternEnd) != size_t(PatternEnd) || first[0] == 0) return stop(walk, WalkAtEnd);
        walk.scanPos = at;
        walk.firstFound = true;
        return readAt(walk, at, first, nameOut);
    }
    if (in->seek(walk.scanPos) != 0) return stop(walk, WalkUnreadable);
    size_t got = in->read(first, PatternEnd);
    // Nothing more, or the end mark: the end.
    if (got == 0 || first[0] == 0) return stop(walk, WalkAtEnd);
    if (got == size_t(PatternEnd) && isMethodIdentifier(first + HdrMethod))
        return readAt(walk, walk.scanPos, first, nameOut);
    return strayBytes(walk);
}
