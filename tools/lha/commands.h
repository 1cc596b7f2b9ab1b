// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the archiver, one function each; each returns the exit
// status (0, or 1 after any error, reported on stderr).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lha {

struct Switches {
    bool noQuestions = false;  // -m: do not ask before replacing a file
    bool keepPaths = false;    // -x: store (and, for e, use) the directories of names
    int recursive = 0;         // -r1: patterns match below directories too; -r2 (and -r1)
                               // a named directory adds all it holds
    bool ignoreStamps = false; // -c: replace without comparing time stamps
    bool fullPaths = false;    // -p: patterns match stored paths, not file names only
    bool quiet = false;        // -n2: no line per member
    bool archiveTime = false;  // -t: the archive gets its newest member's time
    bool allFiles = false;     // -a: wildcards also match hidden (dot) files
    bool storeOnly = false;    // -z: members are stored, not compressed
    std::string home;          // a home directory: e/x extract into it, a/u/f/m take names below it
    std::string work;          // -w: the folder the temporary archive is written in (absolute), "" beside it
};

enum class PackMode { Add, Update, Freshen, Move, Delete };

// a (always replace), u (replace a member only with a newer file), f (only
// replace members already there, with newer files) and m (a, then the files
// packed are removed); d (Delete: files are patterns of members to remove).
int packCommand(const std::string& archive, const std::vector<std::string>& files, PackMode mode,
                const Switches& sw);
// e (into the current directory, stored paths dropped) and x (paths kept).
int extractCommand(const std::string& archive, const std::vector<std::string>& members, bool keepPaths,
                   const Switches& sw);
// x on an archive held in memory, writing nothing (the fuzz target): the
// stored paths (host components) of the members x would write, each decoded
// (at most decodeLimit bytes) with its length and CRC as stored.
std::vector<std::vector<std::string>> extractInMemory(const uint8_t* data, size_t size, size_t decodeLimit);
int listCommand(const std::string& archive, const std::vector<std::string>& patterns, bool verbose,
                const Switches& sw);
int testCommand(const std::string& archive, const std::vector<std::string>& patterns, const Switches& sw);
// p: writes the members' data to standard output.
int printCommand(const std::string& archive, const std::vector<std::string>& patterns, const Switches& sw);

// The archive a name stands for: ".LZH" added when its last component has no
// extension, and an existing file of that name in another ASCII case taken
// ("docs" is DOCS.LZH or docs.lzh, whichever exists).
std::string archiveName(const std::string& given);
// An archive name made absolute when a home directory will be entered.
std::string absoluteArchiveName(const std::string& name, const Switches& sw);
// Enters the home directory given (created first when asked); false with a
// message when it cannot.
bool enterHome(const Switches& sw, bool create);
// Sets the archive's modification time to a member's stamp (-t).
bool stampArchive(const std::string& archive, uint32_t dosStamp);
// A document of one of the seven kinds the file manager shows titles for.
bool isDocumentName(const std::string& name);

// "lha: WHAT: MESSAGE" on stderr, WHAT made printable.
void complain(const std::string& what, const std::string& message);
// The same line for a member or file the command passes over without an
// error ("skipped (...)"): on stderr, with the errors, so that a program
// that shows only what the archiver says there learns of it too; the exit
// status is not touched.
void notice(const std::string& what, const std::string& message);

}  // namespace lha
