// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: the letters of ZAMORAX_DRIVES ("A=/;B=/media/floppy:DOCS"), the
// current drive, each drive's current directory, and the start directory
// (the host working directory seen through the mapping).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crt/console.h"
#include "platform/dos/dos_internal.h"
#include "platform/text/sjis.h"

namespace {

// Maps DOS drive letters onto host directories and translates paths both ways. The table below,
// the current drive index and the started flag are shared by the whole code; startDrives fills
// them from the environment and sets the flag last, so a failed start is redone from scratch.
// Public calls reach the table through ensureStarted or a helper that runs it, so the mapping
// loads at first use unless dosStart ran earlier. Host paths are matched to the drive with the
// longest root, then renamed component by component to DOS names. Each drive keeps its directory
// twice, as host components and as DOS names, which must change together.
DosDrive drives[DosDriveLetters];
int currentDrive = 0;
bool started = false;
constexpr size_t LabelMax = 11;

// "/a/./b/../c/" -> "/a/c"; relative paths are taken from the host cwd.
std::string normalizeHost(const std::string& path)
{
    // Purely textual, so it also works for paths that do not exist; a ".." after a link drops the
    // link's name instead of following it. An empty result means the host working directory could
    // not be read.
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return std::string();
        full = dosJoinHost(cwd, full);
    }
    std::vector<std::string> parts;
    for (const std::string& c : dosSplitList(full, '/')) {
        if (c == "..") {
            // A ".." at the root is dropped, so "/../a" becomes "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
    }
    std::string out;
    for (const std::string& c : parts)
        out += "/" + c;
    return out.empty() ? "/" : out;
}

// Canonical form of a drive root: realpath when it exists, else the lexical form.
std::string canonicalRoot(const std::string& path)
{
    char real[PATH_MAX];
    // Host paths are later compared with the root as text, so links in it are resolved here. A
    // directory that is missing at start still gets a root, and dosRootReachable tests it again at
    // each use.
    if (realpath(path.c_str(), real))
        return real;
    return normalizeHost(path);
}

bool parseLabel(const std::string& utf8, std::string& out, std::string& why)
{
    if (!utf8ToSjis(utf8, out)) {
        why = "the volume label has characters Shift-JIS cannot hold";
        return false;
    }
    // The limit counts Shift-JIS bytes, so a double-byte character uses two of the 11.
    if (out.size() > LabelMax) {
        why = "the volume label is longer than 11 characters";
        return false;
    }
    for (size_t i = 0; i < out.size(); i += size_t(sjisCharLengthAt(out, i))) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        // The second byte of a double-byte character can lie in the range 'a' to 'z'; stepping
        // over the pair keeps the upper-casing below from turning it into another character.
        if (sjisCharLengthAt(out, i) == 2) {
            continue;
        } else if (b < 0x20) {
            why = "the volume label has control characters";
            return false;
        } else if (b >= 'a' && b <= 'z') {
            out[i] = static_cast<char>(b - 0x20);
        }
    }
    return true;
}

// Reads ZAMORAX_DRIVES into the table; false with a message in why.
bool parseDrives(const char* mapping, std::string& why)
{
    // Clearing the whole table first drops leftovers of a failed parse and also puts each drive's
    // current directory back at its root.
    for (DosDrive& d : drives)
        d = DosDrive{};
    // An unset or empty mapping gives A: the whole host tree.
    if (!mapping || !*mapping) {
        drives[0].mapped = true;
        drives[0].root = "/";
        return true;
    }
    for (const std::string& item : dosSplitList(mapping, ';')) {
        if (item.empty())
            continue;
        char letter = item[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 0x20);
        // Three characters is the shortest form that can hold a directory, so "A=" is refused
        // here, while "A=:X" passes and fails below once its label is cut off.
        if (item.size() < 3 || letter < 'A' || letter > 'Z' || item[1] != '=') {
            why = "'" + item + "' is not LETTER=DIRECTORY[:LABEL]";
            return false;
        }
        std::string dir = item.substr(2);
        std::string label;
        // The label follows the last colon, when what follows holds no slash.
        size_t colon = dir.rfind(':');
        // "/media/floppy:DOCS" splits at index 13 into the directory "/media/floppy" and the label
        // "DOCS". In "/mnt/a:b/c" a slash follows the colon, so the colon stays part of the
        // directory.
        if (colon != std::string::npos && dir.find('/', colon) == std::string::npos) {
            if (!parseLabel(dir.substr(colon + 1), label, why)) {
                why = "drive " + std::string(1, letter) + ": " + why;
                return false;
            }
            dir.resize(colon);
        }
        if (dir.empty()) {
            why = "drive " + std::string(1, letter) + ": has no directory";
            return false;
        }
        DosDrive& d = drives[letter - 'A'];
        if (d.mapped) {
            why = "drive " + std::string(1, letter) + ": is mapped twice";
            return false;
        }
        d.mapped = true;
        d.root = canonicalRoot(dir);
        d.label = label;
        // Happens for a relative directory when neither realpath nor getcwd gives an answer.
        if (d.root.empty()) {
            why = "drive " + std::string(1, letter) + ": cannot resolve " + dir;
            return false;
        }
    }
    // Reached without any drive when the mapping holds nothing but separators, such as ";".
    for (const DosDrive& d : drives)
        if (d.mapped)
            return true;
    why = "no drive is mapped";
    return false;
}

