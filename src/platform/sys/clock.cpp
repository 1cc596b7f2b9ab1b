// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar clock: local time, or ZAMORAX_CLOCK "YYYY-MM-DD HH:MM:SS".
#include "platform/sys/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

uint8_t bcd(int value) { return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10); }

// The pinned time, parsed once; false when ZAMORAX_CLOCK is unset or not
// of the form above (the local time is used then).
bool pinnedTime(tm& out)
{
    static int state = -1;  // -1 not read, 0 not pinned, 1 pinned
    static tm pinned{};
    if (state < 0) {
        state = 0;
        const char* text = std::getenv("ZAMORAX_CLOCK");
        int y, mo, d, h, mi, s;
        char tail;
        if (text != nullptr &&
            std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6 &&
            y >= 1900 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 &&
            mi >= 0 && mi <= 59 && s >= 0 && s <= 59) {
            pinned.tm_year = y - 1900;
            pinned.tm_mon = mo - 1;
            pinned.tm_mday = d;
            pinned.tm_hour = h;
            pinned.tm_min = mi;
            pinned.tm_sec = s;
            pinned.tm_isdst = -1;
            tm copy = pinned;
            timegm(&copy);  // fills in the weekday
            pinned.tm_wday = copy.tm_wday;
            state = 1;
        }
    }
    if (state == 1)
        out = pinned;
    return state == 1;
}

}  // namespace

void biosReadCalendar(uint8_t buf[6])
{
    tm now{};
    if (!pinnedTime(now)) {
        time_t t = time(nullptr);
        localtime_r(&t, &now);
    }
    buf[0] = bcd(now.tm_year % 100);
    buf[1] = static_cast<uint8_t>((now.tm_mon + 1) << 4 | now.tm_wday);
    buf[2] = bcd(now.tm_mday);
    buf[3] = bcd(now.tm_hour);
    buf[4] = bcd(now.tm_min);
    buf[5] = bcd(now.tm_sec);
}
