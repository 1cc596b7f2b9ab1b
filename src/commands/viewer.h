#pragma once

void viewDocument(int index);
void expandLine(char* slot, const char* text);