// Host path below root, as components; false when root does not hold path.
bool componentsBelow(const std::string& root, const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    std::string rest;
    if (root == "/") {
        rest = path;
    } else if (path == root) {
        // The path is the root itself: success with no components.
        return true;
    } else if (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        rest = path.substr(root.size());
    } else {
        return false;
    }
    for (const std::string& c : dosSplitList(rest, '/'))
        if (!c.empty())
            out.push_back(c);
    return true;
}

// The drive with the longest root holding path, -1 when none.
int driveHolding(const std::string& path, std::vector<std::string>& parts)
{
    int best = -1;
    size_t bestLen = 0;
    std::vector<std::string> tmp;
    for (int k = 0; k < DosDriveLetters; ++k) {
        const DosDrive& d = drives[k];
        if (!d.mapped || !componentsBelow(d.root, path, tmp))
            continue;
        // With A=/ and B=/media/floppy, /media/floppy/docs fits both, but B's root has 13
        // characters against 1, so the result is B with the single component docs. On equal
        // lengths the lower letter stays. parts is left alone when no drive fits.
        if (best < 0 || d.root.size() > bestLen) {
            best = k;
            bestLen = d.root.size();
            parts = tmp;
        }
    }
    return best;
}

// Bytes of "X:\\A\\B" for these components, without the NUL.
size_t dosPathBytes(const std::vector<std::string>& dosParts)
{
    // The 3 covers "X:\"; components A and B add 1 and 2 (the separator), giving 6 for "X:\A\B".
    size_t bytes = 3;
    for (size_t i = 0; i < dosParts.size(); ++i)
        bytes += dosParts[i].size() + (i ? 1 : 0);
    return bytes;
}

// True when the machine can hold a directory as current: its DOS path fits
// DosPathMax and its host path fits PATH_MAX.
bool holdable(const DosDrive& d, const std::vector<std::string>& hostParts,
              const std::vector<std::string>& dosParts)
{
    // Both comparisons are strict to leave a byte for the terminating NUL.
    return dosPathBytes(dosParts) < static_cast<size_t>(DosPathMax) &&
           dosHostDir(d, hostParts).size() < static_cast<size_t>(PATH_MAX);
}

// The DOS names of the components; names given before in the same memo
// (by host path) are taken from it.
std::vector<std::string> dosNamesOf(const DosDrive& d, const std::vector<std::string>& hostParts,
                                    DosNameMemo* memo = nullptr)
{
    std::vector<std::string> names;
    std::string dir = d.root;
    for (const std::string& c : hostParts) {
        std::string path = dosJoinHost(dir, c);
        if (!memo) {
            names.push_back(dosNameOfHost(dir, c));
        } else {
            // The key is the full host path, not the component, since the same name in two
            // directories can have different DOS names.
            auto known = memo->names.find(path);
            if (known == memo->names.end())
                known = memo->names.emplace(path, dosNameOfHost(dir, c)).first;
            names.push_back(known->second);
        }
        dir = std::move(path);
    }
    return names;
}

}  // namespace

std::string dosHostDir(const DosDrive& d, const std::vector<std::string>& parts)
{
    std::string path = d.root;
    for (const std::string& c : parts)
        path = dosJoinHost(path, c);
    return path;
}

