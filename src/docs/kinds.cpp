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

// Position of the extension of name in table (0-based), -1 when name has
// no dot or the table does not hold it.
int extensionIndex(const char* name, const char* const* table)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
        return -1;
    // Compared here byte by byte: asked several times for every row loaded,
    // where most entries differ at their first byte.
    const char* ext = dot + 1;
    for (int i = 0; table[i][0] != '\0'; ++i) {
        const char* entry = table[i];
        int k = 0;
        while (entry[k] != '\0' && ext[k] == entry[k])
            ++k;
        if (entry[k] == '\0' && ext[k] == '\0')
            return i;
    }
    return -1;
}

}  // namespace

int16_t kindOfName(const char* name)
{
    int i = extensionIndex(name, KindExtensions);
    return i < 0 ? KindOther : KindOfExtension[i];
}

bool isListedName(const char* dosName, bool directory)
{
    return directory || kindOfName(dosName) != KindOther;
}

int16_t documentTypeIndex(const char* name)
{
    return static_cast<int16_t>(extensionIndex(name, DocumentExtensions) + 1);
}

TitleField titleFieldOf(const char* name)
{
    switch (kindOfName(name)) {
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
