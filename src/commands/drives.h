#pragma once

void changeDirectory(const char* name);
int changeDrive();
void runDosShell();
void launchApplication(int index);
