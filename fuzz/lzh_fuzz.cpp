// Fuzz target: the member header walk over any bytes. Every name must be a
// string of at most 19 bytes, and the walk must end: each header starts
// after the one before, so there are fewer members than bytes.
#include <cstring>

#include "archive/lh5.h"
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!openInput(data, size)) std::abort();
    char name[MemberNameSize + 8];
    memset(name, 0x55, sizeof name);
    size_t members = 0;
    while (readMemberHeader(name)) {
        if (++members > size) std::abort();
        if (strnlen(name, MemberNameSize) >= size_t(MemberNameSize)) std::abort();
        if (name[MemberNameSize] != 0x55) std::abort();
        if (startMemberDecode() == 0) {
            int n = 0;
            while (nextDecodedByte() >= 0)
                if (++n > 399) std::abort();
        }
    }
    closeInput();
    return 0;
}
