// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the one member-header reader on any bytes, as the header at
// offset 0. A header it takes must lie within the bytes read, and what it
// gives must hold together: a NUL-terminated path of whole components
// ("/" between them, none empty or "."), a file name of at most 255 bytes
// that is the path's last component unless cut, and sizes that fit.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lzh/lzh_header.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    static HeaderScratch scratch;
    static MemberHeader member;
    char problem[96];
    MemoryArchiveInput input(data, size);
    input.seek(7);
    if (readMemberHeaderAt(input, 0, data, &member, scratch, problem) != HeaderRead::Member) {
        check(memchr(problem, 0, sizeof problem) != nullptr && problem[0] != '\0');
        return 0;
    }
    check(member.dataStart >= 22 && member.dataStart <= size);
    check(member.dataEnd() >= member.dataStart);
    check(memcmp(member.method, data + 2, 5) == 0);
    const char* end = static_cast<const char*>(memchr(member.path, 0, MemberPathSize));
    check(end != nullptr);
    size_t length = size_t(end - member.path);
    size_t nameLength = strnlen(member.fileName, MemberNameSize);
    check(nameLength < size_t(MemberNameSize));
    check(!member.nameCut || nameLength > 0);
    // Components: no empty one (but a leading "/"), no ".".
    const char* p = member.path + (member.path[0] == '/' ? 1 : 0);
    while (p < end) {
        const char* slash = static_cast<const char*>(memchr(p, '/', size_t(end - p)));
        const char* stop = slash ? slash : end;
        check(stop > p && !(stop - p == 1 && *p == '.'));
        p = slash ? slash + 1 : end;
    }
    check(length == 0 || member.path[length - 1] != '/' || length == 1);
    // The file name ends the path, when both are whole.
    if (nameLength > 0 && length > 0 && !member.nameCut) {
        check(nameLength <= length && memcmp(end - nameLength, member.fileName, nameLength) == 0);
        check(nameLength == length || end[-long(nameLength) - 1] == '/');
    }
    check(member.size == (member.originalSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : member.originalSize));
    return 0;
}
