// SPDX-License-Identifier: GPL-3.0-or-later
// The environment in DOS form: PATH as DOS paths joined by ";" (host
// elements on no drive, or missing, are left out), TMP as the DOS path of
// the host's temporary folder (TMP, else TMPDIR, else /tmp: the first that
// lies on a drive), COMSPEC as the DOS path of the host COMSPEC, else
// $SHELL, else /bin/sh. Other names are not in the DOS environment.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_host.h"
#include "platform/dos/dos_internal.h"

namespace {

std::string pathValue, tmpValue, comspecValue;

bool isDirectory(const std::string& host)
{
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* dosPathValue()
{
    const char* host = std::getenv("PATH");
    if (!host)
        return nullptr;
    pathValue.clear();
    DosNameMemo memo;
    for (const std::string& elem : dosSplitList(host, ':')) {
        std::string dos;
        if (elem.empty() || !isDirectory(elem) || !dosFromHostPath(elem, dos, &memo))
            continue;
        if (!pathValue.empty())
            pathValue += ';';
        pathValue += dos;
    }
    return pathValue.c_str();
}

}  // namespace

bool dosEachPathFolderHolding(const char* name, bool (*found)(const char* dosFolder, void* user), void* user)
{
    const char* host = std::getenv("PATH");
    std::string leaf;
    if (!host || !name || !dosCanonicalName(name, leaf))
        return false;
    DosNameMemo memo;
    for (const std::string& elem : dosSplitList(host, ':')) {
        std::string hostName, dos;
        if (elem.empty() || !isDirectory(elem) || !dosHostOnDrive(elem) ||
            dosLookupRemembered(elem, leaf, hostName, nullptr) != 1)
            continue;
        if (dosFromHostPath(elem, dos, &memo) && found(dos.c_str(), user))
            return true;
    }
    return false;
}

namespace {

const char* dosFormOf(const char* host, std::string& value)
{
    if (!host || !*host || !dosFromHostPath(host, value))
        return nullptr;
    return value.c_str();
}

}  // namespace

const char* dosGetEnv(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "PATH") == 0)
        return dosPathValue();
    if (std::strcmp(name, "TMP") == 0) {
        const char* const places[] = {std::getenv("TMP"), std::getenv("TMPDIR"), "/tmp"};
        for (const char* host : places)
            if (const char* dos = dosFormOf(host, tmpValue))
                return dos;
        return nullptr;
    }
    if (std::strcmp(name, "COMSPEC") == 0) {
        const char* host = std::getenv("COMSPEC");
        if (!host || !*host)
            host = std::getenv("SHELL");
        if (!host || !*host)
            host = "/bin/sh";
        return dosFormOf(host, comspecValue);
    }
    return nullptr;
}
