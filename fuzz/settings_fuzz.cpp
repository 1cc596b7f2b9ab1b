// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: ZAM.CFG lines as the reader hands them over (at most 255
// characters, NUL-terminated, newline removed). Every text setting must
// stay a NUL-terminated string inside its 80-byte buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "docs/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SettingsRecord settings;
    char line[256];
    size_t i = 0;
    while (i < size) {
        size_t n = 0;
        while (i + n < size && n < 255 && data[i + n] != '\n')
            ++n;
        std::memcpy(line, data + i, n);
        line[n] = '\0';
        applySettingsLine(settings, line);
        i += n;
        if (i < size && data[i] == '\n')
            ++i;
    }
    for (const char* text : {settings.MELTOOL, settings.PAKTOOL, settings.VIWTOOL}) {
        if (strnlen(text, 80) >= 80)
            std::abort();
    }
    return 0;
}
