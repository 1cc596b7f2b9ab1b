// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the Shift-JIS tables. Any bytes convert to valid UTF-8; any
// text that converts to Shift-JIS converts back to itself (in the CP932
// spelling of the characters with two spellings); every
// double-byte code with a character maps back onto a code of the same
// character, and its cells back onto the code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string utf8 = sjisToUtf8(bytes, size);
    if (!isUtf8(utf8.data(), utf8.size()))
        std::abort();

    std::string text(bytes, size), sjis;
    if (isUtf8(text.data(), text.size()) && utf8ToSjis(text, sjis) &&
        sjisToUtf8(sjis.data(), sjis.size()) != cp932Spelled(text))
        std::abort();

    for (size_t i = 0; i + 1 < size; i += 2) {
        uint16_t code = static_cast<uint16_t>(data[i] << 8 | data[i + 1]);
        char32_t ch = sjisCodeToUnicode(code);
        unsigned char back[2];
        int n = ch ? unicodeToSjis(ch, back) : 0;
        if (n == 2 && sjisCodeToUnicode(static_cast<uint16_t>(back[0] << 8 | back[1])) != ch)
            std::abort();
        // A double-byte code's cells come back to it; any other code is two blanks.
        uint16_t cells[2];
        int width = sjisToCells(code, cells);
        bool pair = isSjisLead(data[i]) && isSjisTrail(data[i + 1]);
        if (pair && (cellToSjis(cells[0]) != code || (width == 2 && cells[1] != (cells[0] | 0x80))))
            std::abort();
        if (!pair && (width != 2 || cells[0] != 0x20 || cells[1] != 0x20))
            std::abort();
    }
    return 0;
}
