// The archive view: an LZH archive's document members listed like a directory.
#pragma once

constexpr int ArchivePathSize = 13;   // an 8.3 name of the current directory and a NUL

// The archive being browsed, a name relative to the current directory.
extern char archivePath[ArchivePathSize];

// Fills the archive catalogue from archiveFile (open, scanPos 0): its
// -lh5- document members in archive order, at most 512, each with the
// title read from its decoded start; a progress count is shown on row 12.
void readArchiveMembers();

// Opens the archive of directory row rowIndex, runs the archive list until
// the user leaves it, then gives the directory list back as it was. Does
// nothing while archiveMode is 1.
void browseArchive(int rowIndex);
