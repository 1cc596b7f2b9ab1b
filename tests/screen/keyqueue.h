// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into the keyboard queue in tests.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/console_open.h"
#include "platform/crt/keyboard.h"

// One key entry, as the console's decoder would queue it.
inline void pushKey(uint8_t scan, uint8_t shift, const char* bytes, int count)
{
    keyQueuePush(KeyEntry{scan, shift, count > 0 ? std::string(bytes, count) : std::string()});
}

// Opens the scripted console on these key-file lines, so that the keys come
// one at a time as the program waits for them; when they run out the
// process ends with ScriptExhaustedExit. Once per process: tests call it in
// a death-test child.
inline void openScript(const std::vector<std::string>& lines)
{
    char path[] = "/tmp/zamkeysXXXXXX";
    int fd = mkstemp(path);
    for (const std::string& line : lines) {
        std::string text = line + "\n";
        [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
    }
    close(fd);
    setenv("ZAMORAX_SCRIPT", path, 1);
    if (consoleOpen() != 0)
        std::exit(98);
    unlink(path);
}
