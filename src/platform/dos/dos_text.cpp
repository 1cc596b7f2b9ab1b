// SPDX-License-Identifier: GPL-3.0-or-later
// A small text rule the DOS services share: splitting lists at a separator.
#include "platform/dos/dos_internal.h"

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
