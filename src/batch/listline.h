// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of --list, which --search writes too: path, archive member,
// kind, title, size and date, tab-separated or as a JSON object a line.
#pragma once
#include <string>

#include "index/titleread.h"

// The text up to the minute of the last minute converted ("1998-03-02T10:15:"),
// when it is known to serve every time of that minute: what a writer of
// lines keeps from one line to the next (one a thread).
struct IsoMinute {
    long long minute = -1;
    bool cached = false;
    char head[32] = "";
};

// One line for r, pathText being its file's path as written.
void appendLine(std::string& out, bool json, const std::string& pathText, const TitleRecord& r, IsoMinute& last);
// A host path as the listing writes it: each component as hostText writes a name.
std::string hostPathText(const std::string& path);
// Readies the writing of lines on several threads: the Shift-JIS tables
// filled before any thread reads them, and the time zone named (with TZ
// unset the C library looks at /etc/localtime again for every time it
// converts; named once, the zone is read once).
void prepareListLines();