namespace {

// Makes the host directory dir (as given on the command line) the working
// directory: 0, or 2 with the reason in why when it is no directory, cannot
// be entered or lies on no drive.
int enterStartDir(const char* dir, std::string& why)
{
    char real[PATH_MAX];
    struct stat st;
    // The resolved form is needed because drive roots are resolved too. errno belongs to whichever
    // of the two calls failed.
    if (!realpath(dir, real) || stat(real, &st) != 0) {
        why = std::string(dir) + ": " + std::strerror(errno);
        return 2;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = std::string(dir) + " is not a directory";
        return 2;
    }
    std::vector<std::string> parts;
    // Tested before chdir, so a directory outside the drives leaves the process where it was. It
    // needs the drive table already parsed.
    if (driveHolding(real, parts) < 0) {
        const char* mapping = std::getenv("ZAMORAX_DRIVES");
        why = std::string(dir) + " lies on no drive of ZAMORAX_DRIVES (" + (mapping ? mapping : "") + ")";
        return 2;
    }
    if (chdir(real) != 0 || access(real, R_OK | X_OK) != 0) {
        why = std::string("cannot read ") + dir + ": " + std::strerror(errno);
        return 2;
    }
    return 0;
}

// Reads the mapping and the start directory (dir, or the host working
// directory when null): 0, or the exit status with the reason in why.
int startDrives(const char* dir, std::string& why)
{
    if (!parseDrives(std::getenv("ZAMORAX_DRIVES"), why)) {
        why = "ZAMORAX_DRIVES: " + why;
        return 1;
    }
    // Must follow parseDrives and precede getcwd: enterStartDir looks up the drives and moves the
    // process, and the code below then treats the new working directory like an inherited one.
    if (dir != nullptr) {
        int status = enterStartDir(dir, why);
        if (status != 0)
            return status;
    }
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        why = std::string("cannot read the current directory: ") + std::strerror(errno);
        return 1;
    }
    std::vector<std::string> parts;
    int drive = driveHolding(cwd, parts);
    if (drive < 0) {
        why = std::string("the current directory ") + cwd + " lies on no drive of ZAMORAX_DRIVES";
        return 1;
    }
    if (access(cwd, R_OK | X_OK) != 0) {
        why = std::string("cannot read the current directory ") + cwd + ": " + std::strerror(errno);
        return 1;
    }
    DosDrive& d = drives[drive];
    // The drive holding the start directory gets its components; the other drives keep empty
    // lists, which stand for their roots.
    d.cwdHost = parts;
    d.cwdDos = dosNamesOf(d, parts);
    if (!holdable(d, d.cwdHost, d.cwdDos)) {
        why = std::string("the current directory ") + cwd + " is too deep: its DOS path would pass " +
              std::to_string(DosPathMax - 1) + " bytes";
        return 1;
    }
    currentDrive = drive;
    // Set after the last check that can fail, so a failed start is not taken for a usable table.
    started = true;
    return 0;
}

void ensureStarted()
{
    // The lazy path for callers that did not run dosStart: it starts in the host working
    // directory, and a failure ends the process instead of returning.
    if (started)
        return;
    std::string why;
    int status = startDrives(nullptr, why);
    if (status != 0) {
        consoleClose();  // the message must reach the normal screen
        std::fprintf(stderr, "zamorax: %s\n", why.c_str());
        std::exit(status);
    }
}

}  // namespace

int dosStart(const char* startDir)
{
    // Once started, a later startDir is ignored until dosResetDrives runs.
    if (started)
        return 0;
    std::string why;
    int status = startDrives(startDir, why);
    if (status != 0)
        std::fprintf(stderr, "zamorax: %s\n", why.c_str());
    return status;
}

void dosResetDrives()
{
    // The next call that needs a drive reads the environment again.
    started = false;
    currentDrive = 0;
    for (DosDrive& d : drives)
        d = DosDrive{};
}

DosDrive* dosDrive(int drive)
{
    // Has to come before the lookup, as the table is empty until the start. The result points into
    // the table itself, so changes made through it affect the drive.
    ensureStarted();
    if (drive < 0 || drive >= DosDriveLetters || !drives[drive].mapped)
        return nullptr;
    return &drives[drive];
}

int dosCurrentDrive()
{
    ensureStarted();
    return currentDrive;
}

