// SPDX-License-Identifier: GPL-3.0-or-later
#include "lzh/lzh_names.h"

#include "platform/text/sjis.h"

namespace {

// The separators of a stored path, for each reading.
constexpr bool isSeparator(uint8_t b, bool utf8Name) { return b == '/' || b == 0xFF || (!utf8Name && b == '\\'); }

}  // namespace

size_t storedComponentEnd(const uint8_t* path, size_t length, size_t from, bool utf8Name) {
    // A Shift-JIS character is one step (sjis.h): a lead byte takes the
    // trail byte after it (5Ch among them), never a "/" or FFh.
    for (size_t i = from; i < length; i += utf8Name ? 1 : size_t(sjisCharLength(path + i, length - i)))
        if (isSeparator(path[i], utf8Name)) return i;
    return length;
}
