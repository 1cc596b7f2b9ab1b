// SPDX-License-Identifier: GPL-3.0-or-later
// Host names as text, the kind of a host name, and a host file's readable text.
#include "batch/hosttext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "docs/kinds.h"
#include "platform/text/sjis.h"
#include "docs/readable.h"

std::string hostText(const std::string& bytes)
{
    // Printable ASCII without a backslash, the common name, is its own text.
    bool plain = true;
    for (char c : bytes)
        plain = plain && c >= 0x20 && c < 0x7F && c != '\\';
    if (plain)
        return bytes;
    if (!isUtf8(bytes.data(), bytes.size()))
        return sjisToEscapedUtf8(bytes.data(), bytes.size());
    std::string out;
    out.reserve(bytes.size());
    size_t from = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b != 0x7F && b != '\\')
            continue;
        out.append(bytes, from, i - from);
        // The ASCII bytes escape the same way in both decodings.
        out += sjisToEscapedUtf8(&bytes[i], 1);
        from = i + 1;
    }
    out.append(bytes, from, std::string::npos);
    return out;
}

int documentText(const char* path, std::string& text, std::string& reason)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        reason = fd >= 0 && S_ISDIR(st.st_mode) ? "a folder, not a document" : std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return 1;
    }
    if (const char* why = textlessKindReason(kindOfName(kindKey(path).c_str()))) {
        reason = why;
        close(fd);
        return 1;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            close(fd);
            return 1;
        }
        if (n == 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    close(fd);
    TitleField where = titleFieldOf(kindKey(path).c_str());
    size_t from = size_t(where.titleOffset) + size_t(where.titleLength);
    text = readableText(data.data(), data.size(), from);
    return 0;
}