bool dosRootReachable(int drive)
{
    const DosDrive* d = dosDrive(drive);
    struct stat st;
    // Asks the host each time, so a directory that vanishes or returns while the program runs is
    // noticed. Listing needs read permission, entering needs execute.
    return d && stat(d->root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(d->root.c_str(), R_OK | X_OK) == 0;
}

int dosCheckReady(int drive)
{
    if (!dosDrive(drive)) {
        dosSetError(DosErrInvalidDrive);
        return 0;
    }
    for (;;) {
        if (dosRootReachable(drive))
            return 1;
        // Critical code 2 becomes DOS error 19 + 2 = 21, not ready. A retry answer tests the root
        // again; with no handler installed the answer is fail, which ends the loop.
        if (dosFailCritical(2, false, drive) != DosRetry)
            return 0;
    }
}

int dosGetDisk() { return dosCurrentDrive(); }

int dosSelectDisk(int drive)
{
    // An unmapped drive leaves the current one as it is, and the caller still gets the count.
    if (dosDrive(drive))
        currentDrive = drive;
    int count = 0;
    for (int k = 0; k < DosDriveLetters; ++k)
        if (drives[k].mapped)
            count = k + 1;
    return count;
}

int dosDriveReady(int drive)
{
    char letter[3] = {static_cast<char>('A' + (drive & 0x1F)), ':', 0};
    DosCall call("ready", letter);
    // An unmapped drive returns 0 here without setting an error, unlike in dosCheckReady.
    if (!dosDrive(drive))
        return 0;
    return dosCheckReady(drive);
}

int dosGetCwd(char* buf, int size)
{
    // Opened first so that failures below are logged under this service's name.
    DosCall call(FaultService::Getcwd, nullptr);
    int drive = dosCurrentDrive();
    if (dosFaulted(FaultService::Getcwd, nullptr, false, drive, DosErrPathNotFound))
        return -1;
    if (!dosCheckReady(drive))
        return -1;
    const DosDrive& d = drives[drive];
    std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    for (size_t i = 0; i < d.cwdDos.size(); ++i) {
        if (i)
            path += '\\';
        path += d.cwdDos[i];
    }
    // The root alone is "A:\", which needs a size of at least 4 with its NUL. On failure buf is
    // not written.
    if (!buf || size <= 0 || path.size() >= static_cast<size_t>(size)) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return 0;
}

int dosChdir(const char* path)
{
    DosCall call(FaultService::Chdir, path);
    std::string name = dosLastComponent(path);
    DosPath p;
    if (dosFaulted(FaultService::Chdir, name.c_str(), false, dosCurrentDrive(), DosErrPathNotFound))
        return -1;
    if (dosResolve(path, p) != 0)
        return -1;
    // With an empty leaf, p.parts already names the target directory; otherwise the last component
    // must be an existing directory and is appended in both its host and DOS form.
    if (!p.leaf.empty()) {
        if (!p.exists || !S_ISDIR(p.mode)) {
            dosSetError(DosErrPathNotFound);
            return -1;
        }
        p.parts.push_back(p.hostLeaf);
        p.dosParts.push_back(p.leaf);
    }
    DosDrive& d = drives[p.drive];
    if (!holdable(d, p.parts, p.dosParts)) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    // A directory reached through a link is entered only where what it is
    // lies inside the drive.
    int dirFd = dosOpenDirInDrive(p.drive, dosHostDir(d, p.parts));
    // The descriptor serves purely as a test and is closed at once.
    if (dirFd < 0) {
        dosSetError(DosErrPathNotFound);
        return -1;
    }
    close(dirFd);
    // Assigned after all checks, so a failed call keeps the old directory. The change applies to
    // the drive named in the path; the current drive stays selected.
    d.cwdHost = p.parts;
    d.cwdDos = p.dosParts;
    return 0;
}

bool dosRootHolds(const std::string& root, const std::string& path)
{
    std::vector<std::string> parts;
    return componentsBelow(root, path, parts);
}

namespace {

// The drive that holds a host path (the path as given, else its real path)
// and the path's components below the drive's root; -1 for none.
int driveOfHost(const std::string& hostPath, std::vector<std::string>& parts)
{
    ensureStarted();
    // The path as given is tried first, so a link inside a drive keeps its own name there. The
    // real path helps when a link outside all drives leads into one; it requires that the path
    // exists.
    int drive = driveHolding(normalizeHost(hostPath), parts);
    if (drive < 0) {
        char real[PATH_MAX];
        if (!realpath(hostPath.c_str(), real))
            return -1;
        drive = driveHolding(real, parts);
    }
    return drive;
}

}  // namespace

bool dosHostOnDrive(const std::string& hostPath)
{
    std::vector<std::string> parts;
    return driveOfHost(hostPath, parts) >= 0;
}

bool dosFromHostPath(const std::string& hostPath, std::string& dosOut, DosNameMemo* memo)
{
    std::vector<std::string> parts;
    int drive = driveOfHost(hostPath, parts);
    if (drive < 0)
        return false;
    // A memo passed to several calls spares repeated name lookups for the directories their paths
    // share.
    std::vector<std::string> names = dosNamesOf(drives[drive], parts, memo);
    dosOut = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            dosOut += '\\';
        dosOut += names[i];
    }
    return true;
}

bool dosToHostPath(const char* dosPath, char* hostOut, size_t size)
{
    DosPath p;
    if (dosResolve(dosPath, p) != 0)
        return false;
    std::string host = dosHostPathOf(p);
    // A host path of exactly size bytes is refused, since the NUL needs one more; hostOut then
    // stays unwritten.
    if (!hostOut || host.size() >= size)
        return false;
    std::memcpy(hostOut, host.c_str(), host.size() + 1);
    return true;
}

bool dosFromHost(const char* hostPath, char* dosOut, size_t size)
{
    std::string dos;
    // dosOut must point to at least size bytes; it is written on success alone.
    if (!dosFromHostPath(hostPath, dos) || dos.size() >= size)
        return false;
    std::memcpy(dosOut, dos.c_str(), dos.size() + 1);
    return true;
}
