// SPDX-License-Identifier: GPL-3.0-or-later
// The titles of host files, read as --list and the title index read them:
// a document's title field (one pread), an archive's document members in
// archive order, each title from the decoded start of the member (the
// header walk and the decoder of the archive view), through pread on the
// file's descriptor. Nothing here writes or says anything: what could not
// be read comes back as problems.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoders/lh5.h"

// One title: a plain document's, or a document member's of an archive.
struct TitleRecord {
    std::string member;    // stored bytes; empty for a plain file
    int16_t kind;
    uint8_t titleLength;   // the field's bytes up to its first NUL
    char title[64];
    unsigned long long size;
    long long seconds;     // the date and time, seconds since the epoch
    bool fromDos;          // a member's: DOS packed, local time, instead of seconds
    uint16_t dosTime;
    uint16_t dosDate;
};

// What could not be read: about the member (empty: the file itself), and why.
struct ReadProblem {
    std::string member;
    std::string reason;
};

// What a host path is to the readers, by its name (and whether it is a folder).
enum PathKind { PathDocument, PathArchive, PathFolder, PathOther };
PathKind kindOfPath(const std::string& path, bool isDir);

// A title record with the field's bytes up to its first NUL (at most 64).
TitleRecord titleRecordOf(std::string member, int16_t kind, const char* field, int length, unsigned long long size,
                          long long seconds);
// A plain document's record from got bytes read at its title field's
// offset (at most the field's length of them are its).
TitleRecord documentRecord(const std::string& name, const char* field, int got, long long size, long long mtime);

// A plain document, name in the folder dirFd: open, the title field, close.
// st (when given) gets the state of the file read.
void readDocument(int dirFd, const std::string& name, std::vector<TitleRecord>& records,
                  std::vector<ReadProblem>& problems, struct stat* st = nullptr);
// An archive: its document members' records in archive order, each title
// from the decoded start of the member (decoder: the caller's, one a
// thread); what is read before a damage is kept. st (when given) gets the
// file's state; a file that could not be opened leaves st->st_ino 0.
void readArchive(int dirFd, const std::string& name, MemberDecoder& decoder, std::vector<TitleRecord>& records,
                 std::vector<ReadProblem>& problems, struct stat* st = nullptr);
// A document or an archive (kind) by the reader of its kind; true when it
// was opened and read (what it holds is in records, st its state).
bool readTitlesOf(int dirFd, const std::string& name, PathKind kind, MemberDecoder& decoder,
                  std::vector<TitleRecord>& records, std::vector<ReadProblem>& problems, struct stat& st);
