// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <cstdlib>

#include "commands.h"
#include "folded_names.h"
#include "header.h"
#include "platform/sys/log.h"
#include "sjis.h"

namespace lha {

std::string archiveName(const std::string& given) {
    size_t slash = given.find_last_of('/');
    std::string base = slash == std::string::npos ? given : given.substr(slash + 1);
    std::string wanted = base.empty() || base.find('.') != std::string::npos ? given : given + ".LZH";
    std::string found = findFoldedPath(wanted);
    return found.empty() ? wanted : found;
}

std::string absoluteArchiveName(const std::string& name, const Switches& sw) {
    if (sw.home.empty() || name.empty() || name[0] == '/') return name;
    char* here = getcwd(nullptr, 0);
    if (!here) return name;
    std::string full = std::string(here) + "/" + name;
    free(here);
    return full;
}

bool enterHome(const Switches& sw, bool create) {
    if (sw.home.empty()) return true;
    if (create && mkdir(sw.home.c_str(), 0777) != 0 && errno != EEXIST) {
        complain(sw.home, std::string("cannot create the directory: ") + std::strerror(errno));
        return false;
    }
    if (chdir(sw.home.c_str()) != 0) {
        complain(sw.home, std::string("cannot enter the directory: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool stampArchive(const std::string& archive, uint32_t dosStamp) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = unixFromDosStamp(dosStamp);
    times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, archive.c_str(), times, 0) != 0) {
        complain(archive, std::string("cannot set its time: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool isDocumentName(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    for (const char* k : {"CTL", "JSW", "JAW", "JSH", "JAC", "JAH", "JBW"})
        if (ext == k) return true;
    return false;
}

namespace {

void sayOnStderr(const char* logKind, const std::string& what, const std::string& message) {
    std::string line = "lha: " + (what.empty() ? "" : printable(what) + ": ") + message + "\n";
    fputs(line.c_str(), stderr);
    if (logOn()) logLine(logKind, (what.empty() ? "" : logWord(what) + ": ") + message);
}

}  // namespace

void complain(const std::string& what, const std::string& message) { sayOnStderr("error", what, message); }

void notice(const std::string& what, const std::string& message) { sayOnStderr("notice", what, message); }

}  // namespace lha
