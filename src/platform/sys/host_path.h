// SPDX-License-Identifier: GPL-3.0-or-later
// Host paths taken apart and put together.
#pragma once
#include <string>

// The folder and last component of a host path ("/a/b" is "/a" and "b",
// "/b" is "/" and "b", "b" is "." and "b").
void splitHostPath(const std::string& path, std::string& folder, std::string& name);
// The path of name in folder.
std::string joinHostPath(const std::string& folder, const std::string& name);
