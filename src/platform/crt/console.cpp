// SPDX-License-Identifier: GPL-3.0-or-later
// The installed console driver and the calls that reach it.
#include "platform/crt/console.h"

#include "platform/crt/consoleio.h"

namespace {

// Passes console calls on to the driver last installed, held as a bare pointer and not copied.
// Calls without a result go through callDriver, which drops them when the driver or that member is
// null. The two that return something make the same test themselves and answer 0 rows or no input.
const ConsoleDriver* installed = nullptr;

// Calls the driver's member when there is one.
template <typename Member, typename... Args>
void callDriver(Member member, Args... args)
{
    if (installed != nullptr && installed->*member != nullptr)
        (installed->*member)(args...);
}

}  // namespace

void consoleInstall(const ConsoleDriver* driver) { installed = driver; }

void consoleClose() { callDriver(&ConsoleDriver::close); }
void consolePresent() { callDriver(&ConsoleDriver::present); }
void consoleRelease() { callDriver(&ConsoleDriver::release); }
void consoleReclaim() { callDriver(&ConsoleDriver::reclaim); }
void consoleEcho(const char* sjis, unsigned count) { callDriver(&ConsoleDriver::echo, sjis, count); }
void consoleShowReleased() { callDriver(&ConsoleDriver::showReleased); }
void consoleSetMouse(bool on) { callDriver(&ConsoleDriver::setMouse, on); }
int consoleRows() { return installed != nullptr && installed->rows != nullptr ? installed->rows() : 0; }

bool consolePump(Pump how)
{
    if (installed == nullptr || installed->pump == nullptr)
        return false;
    // Poll reaches the driver as false, Wait as true.
    return installed->pump(how == Pump::Wait);
}
