// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the text planes back in tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/crt/crt.h"

inline uint16_t codeAt(int col, int row)
{
    return vramGetChar(row * TextColumns + col);
}

inline uint8_t attrAt(int col, int row)
{
    return static_cast<uint8_t>(vramGetAttr(row * TextColumns + col) & 0xFF);
}

// The single-byte cells from (col, row) as text; a double-width cell shows as '?'.
inline std::string bytesAt(int col, int row, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i) {
        uint16_t code = codeAt(col + i, row);
        out += code < 0x100 ? static_cast<char>(code) : '?';
    }
    return out;
}

struct Planes {
    uint16_t chars[TextCellCount];
    uint16_t attrs[TextCellCount];

    static Planes now()
    {
        Planes p;
        vramSaveChars(p.chars);
        vramSaveAttrs(p.attrs);
        return p;
    }
    bool operator==(const Planes& o) const
    {
        return std::memcmp(chars, o.chars, sizeof chars) == 0 && std::memcmp(attrs, o.attrs, sizeof attrs) == 0;
    }
};
