// SPDX-License-Identifier: GPL-3.0-or-later
// DOS paths to host paths: drive letter, current directory, components
// looked up by DOS name (any case, aliases known). ".." is taken from the
// component list, never from the host, so no path leaves its drive's root.
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/dos_internal.h"

namespace {

// Components of a DOS path after its drive; '\\' and '/' separate, except
// as the trail byte of a double-byte character.
std::vector<std::string> splitPath(const char* s, bool& absolute)
{
    std::vector<std::string> parts;
    std::string cur;
    absolute = (*s == '\\' || *s == '/');
    for (const char* p = s; *p; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (sjisCharLength(p) == 2) {
            cur += *p++;
            cur += *p;
        } else if (b == '\\' || b == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    parts.push_back(cur);
    return parts;
}

// A directory that could not be read (err): when the drive root is gone too,
// critical error 2 (1 when the handler asks to retry), else the ordinary
// failure (-1).
int failDirectory(int err, int drive)
{
    if (err == ENOENT || err == ENOTDIR) {
        if (!dosRootReachable(drive))
            return dosFailCritical(2, false, drive) == DosRetry ? 1 : -1;
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    return dosFailHost(err, false, drive) == DosRetry ? 1 : -1;
}

// Steps into one directory component: 0, -1 failure, 1 retry.
int stepInto(DosPath& p, const std::string& comp)
{
    if (comp.empty() || comp == ".")
        return 0;
    if (comp == "..") {
        if (p.parts.empty()) {
            dosSetError(DosErrPathNotFound);
            return -1;
        }
        p.parts.pop_back();
        p.dosParts.pop_back();
        p.dir = dosHostDir(*dosDrive(p.drive), p.parts);
        return 0;
    }
    std::string name, host;
    if (!dosCanonicalName(comp, name)) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    int found = dosLookupDirectory(p.dir, name, host);
    if (found < 0)
        return failDirectory(errno, p.drive);
    if (found == 0) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    p.parts.push_back(host);
    p.dosParts.push_back(name);
    p.dir = dosJoinHost(p.dir, host);
    return 0;
}

// The drive and the directory part of path; the last component is left in
// last. The directories are looked at as the lookups need them, so a
// missing one (or a drive that is not ready) shows at its first lookup.
int resolveDir(const char* path, DosPath& p, std::string& last)
{
    p.leaf.clear();
    p.hostLeaf.clear();
    p.exists = true;
    p.mode = 0;
    if (!path) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    unsigned char c0 = static_cast<unsigned char>(path[0]);
    p.drive = dosCurrentDrive();
    if (((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z')) && path[1] == ':') {
        p.drive = (c0 & 0xDF) - 'A';
        path += 2;
    }
    const DosDrive* d = dosDrive(p.drive);
    if (!d) {
        dosSetError(DosErrInvalidDrive);
        return -1;
    }
    bool absolute = false;
    std::vector<std::string> comps = splitPath(path, absolute);
    p.parts = absolute ? std::vector<std::string>() : d->cwdHost;
    p.dosParts = absolute ? std::vector<std::string>() : d->cwdDos;
    p.dir = dosHostDir(*d, p.parts);
    for (size_t i = 0; i + 1 < comps.size(); ++i)
        if (int r = stepInto(p, comps[i]))
            return r;
    last = comps.back();
    return 0;
}

int resolve(const char* dosPath, DosPath& out)
{
    std::string last;
    if (int r = resolveDir(dosPath, out, last))
        return r;
    if (last.empty() || last == "." || last == "..") {
        if (int r = stepInto(out, last))
            return r;
        struct stat st;
        if (stat(out.dir.c_str(), &st) != 0)
            return failDirectory(errno, out.drive);
        return S_ISDIR(st.st_mode) ? 0 : failDirectory(ENOTDIR, out.drive);
    }
    if (!dosCanonicalName(last, out.leaf)) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    struct stat st;
    int found = dosRemembering() ? dosLookupRemembered(out.dir, out.leaf, out.hostLeaf, &st)
                                 : dosLookupName(out.dir, out.leaf, out.hostLeaf, &st);
    if (found < 0)
        return failDirectory(errno, out.drive);
    out.exists = found == 1;
    out.mode = out.exists ? st.st_mode : 0;
    if (!out.exists)
        out.hostLeaf = dosNewHostName(out.leaf);
    return 0;
}

}  // namespace

int dosResolveDir(const char* dosPath, DosPath& out, std::string& last)
{
    int r;
    while ((r = resolveDir(dosPath, out, last)) == 1) {
    }
    return r;
}

int dosResolve(const char* dosPath, DosPath& out)
{
    int r;
    while ((r = resolve(dosPath, out)) == 1) {
    }
    return r;
}

int dosFailDirectory(int err, int drive)
{
    return failDirectory(err, drive);
}

std::string dosHostPathOf(const DosPath& p)
{
    return p.leaf.empty() ? p.dir : dosJoinHost(p.dir, p.hostLeaf);
}

std::string dosLastComponent(const char* dosPath)
{
    if (!dosPath)
        return std::string();
    if (dosPath[0] && dosPath[1] == ':')
        dosPath += 2;
    bool absolute = false;
    return splitPath(dosPath, absolute).back();
}
