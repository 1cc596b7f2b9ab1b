// SPDX-License-Identifier: GPL-3.0-or-later
#include "faults.h"

#include <unistd.h>

#include <cerrno>

#include "platform/text/sjis.h"

namespace lha {

bool faultInjected(FaultService service, const std::string& target, bool* half) {
    size_t slash = target.find_last_of('/');
    std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string dosName;
    if (!utf8ToSjis(leaf, dosName)) dosName = leaf;
    FaultHit hit = faultCheck(service, dosName.c_str());
    if (!hit.hit) return false;
    if (hit.shortIo) {
        if (half) *half = true;
        return false;
    }
    errno = hit.hostErrno ? hit.hostErrno : hit.critical == 0 ? EROFS : EIO;
    return true;
}

bool writeWhole(int fd, const void* data, size_t n, const std::string& target) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        bool half = false;
        if (faultInjected(FaultService::Write, target, &half)) return false;
        ssize_t w = ::write(fd, p, half ? (n + 1) / 2 : n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace lha
