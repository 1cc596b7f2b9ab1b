// SPDX-License-Identifier: GPL-3.0-or-later
// Member names: Shift-JIS (code page 932) in the archive, UTF-8 on the host.
// The byte classes of both are the machine's (platform/text/sjis.h).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/sjis.h"

namespace lha {

bool isValidUtf8(std::string_view s);
// nullopt when the text holds a character that code page 932 lacks.
std::optional<std::string> utf8ToSjis(std::string_view s);
// nullopt when the bytes are not valid code page 932.
std::optional<std::string> sjisToUtf8(std::string_view s);

// A stored name component as a host (UTF-8) name. Shift-JIS is tried first
// unless the member comes from a Unix system and is valid UTF-8 already; bytes
// that fit neither are written as %HH.
std::string nameToHost(std::string_view raw, bool unixOrigin);

// Equality of two Shift-JIS names with ASCII letters compared without case
// (the second byte of a double-byte character is compared as it is).
bool sjisEqualNoCase(std::string_view a, std::string_view b);

// Text for the terminal: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 are shown as \xHH; when the locale's character set is not UTF-8,
// every non-ASCII byte is.
std::string printable(std::string_view utf8);
// Set once from the locale at start-up.
void setTerminalUtf8(bool utf8);

}  // namespace lha
