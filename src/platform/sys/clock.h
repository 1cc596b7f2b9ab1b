// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar clock (timer BIOS int 1Ch, 00h): local time, or the time
// pinned by ZAMORAX_CLOCK.
#pragma once
#include <cstdint>

// buf: year (BCD, two digits), month (high nibble 1-12, weekday in the low
// nibble), day (BCD), hour (BCD), minute (BCD), second (BCD).
void biosReadCalendar(uint8_t buf[6]);
