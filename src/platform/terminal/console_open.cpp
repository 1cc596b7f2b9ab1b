// SPDX-License-Identifier: GPL-3.0-or-later
// The console: the scripted console when ZAMORAX_SCRIPT names a key file,
// else the terminal.
#include "platform/terminal/console_open.h"

#include <cstdlib>

#include "platform/crt/console.h"
#include "platform/terminal/script.h"
#include "platform/terminal/terminal.h"

namespace {

void terminalEchoCount(const char* sjis, unsigned count) { terminalEcho(sjis, count); }

// The scripted console supplies only close and pump; the null entries are operations it does not
// have.
const ConsoleDriver ScriptDriver = {
    .close = scriptClose,
    .present = nullptr,
    .pump = scriptPump,
    .release = nullptr,
    .reclaim = nullptr,
    .echo = nullptr,
    .showReleased = nullptr,
    .setMouse = nullptr,
    .rows = nullptr,
};

const ConsoleDriver TerminalDriver = {
    .close = terminalClose,
    .present = terminalPresent,
    .pump = terminalPump,
    .release = terminalRelease,
    .reclaim = terminalReclaim,
    .echo = terminalEchoCount,
    .showReleased = terminalShowReleased,
    .setMouse = terminalSetMouse,
    .rows = terminalRows,
};

}  // namespace

int consoleOpen()
{
    const char* keys = std::getenv("ZAMORAX_SCRIPT");
    // A variable set to an empty string counts as unset and leads to the terminal.
    bool scripted = keys != nullptr && *keys != '\0';
    // ZAMORAX_SCREENS is optional: when it is unset, scriptOpen is given a null pointer for it.
    int status = scripted ? scriptOpen(keys, std::getenv("ZAMORAX_SCREENS")) : terminalOpen();
    // Installed only once the opening has succeeded, so after a failure no driver is set here. The
    // tables are static, so the pointer stays valid for the whole run.
    if (status == 0)
        consoleInstall(scripted ? &ScriptDriver : &TerminalDriver);
    return status;
}
