// SPDX-License-Identifier: GPL-3.0-or-later
// Document kinds by extension and the title geometry.
#include "docs/kinds.h"

#include <cstring>
#include <string>

namespace {

// Both tables end with an empty string; comparisons are exact (DOS names are upper case).
constexpr const char* KindExtensions[] = {"CTL", "JSW", "JAW", "JSH", "LZH", "JAC", "JAH", "JBW", ""};
constexpr int16_t KindOfExtension[] = {KindIchitaro, KindIchitaro, KindIchitaro, KindHanako,
                                       KindArchive, KindSanshiro, KindHanako, KindIchitaro};
constexpr const char* DocumentExtensions[] = {"CTL", "JSW", "JAW", "JSH", "JAC", "JAH", "JBW", ""};

// The three bytes of an extension in one word, the first lowest.
constexpr uint32_t packed(const char* ext)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(ext[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(ext[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(ext[2])) << 16;
}

template <size_t N>
struct PackedTable {
    uint32_t words[N - 1];
    int count;
};

template <size_t N>
constexpr PackedTable<N> packAll(const char* const (&table)[N])
{
    PackedTable<N> out{};
    for (size_t i = 0; i + 1 < N; ++i)
        out.words[i] = packed(table[i]);
    out.count = static_cast<int>(N - 1);
    return out;
}

// Every extension of the tables is three bytes long.
constexpr bool allThreeBytes(const char* const* table)
{
    for (int i = 0; table[i][0] != '\0'; ++i)
        if (table[i][1] == '\0' || table[i][2] == '\0' || table[i][3] != '\0')
            return false;
    return true;
}
static_assert(allThreeBytes(KindExtensions) && allThreeBytes(DocumentExtensions));

constexpr auto KindWords = packAll(KindExtensions);
constexpr auto DocumentWords = packAll(DocumentExtensions);

// Position of the extension of name in table (0-based), -1 when name has
// no dot or the table does not hold it. Asked several times for every row
// loaded: the extension is compared as one word with each entry.
template <size_t N>
int extensionIndex(const char* name, const PackedTable<N>& table)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
        return -1;
    const char* ext = dot + 1;
    if (ext[0] == '\0' || ext[1] == '\0' || ext[2] == '\0' || ext[3] != '\0')
        return -1;
    uint32_t word = packed(ext);
    for (int i = 0; i < table.count; ++i)
        if (table.words[i] == word)
            return i;
    return -1;
}

}  // namespace

int16_t kindOfName(const char* name)
{
    int i = extensionIndex(name, KindWords);
    return i < 0 ? KindOther : KindOfExtension[i];
}

bool isListedName(const char* dosName, bool directory)
{
    return directory || kindOfName(dosName) != KindOther;
}

int16_t documentTypeIndex(const char* name)
{
    return static_cast<int16_t>(extensionIndex(name, DocumentWords) + 1);
}

TitleField titleFieldOf(const char* name)
{
    return titleFieldOfKind(kindOfName(name), name);
}

TitleField titleFieldOfKind(int16_t kind, const char* name)
{
    switch (kind) {
    case KindIchitaro:
    case KindSanshiro:
        return {64, 60};
    case KindHanako:
        return {64, static_cast<int16_t>(std::strcmp(std::strchr(name, '.') + 1, "JAH") == 0 ? 60 : 64)};
    default:
        return {0, 0};
    }
}

std::string kindKey(const std::string& name)
{
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    size_t length = name.size() - dot - 1;
    if (length < 1 || length > 3)
        return std::string();
    std::string key = "X.";
    for (size_t i = dot + 1; i < name.size(); ++i) {
        char c = name[i];
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}
