// SPDX-License-Identifier: GPL-3.0-or-later
// The host folders where a user keeps settings and where the program keeps
// what it remembers, reached whatever the drive mapping: the settings
// folders looked in after PATH, and the answers given about settings files
// found in a start directory.
#pragma once
#include <string>

#include "platform/dos/dos.h"

constexpr int SettingsPlaceUser = 0;    // $XDG_CONFIG_HOME/zamorax/ (default ~/.config/zamorax/)
constexpr int SettingsPlaceSystem = 1;  // /etc/zamorax/ (ZAMORAX_ETC when set)

// Opens the file name of that folder for reading in text mode; nullptr when
// it is absent or cannot be read.
DosFile* openSettingsIn(int place, const char* name);

// $XDG_STATE_HOME/zamorax/NAME (default ~/.local/state/zamorax/NAME), where
// the program keeps what it remembers; "" when neither is known.
std::string stateFilePath(const char* name);
// Creates each missing folder of path's directory part (mode 0700); false
// with errno set when one cannot be made.
bool makeParents(const std::string& path);

// Answers are kept by digest in $XDG_STATE_HOME/zamorax/trusted (default
// ~/.local/state/zamorax/trusted), one "yes DIGEST" or "no DIGEST" a line.
// The answer remembered for digest: 1 yes, 0 no, -1 none.
int trustAnswer(const char* digest);
// Remembers answer (1 yes, 0 no) for digest, replacing an earlier one:
// 0, or -1 when the file cannot be written.
int rememberTrust(const char* digest, int answer);
