// SPDX-License-Identifier: GPL-3.0-or-later
// Small text rules the DOS services share: Shift-JIS upper-casing and
// splitting lists at a separator.
#include "platform/dos/dos_internal.h"

int dosForbiddenNameByte(uint8_t b)
{
    if (b < 0x20 || b == 0x7F)
        return 1;
    switch (b) {
    case ' ': case '"': case '*': case '+': case ',': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']': case '|':
        return 1;
    default:
        return 0;
    }
}

void dosUpperTypedName(char* name)
{
    auto* p = reinterpret_cast<unsigned char*>(name);
    while (*p) {
        if (sjisCharLength(p) == 2) {
            if (p[0] == 0x82 && p[1] >= 0x81 && p[1] <= 0x9A)
                p[1] -= 0x21;
            p += 2;
        } else {
            if (*p >= 'a' && *p <= 'z')
                *p -= 0x20;
            p++;
        }
    }
}

std::string dosUpperAscii(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); i += size_t(sjisCharLengthAt(out, i))) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b >= 'a' && b <= 'z')
            out[i] = static_cast<char>(b - 0x20);
    }
    return out;
}

std::vector<std::string> dosSplitList(const std::string& text, char sep)
{
    std::vector<std::string> items;
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find(sep, i);
        if (j == std::string::npos)
            j = text.size();
        items.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return items;
}
