// SPDX-License-Identifier: GPL-3.0-or-later
// Stored member paths: components separated by "/", FFh and "\". A "\"
// that is the trail byte of a Shift-JIS character is no separator, nor is
// any "\" of a name taken as UTF-8 (a member from a Unix system).
#pragma once
#include <cstddef>
#include <cstdint>

// The end of the component that begins at from: the offset of the next
// separator, or length when there is none.
size_t storedComponentEnd(const uint8_t* path, size_t length, size_t from, bool utf8Name);
