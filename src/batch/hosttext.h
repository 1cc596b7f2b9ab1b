// SPDX-License-Identifier: GPL-3.0-or-later
// Host names and stored member names as one line of UTF-8.
#pragma once
#include <string>

// Bytes that are UTF-8 as they are, with control bytes as "\xNN" and a
// backslash as "\\"; other bytes are taken as Shift-JIS (sjisToEscapedUtf8).
std::string hostText(const std::string& bytes);
// The readable text (readableText, Shift-JIS lines) of the host file path,
// from the end of its title field (from its start for a name of no document
// kind). 0, or 1 with the reason in reason: the system's error, or that the
// file's kind holds no text (textlessKindReason).
int documentText(const char* path, std::string& text, std::string& reason);
