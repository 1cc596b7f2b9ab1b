#pragma once

void showHelp(int archiveFlag);
