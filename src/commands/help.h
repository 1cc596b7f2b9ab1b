#pragma once

struct ScreenState;

void showHelp(ScreenState& screen, int archiveFlag);
