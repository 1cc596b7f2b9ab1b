// Messages, Yes/No, fatal errors and the critical-error handler.
#pragma once
#include <cstdint>

extern int16_t critError;    // -1 none since reset, else the DOS code
extern bool critAbandon;     // ESC answered the last critical-error box

int centerColumn(const char* text);
void showMessage(const char* text);
[[noreturn]] void fatalError(const char* text, int exitCode);
int askYesNo(int col, int row, uint8_t attr);
void restoreAllScreens();
int onCriticalError(uint16_t deviceInfo, uint16_t errorCode, void* deviceHeader);
