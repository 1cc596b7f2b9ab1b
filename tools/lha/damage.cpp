// Whether an archive's members can be walked to its end: liblhasa stops
// quietly at a damaged header or cut data, as at the end.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "damage.h"
#include "header.h"
#include "platform/sys/unique_fd.h"

namespace lha {

std::string walkDamage(const uint8_t* data, size_t size, int membersRead) {
    uint64_t off = 0;
    int walked = 0;
    while (off < size) {
        ParsedHeader h;
        std::string error;
        HeaderResult r = parseHeader(data + off, size - off, h, error);
        if (r == HeaderResult::End) return "";
        if (r == HeaderResult::Bad) {
            // A program stub before the first header, or a header form this
            // walk does not know but the reader got past: not damage.
            if (walked == 0 || membersRead > walked) return "";
            return "damaged header at byte " + std::to_string(off) + " (" + error + ") after " +
                   std::to_string(walked) + " member" + (walked == 1 ? "" : "s") + "; the rest is not reached";
        }
        uint64_t length = h.headerLength + h.dataLength;
        if (length > size - off)
            return "cut short: the member at byte " + std::to_string(off) + " lacks " +
                   std::to_string(length - (size - off)) + " bytes";
        off += length;
        ++walked;
    }
    return "";
}

std::string fileWalkDamage(const std::string& path, int membersRead) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0) return "cannot read it again to check its end";
    size_t size = static_cast<size_t>(st.st_size);
    if (size == 0) return "";
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    fd.reset();
    if (p == MAP_FAILED) return "cannot read it again to check its end";
    std::string problem = walkDamage(static_cast<const uint8_t*>(p), size, membersRead);
    munmap(p, size);
    return problem;
}

}  // namespace lha
