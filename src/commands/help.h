// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct ScreenState;

void showHelp(ScreenState& screen, int archiveFlag);
