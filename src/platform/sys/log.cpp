// SPDX-License-Identifier: GPL-3.0-or-later
// The maintainer's log: one descriptor, opened at start, and one write(2)
// a line.
#include "platform/sys/log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/sjis.h"

namespace {

int logFd = -1;
char programName[32];

// "2027-01-04T05:10:02.123 4242 zamorax " for now.
std::string prefix()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld %ld %s ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  now.tv_nsec / 1000000, static_cast<long>(getpid()), programName);
    return text;
}

std::string quotedIfNeeded(const std::string& escaped)
{
    if (!escaped.empty() && escaped.find_first_of(" \"") == std::string::npos)
        return escaped;
    std::string out = "\"";
    for (char c : escaped) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

bool logOpen(const char* program, const char* path)
{
    if (logFd >= 0)
        close(logFd);
    logFd = -1;
    if (!path)
        return true;
    std::snprintf(programName, sizeof programName, "%s", program ? program : "?");
    // Non-blocking: a FIFO nobody reads fails at once instead of holding up
    // the start, and a full one loses lines instead of stopping the program.
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    if (fd <= 2) {  // standard descriptors were closed: leave them closed
        int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        if (high < 0)
            return false;
        fd = high;
    }
    tzset();
    logFd = fd;
    return true;
}

void logStart(const char* program)
{
    const char* path = std::getenv("ZAMORAX_LOG");
    if (!path || !*path || logOpen(program, path))
        return;
    std::string said = std::string(program) + ": ZAMORAX_LOG: " + utf8ToEscaped(path, std::strlen(path)) + ": " +
                       std::strerror(errno) + " (nothing is logged)\n";
    ssize_t ignored = write(2, said.data(), said.size());
    (void)ignored;
}

bool logOn() { return logFd >= 0; }

void logLine(const char* category, const std::string& details)
{
    if (logFd < 0)
        return;
    std::string line = prefix() + category + ' ';
    for (char c : details) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            line += hex;
        } else {
            line += c;
        }
    }
    line += '\n';
    while (write(logFd, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

std::string logWord(const std::string& utf8) { return quotedIfNeeded(utf8ToEscaped(utf8.data(), utf8.size())); }

std::string logSjisWord(const std::string& sjis)
{
    return quotedIfNeeded(sjisToEscapedUtf8(sjis.data(), sjis.size()));
}

std::string logErrno(int err)
{
    const char* name = strerrorname_np(err);
    const char* what = strerrordesc_np(err);
    if (!name || !what)
        return "errno " + std::to_string(err);
    return std::string(name) + " (" + what + ")";
}

void logIndexUpdate(const std::string& folder, const std::string& what)
{
    if (logOn())
        logLine("index", logWord(folder) + ' ' + what);
}
