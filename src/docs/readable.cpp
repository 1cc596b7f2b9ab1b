// SPDX-License-Identifier: GPL-3.0-or-later
#include "docs/readable.h"

#include <vector>

#include "docs/kinds.h"
#include "platform/text/sjis.h"

namespace {

// Bytes of the text character at p (n bytes there): 1 or 2, 0 when none starts there.
int characterAt(const uint8_t* p, size_t n)
{
    uint8_t b = p[0];
    if (b == '\t' || (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))
        return 1;
    char32_t ch = 0;
    if (sjisCharLength(p, n) != 2 || cp932Decode(p, n, ch) != 2)
        return 0;
    bool userDefined = ch >= 0xE000 && ch <= 0xF8FF;
    return userDefined ? 0 : 2;
}

// Bytes of the line break at p: 2 for CR LF, 1 for a CR, LF or form feed alone, else 0.
int lineBreakAt(const uint8_t* p, size_t n)
{
    if (p[0] == '\r')
        return n >= 2 && p[1] == '\n' ? 2 : 1;
    return p[0] == '\n' || p[0] == '\f' ? 1 : 0;
}

bool isBlank(const uint8_t* p, int len)
{
    return len == 1 ? p[0] == ' ' || p[0] == '\t' : p[0] == 0x81 && p[1] == 0x40;
}

// The lines of the stretch data[start, end), each ended by "\n", without
// the lines of blanks only at its start and end.
std::string linesOf(const uint8_t* data, size_t start, size_t end)
{
    std::vector<std::string> lines(1);
    std::vector<bool> blank(1, true);
    for (size_t i = start; i < end;) {
        int br = lineBreakAt(data + i, end - i);
        if (br > 0) {
            lines.emplace_back();
            blank.push_back(true);
            i += size_t(br);
            continue;
        }
        int len = characterAt(data + i, end - i);
        blank.back() = blank.back() && isBlank(data + i, len);
        lines.back().append(reinterpret_cast<const char*>(data + i), size_t(len));
        i += size_t(len);
    }
    size_t first = 0, last = lines.size();
    while (first < last && blank[first])
        ++first;
    while (last > first && blank[last - 1])
        --last;
    std::string out;
    for (size_t k = first; k < last; ++k)
        out += lines[k] + "\n";
    return out;
}

}  // namespace

std::string readableText(const uint8_t* data, size_t size, size_t from)
{
    for (size_t i = from; i < size;) {
        size_t start = i;
        int chars = 0;
        while (i < size) {
            int len = lineBreakAt(data + i, size - i);
            if (len == 0) {
                len = characterAt(data + i, size - i);
                if (len == 0)
                    break;
                chars += isBlank(data + i, len) ? 0 : 1;
            }
            i += size_t(len);
        }
        if (chars >= MinRunChars)
            return linesOf(data, start, i);
        if (i == start)
            i += 1;  // a byte that is no text
    }
    return std::string();
}

const char* textlessKindReason(int16_t kind)
{
    switch (kind) {
    case KindHanako: return "a Hanako figure holds no text to read";
    case KindSanshiro: return "a Sanshiro sheet holds no text to read";
    case KindArchive: return "an LZH archive holds no text to read (open it in the list)";
    default: return nullptr;
    }
}
