// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the bundled archiver's extractor on an archive in memory.
// Whatever the bytes, every member it would write has a path that stays in
// the target folder: no empty, "." or ".." component, no separator inside
// a component, no control character.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::vector<std::string>& path : lha::extractInMemory(data, size, 1 << 22)) {
        if (path.empty())
            std::abort();
        for (const std::string& part : path) {
            if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
                std::abort();
            for (unsigned char c : part)
                if (c < 0x20 || c == 0x7F)
                    std::abort();
        }
    }
    return 0;
}
