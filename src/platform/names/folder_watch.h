// SPDX-License-Identifier: GPL-3.0-or-later
// Watches of host folders: the entries made, removed or renamed in a
// folder since its watch was set.
#pragma once
#include <string>
#include <vector>

// Starts watching a folder for entries made, removed or renamed: the watch
// (a folder watched already keeps its own), or -1 where that cannot be
// done or would not see every change (a network share, changed elsewhere).
int dosWatchFolder(const std::string& hostDir);
void dosUnwatchFolder(int watch);
// The watches whose folders have been reported changed since the last call
// (-1: reports were lost, every folder may have changed). No system call
// while nothing is watched.
std::vector<int> dosChangedFolders();
// false: no folder is watched (tests: listings then hold only while their
// folder's times can show a change).
void dosWatchFolders(bool allowed);
