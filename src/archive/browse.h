// SPDX-License-Identifier: GPL-3.0-or-later
// The archive view: an LZH archive's document members listed like a directory.
#pragma once
#include <cstdint>

#include "lzh/lzh.h"
#include "docs/catalogue.h"
#include "docs/program.h"

// What reading an archive's members came to.
enum MembersRead {
    MembersAll,          // every document member the archiver reaches is a row
    MembersTooMany,      // the catalogue is full and document members are left
    MembersDamaged,      // the walk ended at a damaged header, or a member runs past the archive's end
    MembersUnreadable,   // the archive could not be read on (a seek failed)
};

// Fills the archive catalogue (ctx.list.archive) from the walk (its
// archiveFile open, scanPos where the search begins): its document members
// in archive order, at most 512, each with the title read from its decoded
// start; a progress count is shown on row 12. A row is named as a directory
// listing names a host file of the member's name (upper case, or an alias
// when it does not fit 8.3), and keeps the member's stored path for
// extraction. A member of OS/2 extended attributes is no row. A document
// member whose data runs past the archive's end is no row: it ends the
// reading as MembersDamaged.
MembersRead readArchiveMembers(ProgramContext& ctx, ArchiveWalk& walk);

// The list screen's loop over a catalogue's rows (the frame's runListScreen),
// run for its owner (the frame's state).
struct ListLoop {
    void (*run)(void* owner, FileEntry** entries, int16_t* countRef);
    void* owner;
};

// Opens the archive of directory row rowIndex, runs listLoop on the archive
// catalogue until the user leaves it, then gives the directory list back
// as it was. Does nothing while archiveMode is 1.
void browseArchive(ProgramContext& ctx, int rowIndex, ListLoop listLoop);
