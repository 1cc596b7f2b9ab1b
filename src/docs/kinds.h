// SPDX-License-Identifier: GPL-3.0-or-later
// Document kinds by the extension of a DOS name, and where each kind keeps
// its title field.
#pragma once
#include <cstdint>
#include <string>

constexpr int16_t KindDirectory = 0;
constexpr int16_t KindIchitaro = 1;
constexpr int16_t KindHanako = 2;
constexpr int16_t KindSanshiro = 3;
constexpr int16_t KindArchive = 4;
constexpr int16_t KindOther = -1;

// The kind of a DOS name (upper case) by its extension; KindOther when it
// has none of the kinds' extensions.
int16_t kindOfName(const char* name);
// The names a listing of a folder keeps for the rows made of it, the
// directory list's and --list's alike (DosFindScope::keep): every folder,
// and each file whose DOS name (upper case) has the extension of a kind
// that has rows, a document's or an archive's. Decided from the name and
// whether it is a folder alone, before the host is asked anything more.
bool isListedName(const char* dosName, bool directory);
// "X.EXT" with the last extension of a host name (after its last '/') in
// upper case, the form the kind tables compare; "" when it has none of 1-3
// bytes.
std::string kindKey(const std::string& name);
// The document type's number of a DOS name: 1-7 by its extension (CTL JSW
// JAW JSH JAC JAH JBW), 0 for any other name.
int16_t documentTypeIndex(const char* name);
// Where a document's title field lies: titleOffset bytes from the start of
// the file, titleLength bytes long. {0, 0} for a name whose kind carries no
// title (directories, archives, other files).
struct TitleField {
    int16_t titleOffset;
    int16_t titleLength;
};
TitleField titleFieldOf(const char* name);
// The same for a name whose kind (kindOfName) is known already.
TitleField titleFieldOfKind(int16_t kind, const char* name);
// The bytes that hold every kind's title field.
constexpr TitleField AnyTitleField = {64, 64};
