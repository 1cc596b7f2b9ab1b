// Shared helpers of the machine tests (built with the system's charset:
// narrow literals are CP932, u8 literals UTF-8).
#pragma once
#include <string>

inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
